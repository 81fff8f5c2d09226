#include "platform/ui/WindowText.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTable.h"

int GetWindowTextW(HWND window, LPWSTR buffer, int room) {
  if (buffer == nullptr || room <= 0) return 0;
  buffer[0] = 0;
  if (!platform::WindowTable::Instance().Contains(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const LRESULT copied = SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(room), reinterpret_cast<LPARAM>(buffer));
  if (copied <= 0) return 0;
  const int count = copied < room ? static_cast<int>(copied) : room - 1;
  buffer[count] = 0;
  return count;
}

int GetWindowTextLengthW(HWND window) {
  if (!platform::WindowTable::Instance().Contains(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!platform::WindowTable::Instance().Contains(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

namespace platform {

std::u16string WindowTextOf(HWND window) {
  std::u16string text;
  WindowTable::Instance().With(window, [&](WindowRecord& r) { text = r.text; });
  return text;
}

}  // namespace platform
