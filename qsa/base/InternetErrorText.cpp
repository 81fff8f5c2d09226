// The error texts made from the system's and the Internet layer's message tables.
#include "qsa/base/InternetErrorText.h"

#include "platform/inet/InternetErrors.h"
#include "platform/system/SystemMessage.h"

namespace {

// The most characters of a system error text that is asked for.
constexpr DWORD kMaxSystemTextChars = 1024;

}  // namespace

CString GetSystemErrorMessage(DWORD code) {
  WCHAR buffer[kMaxSystemTextChars];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      buffer, kMaxSystemTextChars, nullptr);
  return CString(buffer, static_cast<int>(length));
}

LPCWSTR FindInternetErrorMessage(DWORD code) { return platform::inet::InternetErrorMessage(code); }

CString GetWinInetErrorText(DWORD code) {
  CString text;
  if (LPCWSTR message = FindInternetErrorMessage(code)) {
    text = message;
    text.Replace(u"\r\n", u"");
  } else {
    text.Format(u"WinINet error: %d", code);
  }
  return text;
}
