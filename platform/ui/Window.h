// Creating and destroying windows. A window belongs to the thread that created it: its procedure runs only on that
// thread, and only that thread may destroy it.
#pragma once

#include "platform/ui/WindowTypes.h"

// Calls the thread's WH_CBT hooks (Hooks.h; a nonzero answer ends the creation), sends WM_NCCREATE (FALSE ends
// it), WM_CREATE (-1 ends it), WM_SIZE and WM_MOVE, tells a child's parent with WM_PARENTNOTIFY, and shows a
// WS_VISIBLE window. The parent HWND_MESSAGE makes a message-only window; a parent without WS_CHILD becomes the
// owner of the new top-level window. CW_USEDEFAULT gives a top-level
// overlapped window a default place and size, other windows 0. Null with ERROR_CANNOT_FIND_WND_CLASS,
// ERROR_INVALID_WINDOW_HANDLE (parent), ERROR_TLW_WITH_WSCHILD (WS_CHILD without a parent) or
// ERROR_INVALID_THREAD_ID (called while the thread ends, after its queue went).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Hides the window, destroys the windows it owns, sends WM_DESTROY to it and then to the windows below it, and
// WM_NCDESTROY to those below before itself; its timers and queued messages go with it. FALSE with
// ERROR_ACCESS_DENIED for a window of another thread.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
