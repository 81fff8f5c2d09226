// The trackbar control ("msctls_trackbar32"): a position between a minimum and a maximum that the arrow, page,
// Home and End keys move, reporting each move to the parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the
// trackbar as lParam, and TB_ENDTRACK when the key is let go. It keeps its state in the window's extra bytes.
#pragma once

#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTypes.h"

#define TRACKBAR_CLASSW u"msctls_trackbar32"

#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u

#define TBM_GETPOS (WM_USER + 0)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
// wParam: redraw (nothing is drawn here); lParam: the position, clamped to the range.
#define TBM_SETPOS (WM_USER + 5)
// lParam: MAKELONG(minimum, maximum); the position is clamped to the new range.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
// With TBS_AUTOTICKS: the minimum, every wParam-th position after it and the maximum; 2 without TBS_AUTOTICKS,
// 0 with TBS_NOTICKS.
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_SETTICFREQ (WM_USER + 20)
// Page and line sizes answer the previous size; the page starts at 20, the line at 1.
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)

// The scroll codes in the low word of WM_HSCROLL's wParam.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

namespace platform {

// Registers the class once for the process; dialog creation does it with the other control classes.
void RegisterTrackbarClass();

}  // namespace platform
