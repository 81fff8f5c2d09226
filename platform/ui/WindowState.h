// Showing, hiding, minimising and enabling windows. The layer has no screen: the state is kept in the window's
// styles and told to the window procedure by the messages Windows sends.
#pragma once

#include "platform/ui/WindowTypes.h"

// Sends WM_SHOWWINDOW when the visibility changes and WM_SIZE when the window is minimised, maximised or
// restored; a command that activates makes a top-level window the foreground window. Nonzero when the window was
// visible before.
BOOL ShowWindow(HWND window, int command);
// TRUE when the window and every window above it have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
// Sends WM_ENABLE when the state changes. Nonzero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
