// Timers on the platform clock: a due timer makes one WM_TIMER for its window (or, with a null window, for its
// thread), taken from the queue once no posted message is waiting; DispatchMessageW calls its TIMERPROC when it
// has one. Tests move the clock with platform::TestClock instead of sleeping.
#pragma once

#include "platform/ui/WindowTypes.h"

// With a window (which must belong to the calling thread) the timer is (window, id) and a second call replaces it;
// nonzero (the id, or 1 for id 0) on success. With a null window a new thread timer is made unless id names one
// of the thread's; its id is returned. 0 with ERROR_INVALID_WINDOW_HANDLE, ERROR_WINDOW_OF_OTHER_THREAD or
// ERROR_NOT_ENOUGH_QUOTA (the thread holds the most timers it may).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);
// FALSE with ERROR_INVALID_PARAMETER when there is no such timer.
BOOL KillTimer(HWND window, UINT_PTR id);
