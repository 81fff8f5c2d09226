/*
 * A window class whose procedure turns the PBM_* messages into reads and writes of three integers
 * in the window's extra bytes. Every change of position or range ends in SetPos, which keeps the
 * position inside the limits.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"

namespace {

// The bar's values, one LONG_PTR slot each in its extra bytes.
enum Slot { kLower, kUpper, kPos, kSlots };
// kSlots, the last enumerator, is the slot count: with 8-byte LONG_PTRs this is 24 bytes, and kPos
// lies at offset 16.
constexpr int kExtraBytes = kSlots * static_cast<int>(sizeof(LONG_PTR));
constexpr int kDefaultUpper = 100;

int Get(HWND window, Slot slot) {
  return static_cast<int>(GetWindowLongPtrW(window, slot * static_cast<int>(sizeof(LONG_PTR))));
}

void Set(HWND window, Slot slot, int value) {
  SetWindowLongPtrW(window, slot * static_cast<int>(sizeof(LONG_PTR)), value);
}

// Answers the old position.
LRESULT SetPos(HWND window, int position) {
  const int old = Get(window, kPos);
  const int lower = Get(window, kLower);
  // std::clamp needs its low bound not above its high one; a reversed range of 50 to 10 therefore
  // pins the position at 50.
  Set(window, kPos, std::clamp(position, lower, std::max(lower, Get(window, kUpper))));
  return old;
}

LRESULT SetRange(HWND window, int lower, int upper) {
  const LRESULT old = MAKELPARAM(Get(window, kLower), Get(window, kUpper));
  Set(window, kLower, lower);
  Set(window, kUpper, upper);
  // Clamps the old position to the new limits: 80 in 0 to 100 becomes 50 when the range shrinks to
  // 0 to 50.
  SetPos(window, Get(window, kPos));
  return old;
}

LRESULT GetRange(HWND window, WPARAM lowerLimit, LPARAM range) {
  if (range != 0) *reinterpret_cast<PBRANGE*>(range) = PBRANGE{Get(window, kLower), Get(window, kUpper)};
  return lowerLimit ? Get(window, kLower) : Get(window, kUpper);
}

LRESULT CALLBACK ProgressBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Only the upper limit is set; the lower limit and the position rely on the extra bytes
      // starting at zero.
      Set(window, kUpper, kDefaultUpper);
      return DefWindowProcW(window, message, wParam, lParam);
    case PBM_SETRANGE:
      return SetRange(window, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(window, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      return GetRange(window, wParam, lParam);
    case PBM_SETPOS:
      return SetPos(window, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      // The step is signed, and the sum is clamped: 95 plus 10 gives 100 in the default range and
      // answers 95.
      return SetPos(window, Get(window, kPos) + static_cast<int>(wParam));
    case PBM_GETPOS:
      return Get(window, kPos);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

namespace platform {

void RegisterProgressBarClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = ProgressBarProc;
    windowClass.cbWndExtra = kExtraBytes;
    windowClass.lpszClassName = PROGRESS_CLASSW;
    RegisterClassW(&windowClass);
  });
}

}  // namespace platform
