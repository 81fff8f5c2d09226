// How a host answers the component's message boxes: the platform layer has no screen, so every box goes to one
// responder function the host sets here, which returns the button the user would have pressed.
#pragma once

#include "orvekqsa/BaseTypes.h"

struct HWND__;
typedef HWND__* HWND;

extern "C" {
// Answers one box: the host's context pointer, the owner window (or null), the text and the caption (UTF-16, ended
// by 0) and the MB_* type; returns the ID* of the pressed button. An answer that names no button of the box is
// replaced by the box's default button.
typedef int (*PFN_OrvekMessageBoxResponder)(void* context, HWND owner, const WCHAR* text, const WCHAR* caption,
                                            UINT type);

// Sets the responder of every later box (context is handed to each call); a null responder restores the default,
// which writes each box to stderr and answers its default button.
void OrvekSetMessageBoxResponder(PFN_OrvekMessageBoxResponder responder, void* context);
}

typedef void (*PFN_OrvekSetMessageBoxResponder)(PFN_OrvekMessageBoxResponder responder, void* context);
