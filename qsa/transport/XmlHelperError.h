// The one failure path of the XML functions that raise: a CRkQsaException carrying the unit's source name, the line
// of the check, the HRESULT and message 71.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

// The source name every raise of the XML functions carries.
extern const WCHAR kXmlHelperSource[];
// The message of every raise of the XML functions.
constexpr UINT IDS_XML_FUNCTION_ERROR = 71;

[[noreturn]] void ThrowXmlError(int line, HRESULT hr);

// Raises when hr is a failure.
inline void ThrowXmlIfFailed(int line, HRESULT hr) {
  if (FAILED(hr)) ThrowXmlError(line, hr);
}

#define XML_THROW(hr) ThrowXmlError(__LINE__, (hr))
#define XML_CHECK(hr) ThrowXmlIfFailed(__LINE__, (hr))
