/*
 * Fetches one page over http or https and reports address, content type, body and error in a
 * FetchedPage. FetchPage refuses other schemes first, then hands the whole fetch to the URL
 * monikers if something is registered there; otherwise it opens a session, sends a GET or a POST
 * below it, and reads the status, the headers and then the body. Failures are not thrown but put
 * in navigationError, where HTTP statuses from 400 up and Internet layer errors share one number.
 */
#include "platform/browser/PageFetch.h"

#include <memory>
#include <type_traits>

#include "platform/browser/HtmlDocument.h"
#include "platform/inet/AnswerText.h"
#include "platform/inet/CookieJar.h"
#include "platform/inet/UrlBinding.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform::browser {

namespace {

// unique_ptr calls this only for a handle that is not null, so a failed open needs no special
// case.
struct CloseInternetHandle {
  void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, CloseInternetHandle>;

// Bytes asked of each read.
constexpr DWORD kReadChunkBytes = 16 * 1024;

bool IsWebAddress(std::u16string_view url) {
  auto startsWith = [url](std::u16string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return startsWith(u"http://") || startsWith(u"https://");
}

// Reads until a call succeeds with 0 bytes, which is how InternetReadFile marks the end. The cap
// is tested before the chunk is appended, so the body never grows past kMaxPageBytes, and a body
// of just that size still passes. On an error the bytes read so far stay in body.
DWORD ReadBody(HINTERNET request, std::string* body) {
  char chunk[kReadChunkBytes];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk, sizeof(chunk), &read)) return GetLastError();
    if (read == 0) return ERROR_SUCCESS;
    if (body->size() + read > kMaxPageBytes) return ERROR_INSUFFICIENT_BUFFER;
    body->append(chunk, read);
  }
}

// A POST of the data to the address, on a connection of its own below the session.
InternetHandle PostRequest(HINTERNET session, const std::u16string& url, const std::u16string& headers,
                           const std::string& data, InternetHandle* connection) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  // A nonzero length beside a null pointer asks InternetCrackUrlW to point into url instead of
  // copying. The parts are then not zero-terminated and hold only as long as url does, which is
  // why they are copied out by length below.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return nullptr;
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  const std::u16string object = std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  connection->reset(
      InternetConnectW(session, host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!*connection) return nullptr;
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  const DWORD flags = secure | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
  // A request needs a path, so an address that has only a host asks for "/".
  InternetHandle request(HttpOpenRequestW(connection->get(), u"POST", object.empty() ? u"/" : object.c_str(), nullptr,
                                          nullptr, nullptr, flags, 0));
  if (!request || !HttpSendRequestW(request.get(), headers.empty() ? nullptr : headers.c_str(),
                                    static_cast<DWORD>(headers.size()), const_cast<char*>(data.data()),
                                    static_cast<DWORD>(data.size()))) {
    return nullptr;
  }
  return request;
}

// The fetch through the URL monikers, taken while filters or name-space handlers are registered: what a filter
// reports in place of the answer is what the page shows.
FetchedPage FetchThroughMonikers(std::u16string_view url, std::u16string_view headers, std::u16string_view userAgent,
                                 const std::string* postData,
                                 const std::shared_ptr<platform::inet::CookieJar>& cookieJar) {
  platform::inet::BindRequest request;
  request.url = url;
  request.headers = headers;
  request.userAgent = userAgent;
  request.postData = postData;
  request.maxBodyBytes = kMaxPageBytes;
  request.cookieJar = cookieJar;
  platform::inet::BoundAnswer answer = platform::inet::BindToUrl(request);
  FetchedPage page;
  page.url = std::move(answer.url);
  page.contentType = std::move(answer.contentType);
  page.body = std::move(answer.body);
  // The status outranks the binding's own error: a 404 is reported as 404 whatever error came with
  // it, while a status of 200 leaves answer.error, which is 0 on success.
  page.navigationError = answer.status >= 400 ? answer.status : answer.error;
  return page;
}

}  // namespace

FetchedPage FetchPage(std::u16string_view url, std::u16string_view headers, std::u16string_view userAgent,
                      const std::string* postData, const std::shared_ptr<platform::inet::CookieJar>& cookieJar) {
  FetchedPage page;
  page.url = url;
  if (!IsWebAddress(url)) {
    page.navigationError = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    return page;
  }
  if (platform::inet::HasUrlMonikerRegistrations()) {
    return FetchThroughMonikers(url, headers, userAgent, postData, cookieJar);
  }
  // A string_view need not end in a zero, and the Internet functions take zero-terminated text,
  // hence the copies of agent, address and header lines.
  const std::u16string agent(userAgent);
  InternetHandle session(InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session || (cookieJar && !platform::inet::SetSessionCookieJar(session.get(), cookieJar))) {
    page.navigationError = GetLastError();
    return page;
  }
  const std::u16string address(url);
  const std::u16string lines(headers);
  // Declared after the session and before the request, because locals are destroyed in reverse:
  // the request closes first, then its connection, then the session. For a GET it stays empty.
  InternetHandle connection;
  InternetHandle request(
      postData != nullptr
          ? PostRequest(session.get(), address, lines, *postData, &connection)
          : InternetHandle(InternetOpenUrlW(session.get(), address.c_str(), lines.empty() ? nullptr : lines.c_str(),
                                            static_cast<DWORD>(lines.size()),
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI,
                                            0)));
  if (!request) {
    page.navigationError = GetLastError();
    return page;
  }
  // Until here page.url is the address asked for, which is what a caller gets when no answer came.
  page.url = platform::inet::QueryFinalUrl(request.get(), url);
  DWORD status = 0;
  DWORD size = sizeof(status);
  DWORD index = 0;
  if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index)) {
    page.navigationError = GetLastError();
    return page;
  }
  page.contentType = platform::inet::QueryAnswerText(request.get(), HTTP_QUERY_CONTENT_TYPE);
  const DWORD readError = ReadBody(request.get(), &page.body);
  // The body is read before the status is judged, so the text of an error answer is kept in
  // page.body. A status from 400 up also hides a read error: a 500 whose body breaks off is
  // reported as 500.
  if (status >= 400) {
    page.navigationError = status;
  } else if (readError != ERROR_SUCCESS) {
    page.navigationError = readError;
  }
  return page;
}

}  // namespace platform::browser
