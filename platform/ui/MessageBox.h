// Message boxes. The layer has no screen: every box goes to one responder that the host or a test sets, which
// answers with the button the user would have pressed. Without a responder the box is written to stderr and
// answered with its default button. A box never blocks.
#pragma once

#include <functional>
#include <string>

#include "platform/types/BaseTypes.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Shows a box: owner window (or null), text, caption ("Error" when none is given) and MB_* type. Returns the ID*
// of a button of the box; 0 with ERROR_INVALID_WINDOW_HANDLE (owner) or ERROR_INVALID_MSGBOX_STYLE (type).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The language only chooses the button labels of a real screen; here it changes nothing.
int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId);

namespace platform {

using MessageBoxResponder = std::function<int(HWND owner, std::u16string text, std::u16string caption, UINT type)>;

// Installs the responder of every later box and returns the one it replaces; an empty function restores the
// default. An answer that names no button of the box (the Help button does not close a box) is reported on stderr
// and replaced by the default button.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);
// The default button of a box of this type: MB_DEFBUTTONn among the buttons of MB_TYPEMASK, the first button when
// n is past the last one.
int DefaultMessageBoxButton(UINT type);

}  // namespace platform
