// Converting points between the client coordinates of two windows (or the screen), as layouts recorded in one
// window's coordinates are applied in another's.
#pragma once

#include "platform/ui/WindowTypes.h"

// Moves count points from the client coordinates of from to those of to (null: the screen). Answers the offset
// added, x in the low and y in the high word; 0 with ERROR_INVALID_WINDOW_HANDLE when a window is gone (an offset
// of 0 leaves the error at ERROR_SUCCESS).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
