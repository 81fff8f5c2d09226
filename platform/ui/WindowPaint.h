// Asking a window to be drawn again. The layer draws nothing, so this only checks the window.
#pragma once

#include "platform/ui/WindowTypes.h"

// TRUE for a window (a null window stands for all of them); FALSE with ERROR_INVALID_WINDOW_HANDLE otherwise.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
