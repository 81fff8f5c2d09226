// Texts of a request's answer that the layer's own clients (pages, URL monikers, XML HTTP) read back through the
// WinINet calls: one header as text, and the address the answer finally came from.
#pragma once

#include <string>
#include <string_view>

#include "platform/inet/WinInet.h"

namespace platform::inet {

// The most characters of one header text read back; a longer header reads as empty.
inline constexpr DWORD kMaxAnswerHeaderChars = 256u * 1024u;

// A header of the answer as text (HttpQueryInfoW's level), asked for its size first; empty when the server sent none
// or more than kMaxAnswerHeaderChars characters of it.
std::u16string QueryAnswerText(HINTERNET request, DWORD level);
// The address the answer came from after redirects; asked when the request cannot tell.
std::u16string QueryFinalUrl(HINTERNET request, std::u16string_view asked);

}  // namespace platform::inet
