// Posting messages: they wait in the queue of the window's thread (or of the named thread) until that thread takes
// them out, in the order they were posted.
#pragma once

#include "platform/ui/WindowTypes.h"

// A null window posts a thread message to the calling thread; HWND_BROADCAST posts to every top-level window of the
// process (not to child or message-only windows) and answers TRUE. FALSE with ERROR_INVALID_WINDOW_HANDLE,
// ERROR_MESSAGE_SYNC_ONLY (a system message whose parameters carry pointers, which only sending can hand over) or
// ERROR_NOT_ENOUGH_QUOTA (the queue is full).
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue (it made no window and took no message yet).
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's message loop to end: WM_QUIT comes once no posted message is waiting.
void PostQuitMessage(int exitCode);

namespace platform {

// Ends a platform::PumpMessagesWhile wait of that thread early so that it checks its condition at once; a thread
// that sets what another thread waits for calls it. Without it the wait notices within a few milliseconds.
void WakeMessageWait(DWORD threadId);

}  // namespace platform
