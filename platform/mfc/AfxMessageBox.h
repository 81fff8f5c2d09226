// The class library's message box, which every box of the component passes through.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/ui/MessageBox.h"

// Shows the box through the current application's DoMessageBox (its caption and overrides), or without one through
// MessageBoxW with no caption; either way it reaches the one message-box responder of platform/ui.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is string textId of the resources.
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
