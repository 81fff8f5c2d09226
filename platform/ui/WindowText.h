// Window texts, read and written through WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT so that a window procedure
// can answer for its window, as Windows does.
#pragma once

#include <string>

#include "platform/ui/WindowTypes.h"

// Copies at most room - 1 characters and always terminates; the number copied. 0 (and an empty buffer) for a
// window without text or on failure.
int GetWindowTextW(HWND window, LPWSTR buffer, int room);
int GetWindowTextLengthW(HWND window);
// A null text is the empty text.
BOOL SetWindowTextW(HWND window, LPCWSTR text);

namespace platform {

// The text the window table holds for the window, read without any message (so also while its thread is busy);
// empty for a window that is gone. For tests and hosts that read control texts.
std::u16string WindowTextOf(HWND window);

}  // namespace platform
