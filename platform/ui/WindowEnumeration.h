// Visiting the windows below a window, as dialogs do to reach every control they hold.
#pragma once

#include "platform/ui/WindowTypes.h"

typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// Calls visit with every window below parent (each one followed by the windows below it, siblings in z order)
// until it answers FALSE. The windows are those there when the call began, less those destroyed meanwhile. A null
// parent visits the top-level windows. FALSE when visit stopped it or nothing was visited.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC visit, LPARAM param);
