// Where windows are and in which order they lie: positions and sizes (a child's in its parent's client
// coordinates), the z order among siblings, and the foreground window.
#pragma once

#include "platform/ui/WindowTypes.h"

// Sends WM_WINDOWPOSCHANGING (unless SWP_NOSENDCHANGING; the procedure may change the record), applies the record
// and sends WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and WM_SIZE for what changed. A call that
// does not pass SWP_NOACTIVATE makes a visible top-level window the foreground window.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// In screen coordinates.
BOOL GetWindowRect(HWND window, LPRECT rect);
// The client area fills the window, since the layer draws no frames: (0, 0, width, height).
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// Puts the window on top of its siblings and makes its top-level window the foreground window.
BOOL BringWindowToTop(HWND window);
// Makes the top-level window of this window the foreground window, on top of the other top-level windows.
BOOL SetForegroundWindow(HWND window);
// Null when no window is in the foreground.
HWND GetForegroundWindow();
