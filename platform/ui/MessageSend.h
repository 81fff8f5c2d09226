// Sending a message: the window's procedure handles it before the call returns. For a window of the calling thread
// the procedure is called at once; a window of another thread handles it when that thread looks at its queue or
// waits in a message call, and meanwhile the sender handles the messages sent to it, so two threads sending to each
// other do not deadlock.
#pragma once

#include "platform/ui/WindowTypes.h"

// HWND_BROADCAST sends the message to every top-level window of the process in turn (not to child or message-only
// windows; a window that is gone or runs out of time is passed over); the answers are dropped: SendMessageW
// answers 0, SendMessageTimeoutW nonzero with 0 in *result.

// 0 with ERROR_INVALID_WINDOW_HANDLE when the window is gone or its thread ends before answering.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same with a time limit in milliseconds of the platform clock and the SMTO_* flags: SMTO_BLOCK handles no
// messages sent to the caller meanwhile, SMTO_ABORTIFHUNG gives up at once on a hung thread (one that has not
// looked at its queue for 5 seconds), SMTO_NOTIMEOUTIFNOTHUNG waits past the limit while the thread is not hung.
// Nonzero on success with the answer in *result; 0 with ERROR_TIMEOUT when time ran out (a message the thread had
// not begun to handle is then taken back) or with ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
