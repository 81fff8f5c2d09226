// Taking messages out of the calling thread's queue and handing them to window procedures, and waiting while the
// thread's messages keep being handled. Every call here first handles the messages other threads have sent to the
// thread's windows.
#pragma once

#include <functional>

#include "platform/ui/WindowTypes.h"

// The filter: window null (every window of the thread and thread messages), (HWND)-1 (thread messages only) or a
// window of the thread with the windows below it; range first..last (0, 0: all); WM_QUIT passes every range.
// Order: posted messages as posted, then WM_QUIT, then due timers. PM_REMOVE takes the message out; the PM_QS_*
// selectors limit the kinds examined. FALSE when nothing matches, or with ERROR_INVALID_WINDOW_HANDLE /
// ERROR_WINDOW_OF_OTHER_THREAD for a bad filter window.
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags);
// Waits until a message passes the filter and takes it out: nonzero, 0 for WM_QUIT, -1 for a bad filter window,
// a null record or a thread that is ending.
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
// Turns WM_KEYDOWN / WM_SYSKEYDOWN of a character key into WM_CHAR / WM_SYSCHAR, posted so that it is the next
// message taken, using the keyboard state of platform::SetKeyState (Shift, Caps Lock, Ctrl). Nonzero for every key
// message.
BOOL TranslateMessage(const MSG* message);
// Calls the procedure of the message's window (or the timer's TIMERPROC for a WM_TIMER with one) and returns its
// answer. 0 for a thread message; ERROR_WINDOW_OF_OTHER_THREAD for a window of another thread.
LRESULT DispatchMessageW(const MSG* message);
// Waits until a message arrives that no retrieval has looked at yet.
BOOL WaitMessage();

namespace platform {

enum class PumpResult {
  kConditionMet,  // keepWaiting answered false
  kTimedOut,
  kQuit,  // WM_QUIT came (it is posted again for the thread's own loop), or the thread is ending
};

// Waits while keepWaiting() answers true, at most timeout milliseconds of the platform clock (INFINITE: without
// limit), handling the calling thread's messages meanwhile: sent messages, posted messages (translated and
// dispatched) and timers. This is how a call that waits keeps the thread's windows alive.
PumpResult PumpMessagesWhile(const std::function<bool()>& keepWaiting, DWORD timeout);

}  // namespace platform
