// Window procedures: the default procedure every window procedure passes the messages it does not handle to, and
// the call of a window's procedure.
#pragma once

#include "platform/ui/WindowTypes.h"

// Handles WM_NCCREATE (takes the window text from the creation record), WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH, WM_CLOSE (destroys the window), WM_SYSCOMMAND with SC_CLOSE (sends WM_CLOSE),
// WM_WINDOWPOSCHANGED (sends WM_MOVE and WM_SIZE for what changed) and WM_QUERYENDSESSION (TRUE); every other
// message answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a procedure, usually the one a subclassing procedure replaced; a null procedure answers 0.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {

// Calls the window's current procedure on the calling thread; false (and *result 0) when the window is gone.
bool InvokeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace platform
