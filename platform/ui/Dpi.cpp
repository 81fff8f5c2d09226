/*
 * Keeps the display's resolution in two atomics and answers the DPI queries from them, along with
 * the rounding division used for scaling. Both queries give the horizontal value; the vertical one
 * is seen only through CurrentDisplayDpi.
 */
#include "platform/ui/Dpi.h"

#include <atomic>
#include <cstdint>
#include <limits>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Window.h"

namespace {

// The display's resolution; single values, read and set from any thread.
std::atomic<UINT> g_dpiX{USER_DEFAULT_SCREEN_DPI};
std::atomic<UINT> g_dpiY{USER_DEFAULT_SCREEN_DPI};

}  // namespace

UINT GetDpiForSystem() { return g_dpiX.load(); }

UINT GetDpiForWindow(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return g_dpiX.load();
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t divisor = denominator;
  // A positive divisor leaves the sign in the product alone, which then picks the rounding
  // direction.
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  const int64_t half = divisor / 2;
  // Division truncates toward zero, so half the divisor is added away from zero first: -5 * 1 / 2
  // becomes (-5 - 1) / 2 = -3.
  const int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(result);
}

namespace platform {

void SetDisplayDpi(UINT x, UINT y) {
  g_dpiX = x ? x : USER_DEFAULT_SCREEN_DPI;
  g_dpiY = y ? y : USER_DEFAULT_SCREEN_DPI;
}

DisplayDpi CurrentDisplayDpi() { return DisplayDpi{g_dpiX.load(), g_dpiY.load()}; }

}  // namespace platform
