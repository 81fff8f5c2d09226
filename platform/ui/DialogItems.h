// The controls of a dialog reached by their ids: texts, numbers and messages.
#pragma once

#include "platform/ui/WindowTypes.h"

// Through WM_SETTEXT / WM_GETTEXT of the control; FALSE (or 0 and an empty buffer) with
// ERROR_CONTROL_ID_NOT_FOUND when the dialog has no such control.
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int room);
// The number as decimal text (with a sign when isSigned and the value is negative as an int).
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The control's text read as a decimal number: leading and trailing blanks are skipped, a minus sign is taken when
// isSigned. 0 with *translated FALSE (when asked) for no control, no digits, any other character, or a number
// outside UINT (INT with isSigned).
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// 0 with ERROR_CONTROL_ID_NOT_FOUND when the dialog has no such control.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {

// The longest text GetDlgItemInt reads; a longer text is no number.
constexpr int kMaxDialogNumberChars = 64;

}  // namespace platform
