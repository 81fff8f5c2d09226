// The relations between windows: parents and children, owners, z-order neighbours, the search by class and title,
// control ids, and the thread a window belongs to.
#pragma once

#include "platform/ui/WindowTypes.h"

// A child's parent, or a WS_POPUP window's owner; null for other top-level windows.
HWND GetParent(HWND window);
// Moves the window below a new parent (null: top-level, HWND_MESSAGE: message-only) and returns the previous
// parent; null with ERROR_INVALID_PARAMETER when the new parent is the window itself or below it. The WS_CHILD
// style is the caller's to change.
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND window);
// GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV (siblings in z order), GW_OWNER or GW_CHILD (the topmost
// child); null when there is none.
HWND GetWindow(HWND window, UINT relation);
// GA_PARENT (null for a top-level window), GA_ROOT (the top-level window above) or GA_ROOTOWNER (that window's
// last owner).
HWND GetAncestor(HWND window, UINT relation);
// The first top-level window whose class (name without regard to case, or atom) and title (without regard to
// case) match; a null class or title matches every window. Titles are compared with the text the table holds, so
// no message is sent.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// The same among the children of parent after childAfter (null: from the first). A null parent searches the
// top-level windows (and, with a null childAfter, the message-only ones too); HWND_MESSAGE the message-only ones.
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
// The child with this id; null with ERROR_CONTROL_ID_NOT_FOUND.
HWND GetDlgItem(HWND dialog, int id);
// A child's id; 0 for a top-level window.
int GetDlgCtrlID(HWND window);
// The id of the thread that created the window, 0 for no window; *processId (when asked) gets the process's id.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
