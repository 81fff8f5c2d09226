// Splitting and joining URLs the way InternetCrackUrlW and InternetCreateUrlW do, and the request target a URL
// becomes for libcurl.
#pragma once

#include <string>
#include <string_view>

#include "platform/inet/WinInetTypes.h"

namespace platform::inet {

// The parts of a URL, each as a range of the text it was split from.
struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::u16string_view schemeText;
  std::u16string_view userName;
  std::u16string_view password;
  std::u16string_view host;
  // The port written in the URL, or the scheme's default.
  INTERNET_PORT port = 0;
  // From the first "/" after the server up to the query or fragment.
  std::u16string_view path;
  // The query and fragment with their "?" or "#".
  std::u16string_view extra;
};

// The scheme of a name (without regard to case), INTERNET_SCHEME_UNKNOWN for one these functions do not know.
INTERNET_SCHEME SchemeFromName(std::u16string_view name);
// 80 for http, 443 for https, 21 for ftp, 70 for gopher, 0 for the others.
INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme);
// Splits "scheme://[user[:password]@]host[:port][/path][?query][#fragment]" (and "scheme:path" for the schemes
// without a server, such as mailto): ERROR_SUCCESS, ERROR_INTERNET_UNRECOGNIZED_SCHEME for a missing or unknown
// scheme, ERROR_INTERNET_INVALID_URL for a bad server part or port.
DWORD SplitUrl(std::u16string_view url, UrlParts* parts);
// A URL (or a path of one) as UTF-8 for libcurl, with every byte that may not stand in a URL written as %XX; the
// escapes already in it stay as they are.
std::string EscapeForRequest(std::u16string_view text);

}  // namespace platform::inet
