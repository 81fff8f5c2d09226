#include "platform/ui/WindowPlacement.h"

#include <algorithm>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowRecord;
using platform::WindowTable;

BOOL Fail() {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

// The screen position of the window's client origin; false when the window is gone.
bool ScreenOrigin(HWND window, POINT* origin) {
  *origin = POINT{0, 0};
  for (HWND current = window; current != nullptr;) {
    HWND parent = nullptr;
    if (!WindowTable::Instance().With(current, [&](WindowRecord& r) {
          origin->x += r.rect.left;
          origin->y += r.rect.top;
          parent = r.parent;
        })) {
      return false;
    }
    current = parent;
  }
  return true;
}

// Message-only windows never come to the foreground.
bool Activate(HWND window) {
  WindowTable& table = WindowTable::Instance();
  const HWND root = table.Root(window);
  bool messageOnly = true;
  table.With(root, [&](WindowRecord& r) { messageOnly = r.messageOnly; });
  if (root == nullptr || messageOnly) return false;
  table.Restack(root, HWND_TOP);
  table.SetForeground(root);
  return true;
}

}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WindowTable& table = WindowTable::Instance();
  RECT old{};
  if (!table.With(window, [&](WindowRecord& r) { old = r.rect; })) return Fail();
  WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
  if (flags & SWP_NOMOVE) {
    pos.x = old.left;
    pos.y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = old.right - old.left;
    pos.cy = old.bottom - old.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);
  const RECT placed{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  bool visible = false;
  bool topLevel = false;
  if (!table.With(window, [&](WindowRecord& r) {
        r.rect = placed;
        if (pos.flags & SWP_SHOWWINDOW) r.style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) r.style &= ~WS_VISIBLE;
        visible = (r.style & WS_VISIBLE) != 0;
        topLevel = r.parent == nullptr;
      })) {
    return Fail();
  }
  if (!(pos.flags & SWP_NOZORDER)) table.Restack(window, pos.hwndInsertAfter);
  if (!visible && table.Foreground() == window) table.SetForeground(nullptr);
  if (visible && topLevel && !(pos.flags & SWP_NOACTIVATE)) Activate(window);
  WINDOWPOS changed = pos;
  if (placed.left == old.left && placed.top == old.top) changed.flags |= SWP_NOCLIENTMOVE;
  if (pos.cx == old.right - old.left && pos.cy == old.bottom - old.top) changed.flags |= SWP_NOCLIENTSIZE;
  SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW);
  return SetWindowPos(window, nullptr, x, y, width, height, flags);
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  RECT own{};
  HWND parent = nullptr;
  if (rect == nullptr || !WindowTable::Instance().With(window, [&](WindowRecord& r) {
        own = r.rect;
        parent = r.parent;
      })) {
    return Fail();
  }
  POINT origin{0, 0};
  if (parent != nullptr && !ScreenOrigin(parent, &origin)) return Fail();
  *rect = RECT{own.left + origin.x, own.top + origin.y, own.right + origin.x, own.bottom + origin.y};
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  RECT own{};
  if (rect == nullptr || !WindowTable::Instance().With(window, [&](WindowRecord& r) { own = r.rect; })) {
    return Fail();
  }
  *rect = RECT{0, 0, own.right - own.left, own.bottom - own.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  POINT origin{};
  if (point == nullptr || !ScreenOrigin(window, &origin)) return Fail();
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  POINT origin{};
  if (point == nullptr || !ScreenOrigin(window, &origin)) return Fail();
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL BringWindowToTop(HWND window) {
  if (!WindowTable::Instance().Contains(window)) return Fail();
  WindowTable::Instance().Restack(window, HWND_TOP);
  Activate(window);
  return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
  if (!WindowTable::Instance().Contains(window)) return Fail();
  return Activate(window) ? TRUE : FALSE;
}

HWND GetForegroundWindow() { return WindowTable::Instance().Foreground(); }
