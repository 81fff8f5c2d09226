// The URL-moniker layer's session options: the process-wide user agent, as 8-bit text, that the HTTP engine sends
// when a caller names none of its own.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

#define URLMON_OPTION_USERAGENT 0x10000001u
#define URLMON_OPTION_USERAGENT_REFRESH 0x10000002u

// URLMON_OPTION_USERAGENT takes bufferLength bytes of buffer (cut at a NUL, if any) as the new agent; an empty or
// null text and any other option give E_INVALIDARG. URLMON_OPTION_USERAGENT_REFRESH brings the default back.
HRESULT UrlMkSetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD reserved);
// Copies the agent with its NUL; *bufferLengthOut receives the bytes stored, or the bytes needed with
// E_OUTOFMEMORY when they do not fit. Another option gives E_INVALIDARG.
HRESULT UrlMkGetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD* bufferLengthOut,
                              DWORD reserved);
// The agent in use into userAgent, which holds *size bytes; *size receives the bytes with the NUL, and
// E_OUTOFMEMORY says the buffer was too small.
HRESULT ObtainUserAgentString(DWORD option, LPSTR userAgent, DWORD* size);

namespace platform::inet {

// The agent the engine sends when neither the session nor the request names one.
inline constexpr char kDefaultUserAgent[] = "Mozilla/4.0 (compatible; MSIE 7.0; Linux)";
// The longest agent that is kept; a longer one is refused with E_INVALIDARG.
inline constexpr DWORD kMaxUserAgentBytes = 4096;

// The current process-wide agent (8-bit, as handed over).
std::string ProcessUserAgent();

}  // namespace platform::inet
