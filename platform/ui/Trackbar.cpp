#include "platform/ui/Trackbar.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"

namespace {

// The trackbar's values, one LONG_PTR slot each in its extra bytes.
enum Slot { kMin, kMax, kPos, kTicFrequency, kPageSize, kLineSize, kSlots };
constexpr int kExtraBytes = kSlots * static_cast<int>(sizeof(LONG_PTR));
constexpr LONG kDefaultMax = 100;
constexpr LONG kDefaultPageSize = kDefaultMax / 5;

LONG Get(HWND window, Slot slot) {
  return static_cast<LONG>(GetWindowLongPtrW(window, slot * static_cast<int>(sizeof(LONG_PTR))));
}

void Set(HWND window, Slot slot, LONG value) {
  SetWindowLongPtrW(window, slot * static_cast<int>(sizeof(LONG_PTR)), value);
}

void SetPos(HWND window, LONG position) {
  Set(window, kPos, std::clamp(position, Get(window, kMin), std::max(Get(window, kMin), Get(window, kMax))));
}

LRESULT NumberOfTics(HWND window) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  if (style & TBS_NOTICKS) return 0;
  const LONG span = Get(window, kMax) - Get(window, kMin);
  const LONG frequency = std::max<LONG>(1, Get(window, kTicFrequency));
  if (!(style & TBS_AUTOTICKS) || span <= 0) return 2;
  return span / frequency + 1 + (span % frequency != 0 ? 1 : 0);
}

void Notify(HWND window, int code) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const WPARAM wParam = MAKEWPARAM(code, code == TB_THUMBPOSITION || code == TB_THUMBTRACK ? Get(window, kPos) : 0);
  SendMessageW(GetParent(window), (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, wParam,
               reinterpret_cast<LPARAM>(window));
}

// Moves the position for a key and tells the parent; false for keys the trackbar does not take.
bool OnKey(HWND window, WPARAM key) {
  const LONG position = Get(window, kPos);
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      SetPos(window, position - Get(window, kLineSize));
      Notify(window, TB_LINEUP);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      SetPos(window, position + Get(window, kLineSize));
      Notify(window, TB_LINEDOWN);
      return true;
    case VK_PRIOR:
      SetPos(window, position - Get(window, kPageSize));
      Notify(window, TB_PAGEUP);
      return true;
    case VK_NEXT:
      SetPos(window, position + Get(window, kPageSize));
      Notify(window, TB_PAGEDOWN);
      return true;
    case VK_HOME:
      SetPos(window, Get(window, kMin));
      Notify(window, TB_TOP);
      return true;
    case VK_END:
      SetPos(window, Get(window, kMax));
      Notify(window, TB_BOTTOM);
      return true;
    default:
      return false;
  }
}

LRESULT Exchange(HWND window, Slot slot, LONG value) {
  const LONG previous = Get(window, slot);
  Set(window, slot, value);
  return previous;
}

LRESULT CALLBACK TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      Set(window, kMax, kDefaultMax);
      Set(window, kTicFrequency, 1);
      Set(window, kLineSize, 1);
      Set(window, kPageSize, kDefaultPageSize);
      return DefWindowProcW(window, message, wParam, lParam);
    case TBM_GETPOS:
      return Get(window, kPos);
    case TBM_GETRANGEMIN:
      return Get(window, kMin);
    case TBM_GETRANGEMAX:
      return Get(window, kMax);
    case TBM_SETPOS:
      SetPos(window, static_cast<LONG>(lParam));
      return 0;
    case TBM_SETRANGE:
      Set(window, kMin, static_cast<SHORT>(LOWORD(lParam)));
      Set(window, kMax, static_cast<SHORT>(HIWORD(lParam)));
      SetPos(window, Get(window, kPos));
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      Set(window, message == TBM_SETRANGEMIN ? kMin : kMax, static_cast<LONG>(lParam));
      SetPos(window, Get(window, kPos));
      return 0;
    case TBM_GETNUMTICS:
      return NumberOfTics(window);
    case TBM_SETTICFREQ:
      Set(window, kTicFrequency, static_cast<LONG>(wParam));
      return 0;
    case TBM_SETPAGESIZE:
      return Exchange(window, kPageSize, static_cast<LONG>(lParam));
    case TBM_GETPAGESIZE:
      return Get(window, kPageSize);
    case TBM_SETLINESIZE:
      return Exchange(window, kLineSize, static_cast<LONG>(lParam));
    case TBM_GETLINESIZE:
      return Get(window, kLineSize);
    case WM_KEYDOWN:
      return OnKey(window, wParam) ? 0 : DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END) {
        Notify(window, TB_ENDTRACK);
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

namespace platform {

void RegisterTrackbarClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = TrackbarProc;
    windowClass.cbWndExtra = kExtraBytes;
    windowClass.lpszClassName = TRACKBAR_CLASSW;
    RegisterClassW(&windowClass);
  });
}

}  // namespace platform
