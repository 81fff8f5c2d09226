#include "platform/inet/AnswerText.h"

#include "platform/types/LastError.h"

namespace platform::inet {

std::u16string QueryAnswerText(HINTERNET request, DWORD level) {
  DWORD bytes = 0;
  if (HttpQueryInfoW(request, level, nullptr, &bytes, nullptr) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      bytes > kMaxAnswerHeaderChars * sizeof(WCHAR)) {
    return std::u16string();
  }
  std::u16string text(bytes / sizeof(WCHAR) + 1, u'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(WCHAR));
  if (!HttpQueryInfoW(request, level, text.data(), &bytes, nullptr)) return std::u16string();
  text.resize(bytes / sizeof(WCHAR));
  return text;
}

std::u16string QueryFinalUrl(HINTERNET request, std::u16string_view asked) {
  constexpr DWORD kMaxUrlChars = 8192;
  std::u16string url(kMaxUrlChars, u'\0');
  DWORD bytes = kMaxUrlChars * sizeof(WCHAR);
  if (!InternetQueryOptionW(request, INTERNET_OPTION_URL, url.data(), &bytes)) return std::u16string(asked);
  // The answer is terminated; its length comes in characters, as on Windows.
  url.resize(std::u16string_view(url.c_str()).size());
  return url.empty() ? std::u16string(asked) : url;
}

}  // namespace platform::inet
