// Window hooks of the calling thread: the computer-based-training hook (only its window creation call: the class
// library binds its window objects to windows there, before their first message), the keyboard hook, called
// for each key message the thread takes out of its queue, and the message hook, called for every message taken out
// (which it may change before the thread sees it).
#pragma once

#include "platform/ui/WindowTypes.h"

struct HHOOK__;
typedef HHOOK__* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CBT 5
// The code of a hook call about an event that happens now (a key message being taken out of the queue).
#define HC_ACTION 0
// The WH_CBT call made for a window that has been made but has had no message yet: wParam is the window, lParam a
// CBT_CREATEWNDW. A nonzero answer ends the creation (CreateWindowExW then returns null).
#define HCBT_CREATEWND 3

struct CBT_CREATEWNDW {
  LPCREATESTRUCTW lpcs;
  HWND hwndInsertAfter;
};
typedef CBT_CREATEWNDW* LPCBT_CREATEWNDW;

// Only WH_CBT, WH_KEYBOARD and WH_GETMESSAGE hooks of the calling thread (threadId 0 or the caller's own id); null with
// ERROR_INVALID_PARAMETER for anything else. The newest hook of a kind is called first. A thread's hooks go when
// it ends.
HHOOK SetWindowsHookExW(int hookId, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
// FALSE with ERROR_INVALID_PARAMETER for a hook that is not one of the calling thread's.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook of the same kind after this one in the thread's chain; 0 when there is none.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace platform {

// Called by CreateWindowExW before WM_NCCREATE; true when a hook refused the window.
bool CallCreationHooks(HWND window, LPCREATESTRUCTW create);
// Called for every message a retrieval takes out of the calling thread's queue. A key message (WM_KEYDOWN,
// WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP) first moves the keyboard state, then goes to the thread's WH_KEYBOARD
// hooks as HC_ACTION with its virtual key and key flags; false when a hook answered nonzero, which drops it.
bool PassKeyMessage(const MSG& message);
// Called for every message GetMessageW or PeekMessageW with PM_REMOVE takes out of the calling thread's queue,
// after the keyboard hooks let it pass: the thread's WH_GETMESSAGE hooks get HC_ACTION, PM_REMOVE and the message,
// and what they leave in it is what the thread receives.
void PassRetrievedMessage(MSG* message);

}  // namespace platform
