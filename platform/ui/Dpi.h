// The display's resolution in dots per inch, which windows scale their sizes by: 96 in both directions unless a
// host or a test sets it.
#pragma once

#include "platform/ui/WindowTypes.h"

#define USER_DEFAULT_SCREEN_DPI 96

// The display's horizontal resolution; the same for every window (0 with ERROR_INVALID_WINDOW_HANDLE for none).
UINT GetDpiForSystem();
UINT GetDpiForWindow(HWND window);
// number * numerator / denominator with 64 bits in between, rounded half away from zero; -1 when the denominator
// is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

namespace platform {

struct DisplayDpi {
  UINT x;
  UINT y;
};

// What LOGPIXELSX, LOGPIXELSY and the DPI calls answer from now on; values of 0 restore 96.
void SetDisplayDpi(UINT x, UINT y);
DisplayDpi CurrentDisplayDpi();

}  // namespace platform
