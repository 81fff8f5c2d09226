// One fetch of an address through the URL monikers, as the browser makes it: the registered name-space handlers of
// its protocol see the request first (each may leave it to the default protocol), the default protocol performs it,
// and a MIME filter registered for the answer's exact Content-Type text is put between the protocol and the reader,
// so that what the filter hands on, and the type it reports, is what the reader gets.
#pragma once

#include <memory>
#include <string>

#include "platform/types/BaseTypes.h"

namespace platform::inet {

class CookieJar;

struct BindRequest {
  std::u16string url;
  // CRLF-separated extra header lines.
  std::u16string headers;
  std::u16string userAgent;
  // With data the request is a POST of those bytes.
  const std::string* postData = nullptr;
  // The most body bytes read; more end the fetch with ERROR_INSUFFICIENT_BUFFER.
  size_t maxBodyBytes = 0;
  // The jar the default protocol's session keeps cookies in; the process's when empty.
  std::shared_ptr<CookieJar> cookieJar;
};

struct BoundAnswer {
  // The Internet functions' error when the request or its body failed, ERROR_INSUFFICIENT_BUFFER past the cap, the
  // failure of a protocol's read, or ERROR_SUCCESS.
  DWORD error = 0;
  // The answer's status code; 0 when no answer came or a name-space handler served the request itself.
  DWORD status = 0;
  std::u16string url;
  // The type the last protocol reported: the answer's Content-Type text, or what a filter verified in its place.
  std::u16string contentType;
  std::string body;
};

BoundAnswer BindToUrl(const BindRequest& request);

}  // namespace platform::inet
