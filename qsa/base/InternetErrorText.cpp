// The error texts made from the system's and the Internet layer's message tables.
#include "qsa/base/InternetErrorText.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/system/Module.h"
#include "platform/system/SystemMessage.h"

namespace {

// The most characters of an error text that is asked for, the system's or the Internet library's.
constexpr DWORD kMaxSystemTextChars = 1024;

// The Internet library's texts read so far, kept for the process: callers hold on to the pointers handed out.
struct InternetTexts {
  std::mutex lock;  // guards byCode, filled by any thread that formats an Internet error
  std::map<DWORD, std::u16string> byCode;
};

InternetTexts& KeptInternetTexts() {
  static InternetTexts texts;
  return texts;
}

}  // namespace

CString GetSystemErrorMessage(DWORD code) {
  WCHAR buffer[kMaxSystemTextChars];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      buffer, kMaxSystemTextChars, nullptr);
  return CString(buffer, static_cast<int>(length));
}

LPCWSTR FindInternetErrorMessage(DWORD code) {
  const HMODULE wininet = GetModuleHandleW(u"wininet.dll");
  if (wininet == nullptr) return nullptr;
  WCHAR buffer[kMaxSystemTextChars];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, wininet, code, 0,
                                      buffer, kMaxSystemTextChars, nullptr);
  if (length == 0) return nullptr;
  InternetTexts& texts = KeptInternetTexts();
  std::lock_guard<std::mutex> hold(texts.lock);
  return texts.byCode.try_emplace(code, buffer, length).first->second.c_str();
}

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
