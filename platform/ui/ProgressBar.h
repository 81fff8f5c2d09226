// The progress bar control ("msctls_progress32"): a position within a range, which the owner sets and tests read
// back. It keeps its state in the window's extra bytes; nothing is drawn.
#pragma once

#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTypes.h"

#define PROGRESS_CLASSW u"msctls_progress32"

// lParam: MAKELPARAM(lower, upper) (16 bits each); answers the old range the same way. The position is clamped.
#define PBM_SETRANGE (WM_USER + 1)
// wParam: the position, clamped to the range; answers the old position.
#define PBM_SETPOS (WM_USER + 2)
// wParam: the step added to the position; answers the old position.
#define PBM_DELTAPOS (WM_USER + 3)
// wParam, lParam: the lower and upper limit (32 bits each); answers the old range as PBM_SETRANGE does.
#define PBM_SETRANGE32 (WM_USER + 6)
// wParam: TRUE for the lower limit, FALSE for the upper one; lParam: a PBRANGE that receives both, or null.
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

struct PBRANGE {
  int iLow;
  int iHigh;
};

namespace platform {

// Registers the class once for the process; dialog creation does it with the other control classes.
void RegisterProgressBarClass();

}  // namespace platform
