#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "platform/ui/Window.h"

namespace {

// Guards g_responder. It is copied out under the lock and called without it, so a responder may show a box.
std::mutex g_responderLock;
platform::MessageBoxResponder g_responder;

// The buttons of each MB_TYPEMASK value, left to right.
const std::vector<int>& ButtonsOf(UINT kind) {
  static const std::vector<int> kButtons[] = {
      {IDOK},        {IDOK, IDCANCEL},    {IDABORT, IDRETRY, IDIGNORE},      {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO}, {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  return kButtons[kind];
}

constexpr UINT kLastKind = MB_CANCELTRYCONTINUE;

bool IsButtonOf(UINT type, int answer) {
  for (int button : ButtonsOf(type & MB_TYPEMASK)) {
    if (button == answer) return true;
  }
  return false;
}

int AnswerOnStderr(const std::u16string& text, const std::u16string& caption, UINT type) {
  const int answer = platform::DefaultMessageBoxButton(type);
  std::fprintf(stderr, "[message box] %s: %s (type 0x%x) -> %d\n", Utf16ToUtf8(caption).c_str(),
               Utf16ToUtf8(text).c_str(), type, answer);
  return answer;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if ((type & MB_TYPEMASK) > kLastKind) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  const std::u16string body = text ? text : u"";
  const std::u16string title = caption ? caption : u"Error";
  platform::MessageBoxResponder responder;
  {
    std::lock_guard<std::mutex> hold(g_responderLock);
    responder = g_responder;
  }
  if (!responder) return AnswerOnStderr(body, title, type);
  const int answer = responder(owner, body, title, type);
  if (IsButtonOf(type, answer)) return answer;
  const int fallback = platform::DefaultMessageBoxButton(type);
  std::fprintf(stderr, "[message box] the responder answered %d, which is no button of type 0x%x; answering %d\n",
               answer, type, fallback);
  return fallback;
}

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  return MessageBoxW(owner, text, caption, type);
}

namespace platform {

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard<std::mutex> hold(g_responderLock);
  std::swap(g_responder, responder);
  return responder;
}

int DefaultMessageBoxButton(UINT type) {
  const UINT kind = type & MB_TYPEMASK;
  if (kind > kLastKind) return IDOK;
  const std::vector<int>& buttons = ButtonsOf(kind);
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

}  // namespace platform
