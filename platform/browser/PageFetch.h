// How the headless browser gets a page: one GET (or a POST of a form's data) through the Internet functions, with
// the browser's user agent, the process's cookie jar (or the one a browser view gives) and extra header lines,
// following redirects, the body capped at kMaxPageBytes. While MIME filters or name-space handlers are registered,
// the fetch goes through the URL monikers, and what a filter hands on in place of the answer is the page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform::inet {
class CookieJar;
}

namespace platform::browser {

struct FetchedPage {
  // 0 when the page came with a status below 400; else that status, or the Internet layer's error when no
  // answer came, or ERROR_INSUFFICIENT_BUFFER when the body passed the cap.
  DWORD navigationError = 0;
  // The address the answer came from, after redirects.
  std::u16string url;
  std::u16string contentType;
  std::string body;
};

// Only http and https are fetched; another scheme gives ERROR_INTERNET_UNRECOGNIZED_SCHEME. headers are CRLF
// separated lines (a User-Agent line replaces the agent). With post data the request is a POST of those bytes.
// With a jar the fetch's session takes and hands out that jar's cookies instead of the process's; a fetch through
// the URL monikers stays on the process's.
FetchedPage FetchPage(std::u16string_view url, std::u16string_view headers, std::u16string_view userAgent,
                      const std::string* postData = nullptr,
                      const std::shared_ptr<platform::inet::CookieJar>& cookieJar = nullptr);

}  // namespace platform::browser
