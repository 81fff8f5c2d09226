#include "platform/ui/WindowState.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowRecord;
using platform::WindowTable;

bool Activates(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return true;
    default:
      return false;
  }
}

// The WS_MINIMIZE / WS_MAXIMIZE state a command leaves, given the present one.
DWORD SizeStateAfter(int command, DWORD present) {
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return WS_MINIMIZE;
    case SW_SHOWMAXIMIZED:
      return WS_MAXIMIZE;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      return 0;
    default:
      return present;
  }
}

WPARAM SizeKindOf(DWORD sizeState) {
  if (sizeState & WS_MINIMIZE) return SIZE_MINIMIZED;
  return (sizeState & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  WindowTable& table = WindowTable::Instance();
  WindowRecord before;
  if (!table.With(window, [&](WindowRecord& r) { before = r; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool wasVisible = (before.style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (show != wasVisible) {
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    table.With(window, [&](WindowRecord& r) { r.style = show ? (r.style | WS_VISIBLE) : (r.style & ~WS_VISIBLE); });
  }
  const DWORD sizeMask = WS_MINIMIZE | WS_MAXIMIZE;
  const DWORD sizeState = SizeStateAfter(command, before.style & sizeMask);
  if (sizeState != (before.style & sizeMask)) {
    table.With(window, [&](WindowRecord& r) { r.style = (r.style & ~sizeMask) | sizeState; });
    const RECT& rect = before.rect;
    SendMessageW(window, WM_SIZE, SizeKindOf(sizeState), MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  }
  const bool topLevel = before.parent == nullptr && !before.messageOnly;
  if (show && topLevel && Activates(command)) {
    table.Restack(window, HWND_TOP);
    table.SetForeground(window);
  } else if (!show && table.Foreground() == window) {
    table.SetForeground(nullptr);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  WindowTable& table = WindowTable::Instance();
  for (HWND current = window; current != nullptr;) {
    bool visible = false;
    HWND parent = nullptr;
    if (!table.With(current,
                    [&](WindowRecord& r) {
                      visible = (r.style & WS_VISIBLE) != 0;
                      parent = r.parent;
                    }) ||
        !visible) {
      return FALSE;
    }
    current = parent;
  }
  return window != nullptr ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) {
        wasDisabled = (r.style & WS_DISABLED) != 0;
        r.style = enable ? (r.style & ~WS_DISABLED) : (r.style | WS_DISABLED);
      })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (wasDisabled == (enable != FALSE)) SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  bool enabled = false;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) { enabled = !(r.style & WS_DISABLED); })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return enabled ? TRUE : FALSE;
}
