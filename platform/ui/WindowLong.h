// The long values of a window: procedure, instance, owner, id, styles, user data, and the class's extra bytes
// (indexes 0 and above). As on 64-bit Windows, the pointer-sized values are reached only through the *Ptr calls.
#pragma once

#include "platform/ui/WindowTypes.h"

// 0 with ERROR_INVALID_INDEX for an index the window does not have, ERROR_INVALID_WINDOW_HANDLE for no window.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value (0 on failure; a previous 0 leaves the last error untouched). A new GWL_STYLE or
// GWL_EXSTYLE is announced with WM_STYLECHANGING, whose procedure may change it, and WM_STYLECHANGED.
// GWLP_HWNDPARENT sets the owner of a top-level window.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
