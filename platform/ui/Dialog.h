// Dialogs made from templates: modeless (CreateDialog*) and modal (DialogBox*, which run their own message loop
// with the owner disabled until EndDialog). A template in a module's resources is found as RT_DIALOG; every
// control of the template becomes a child window with its class, id, text, style and place.
#pragma once

#include "platform/ui/DialogProcedure.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WindowTypes.h"

// Makes the dialog hidden, with its controls, sends WM_INITDIALOG (wParam: the first control, lParam: initParam)
// and then shows it when the template has WS_VISIBLE. A control's creation data reach its WM_CREATE as
// lpCreateParams (the bytes alone, without their size word). A popup dialog's place is taken from its owner's
// top-left corner (the screen's with DS_ABSALIGN or without owner); a WS_CHILD dialog is a child of parent. Null
// with the last error of the failure: ERROR_RESOURCE_* (no such template), ERROR_INVALID_DATA (a template that
// cannot be read), ERROR_CANNOT_FIND_WND_CLASS (a control of an unknown class, unless DS_NOFAILCREATE), or the
// window creation's; also null when the dialog destroyed itself while it was made. A template handed over by
// pointer has no known size: it must be complete, and is read up to platform::kMaxDialogTemplateBytes.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM initParam);
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure) {
  return CreateDialogParamW(instance, templateName, parent, procedure, 0);
}

// Disables the owner (the top-level window above owner), makes the dialog as above, shows it unless it already
// ended, and handles the thread's messages (through IsDialogMessageW, timers included) until EndDialog; then
// enables the owner again, destroys the dialog and returns EndDialog's result. -1 when the dialog cannot be made;
// a WM_QUIT ends the loop with -1 and is posted again for the thread's own loop.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM initParam);

// Marks the dialog ended with the result and hides it; a modal loop of DialogBox* then ends and destroys it, a
// modeless dialog stays until DestroyWindow. FALSE with ERROR_WINDOW_NOT_DIALOG for a window no template made.
BOOL EndDialog(HWND dialog, INT_PTR result);

// Dialog units to pixels for the dialog: x by a quarter of the base width, y by an eighth of the base height. The
// layer has no fonts, so every dialog font has the base units of 8-point MS Sans Serif on a 96-dpi screen
// (kDialogBaseUnitX by kDialogBaseUnitY); a DS_USEPIXELS dialog's units are pixels already.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

namespace platform {

constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

}  // namespace platform
