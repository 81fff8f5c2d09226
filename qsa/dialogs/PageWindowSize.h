// Sizing the web dialog to what its page asks for and keeping a window on the screen, shared by the page
// controllers.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// The largest page width or height taken: beyond it a window's extent no longer fits the window system.
inline constexpr INT64 kMaxPageExtent = 32767 - 120;

// Resizes the window to (width + 60) x (height + 120) without moving it, then keeps it on the screen. A width or
// height of 0, below 0 or above kMaxPageExtent leaves the window alone (FALSE).
BOOL ResizeWindowToPage(HWND window, INT64 width, INT64 height);

// A child window is centred in its parent's client area; any other window on its visible owner, or on the work
// area of the nearest monitor, and moved back inside those bounds where it passes their edges.
void KeepWindowOnScreen(HWND window);
