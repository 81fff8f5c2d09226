// GUID texts in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and fresh random GUIDs.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

// 38 characters, upper-case hexadecimal, with braces.
std::u16string GuidToString(const GUID& guid);
// Accepts exactly the braced form (either case of hex digits); false for anything else, *guid untouched then.
bool GuidFromString(std::u16string_view text, GUID* guid);

// Writes the braced text and its NUL; returns the characters written including the NUL, or 0 if cchMax < 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax);
// S_OK, or CO_E_CLASSSTRING (and GUID_NULL stored) for text that is not a braced GUID; null text gives GUID_NULL,
// a null clsid E_INVALIDARG.
// ProgIDs are resolved by CLSIDFromProgID, not here.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// S_OK, or E_INVALIDARG (and GUID_NULL stored) for text that is not a braced GUID; null text gives GUID_NULL.
HRESULT IIDFromString(LPCOLESTR text, LPGUID iid);
// A random version-4 GUID from the kernel's random source.
HRESULT CoCreateGuid(GUID* guid);
