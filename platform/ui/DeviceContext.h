// Device contexts of the display and of windows: handles that answer the display's facts (its resolution in dots
// per inch, Dpi.h). Nothing is drawn through them.
#pragma once

#include "platform/ui/WindowTypes.h"

// GetDeviceCaps's indexes.
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// The display's context for "DISPLAY" (the only driver there is; the other arguments are not read); null with
// ERROR_INVALID_PARAMETER for any other driver. Freed with DeleteDC.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void* mode);
BOOL DeleteDC(HDC dc);
// The context of a window's client area, or of the screen for a null window; null with ERROR_INVALID_WINDOW_HANDLE.
// Given back with ReleaseDC (1, or 0 for a context that is not out).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// LOGPIXELSX and LOGPIXELSY: the display's resolution; 0 for another index or a context that is not out.
int GetDeviceCaps(HDC dc, int index);
