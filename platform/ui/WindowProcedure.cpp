#include "platform/ui/WindowProcedure.h"

#include <algorithm>

#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

LRESULT StoreText(HWND window, LPCWSTR text) {
  std::u16string value = text ? std::u16string(text) : std::u16string();
  return platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { r.text.swap(value); });
}

LRESULT CopyText(HWND window, WPARAM room, LPWSTR buffer) {
  if (room == 0 || buffer == nullptr) return 0;
  size_t copied = 0;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) {
    copied = std::min<size_t>(r.text.size(), room - 1);
    std::copy_n(r.text.data(), copied, buffer);
  });
  buffer[copied] = 0;
  return static_cast<LRESULT>(copied);
}

LRESULT TextLength(HWND window) {
  size_t length = 0;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { length = r.text.size(); });
  return static_cast<LRESULT>(length);
}

WPARAM SizeKind(HWND window) {
  DWORD style = 0;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { style = r.style; });
  if (style & WS_MINIMIZE) return SIZE_MINIMIZED;
  return (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Keeps the icon for the slot; answers the one kept before.
LRESULT SetIcon(HWND window, WPARAM kind, HICON icon) {
  HICON old = nullptr;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) {
    HICON& slot = kind == ICON_BIG ? r.bigIcon : r.smallIcon;
    old = slot;
    slot = icon;
  });
  return reinterpret_cast<LRESULT>(old);
}

LRESULT GetIcon(HWND window, WPARAM kind) {
  HICON icon = nullptr;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) {
    icon = kind == ICON_BIG ? r.bigIcon : r.smallIcon;
    if (kind == ICON_SMALL2 && icon == nullptr) icon = r.bigIcon;
  });
  return reinterpret_cast<LRESULT>(icon);
}

void SetFont(HWND window, HFONT font) {
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { r.font = font; });
}

LRESULT GetFont(HWND window) {
  HFONT font = nullptr;
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { font = r.font; });
  return reinterpret_cast<LRESULT>(font);
}

void ReportPlacement(HWND window, const WINDOWPOS& pos) {
  RECT rect{};
  platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { rect = r.rect; });
  if (!(pos.flags & SWP_NOCLIENTMOVE)) SendMessageW(window, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  if (!(pos.flags & SWP_NOCLIENTSIZE)) {
    SendMessageW(window, WM_SIZE, SizeKind(window), MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  }
}

}  // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) {
        StoreText(window, create->lpszName);
      }
      return TRUE;
    }
    case WM_SETTEXT:
      return StoreText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return CopyText(window, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return TextLength(window);
    case WM_SETFONT:
      SetFont(window, reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_GETFONT:
      return GetFont(window);
    case WM_SETICON:
      return SetIcon(window, wParam, reinterpret_cast<HICON>(lParam));
    case WM_GETICON:
      return GetIcon(window, wParam);
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0u) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (lParam != 0) ReportPlacement(window, *reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

namespace platform {

bool InvokeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  WNDPROC procedure = nullptr;
  *result = 0;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) { procedure = r.procedure; })) return false;
  *result = CallWindowProcW(procedure, window, message, wParam, lParam);
  return true;
}

}  // namespace platform
