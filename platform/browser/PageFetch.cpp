#include "platform/browser/PageFetch.h"

#include <memory>
#include <type_traits>

#include "platform/browser/HtmlDocument.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform::browser {

namespace {

struct CloseInternetHandle {
  void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, CloseInternetHandle>;

// Bytes asked of each read.
constexpr DWORD kReadChunkBytes = 16 * 1024;
// The longest address and header text taken from an answer.
constexpr DWORD kMaxAnswerTextChars = 8192;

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

std::u16string QueryText(HINTERNET request, DWORD level) {
  std::u16string text(kMaxAnswerTextChars, u'\0');
  DWORD bytes = kMaxAnswerTextChars * sizeof(WCHAR);
  DWORD index = 0;
  if (!HttpQueryInfoW(request, level, text.data(), &bytes, &index)) return {};
  text.resize(bytes / sizeof(WCHAR));
  return text;
}

std::u16string FinalUrl(HINTERNET request, std::u16string_view asked) {
  std::u16string url(kMaxAnswerTextChars, u'\0');
  DWORD bytes = kMaxAnswerTextChars * sizeof(WCHAR);
  if (!InternetQueryOptionW(request, INTERNET_OPTION_URL, url.data(), &bytes)) return std::u16string(asked);
  // The answer is terminated; its length comes in characters, as on Windows.
  url.resize(std::u16string_view(url.c_str()).size());
  return url.empty() ? std::u16string(asked) : url;
}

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

}  // namespace

FetchedPage FetchPage(std::u16string_view url, std::u16string_view headers, std::u16string_view userAgent) {
  FetchedPage page;
  page.url = url;
  if (!IsWebAddress(url)) {
    page.navigationError = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    return page;
  }
  const std::u16string agent(userAgent);
  InternetHandle session(InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) {
    page.navigationError = GetLastError();
    return page;
  }
  const std::u16string address(url);
  const std::u16string lines(headers);
  InternetHandle request(InternetOpenUrlW(
      session.get(), address.c_str(), lines.empty() ? nullptr : lines.c_str(), static_cast<DWORD>(lines.size()),
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI, 0));
  if (!request) {
    page.navigationError = GetLastError();
    return page;
  }
  page.url = FinalUrl(request.get(), url);
  DWORD status = 0;
  DWORD size = sizeof(status);
  DWORD index = 0;
  if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index)) {
    page.navigationError = GetLastError();
    return page;
  }
  page.contentType = QueryText(request.get(), HTTP_QUERY_CONTENT_TYPE);
  const DWORD readError = ReadBody(request.get(), &page.body);
  if (status >= 400) {
    page.navigationError = status;
  } else if (readError != ERROR_SUCCESS) {
    page.navigationError = readError;
  }
  return page;
}

}  // namespace platform::browser
