// The default procedure of dialogs and the keyboard handling of a dialog's messages. A dialog's window procedure
// (DefDlgProcW for the class "#32770") first hands every message to the dialog procedure the dialog was made with
// and does the default handling of what that procedure leaves alone.
#pragma once

#include "platform/ui/WindowTypes.h"

// A dialog procedure: TRUE when it handled the message (its answer then goes in DWLP_MSGRESULT).
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The dialog's values among its window's extra bytes (at least DLGWINDOWEXTRA of them), as on 64-bit Windows.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DLGWINDOWEXTRA 30

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// DM_GETDEFID's answer carries it in the high word when there is a default button.
#define DC_HASDEFID 0x534B

// Calls the dialog procedure (DWLP_DLGPROC) first. When it answers TRUE the result is DWLP_MSGRESULT, except for
// WM_INITDIALOG and the other messages whose answer is the procedure's own. Otherwise: WM_CLOSE posts WM_COMMAND
// IDCANCEL (BN_CLICKED) unless the dialog's IDCANCEL control is disabled; DM_GETDEFID / DM_SETDEFID read and set
// the default button (at first the BS_DEFPUSHBUTTON control, else IDOK); the rest goes to DefWindowProcW, so a
// dialog is never destroyed by WM_CLOSE.
LRESULT CALLBACK DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Handles a message for the dialog or one of its controls: Enter sends WM_COMMAND with the default button's id
// (DM_GETDEFID) and Escape WM_COMMAND IDCANCEL, unless the control the key is for asks for the key through
// WM_GETDLGCODE; every other message of theirs is translated and dispatched here. TRUE when the message was
// handled (the caller must then not dispatch it), FALSE when it is for another window.
BOOL IsDialogMessageW(HWND dialog, LPMSG message);
