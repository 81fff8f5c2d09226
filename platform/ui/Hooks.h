// Window hooks of the calling thread. Only the computer-based-training hook is kept, and only its window creation
// call: the class library binds its window objects to windows there, before their first message.
#pragma once

#include "platform/ui/WindowTypes.h"

struct HHOOK__;
typedef HHOOK__* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_CBT 5
// The WH_CBT call made for a window that has been made but has had no message yet: wParam is the window, lParam a
// CBT_CREATEWNDW. A nonzero answer ends the creation (CreateWindowExW then returns null).
#define HCBT_CREATEWND 3

struct CBT_CREATEWNDW {
  LPCREATESTRUCTW lpcs;
  HWND hwndInsertAfter;
};
typedef CBT_CREATEWNDW* LPCBT_CREATEWNDW;

// Only WH_CBT hooks of the calling thread (threadId 0 or the caller's own id); null with ERROR_INVALID_PARAMETER
// for anything else. The newest hook is called first.
HHOOK SetWindowsHookExW(int hookId, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
// FALSE with ERROR_INVALID_PARAMETER for a hook that is not one of the calling thread's.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after this one in the thread's chain; 0 when there is none.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace platform {

// Called by CreateWindowExW before WM_NCCREATE; true when a hook refused the window.
bool CallCreationHooks(HWND window, LPCREATESTRUCTW create);

}  // namespace platform
