// The mouse cursor's place on the screen. The layer has no mouse: the place is where SetCursorPos (a host or a
// test playing the user) last put it, the top left corner before that.
#pragma once

#include "platform/ui/WindowTypes.h"

// FALSE with ERROR_INVALID_PARAMETER for a null point.
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
