// The size a page gives its content for the window around it: the width and height that the style rule of the
// content element ("#id { width: 300px; height: 200px }") states, and the check that a size from a page can size a
// window at all.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The margins a dialog adds around a page's content: frame, caption and status line.
inline constexpr int kPageWidthMargin = 60;
inline constexpr int kPageHeightMargin = 120;
// The largest window extent the window manager keeps (16-bit coordinates).
inline constexpr LONGLONG kMaxWindowExtent = 0x7FFF;

// Whether a page's content size, with the margins, makes a window: both sides positive and no side past
// kMaxWindowExtent. Anything else (negative, zero, overflowing) leaves the window as it is.
BOOL IsUsablePageSize(LONGLONG width, LONGLONG height);

// Reads width and height from the braces that follow the selector "#id" (the id as a whole name) in the text:
// entries split at ';', each at ':' into name and value; "width" and "height" (without regard to case) are read as
// decimal integers once "px" and ':' are taken out. A side the rule does not name, or names with a number too large
// for 32 bits, stays 0. FALSE without such a selector or without braces after it.
BOOL ReadStyleRuleSize(const CString& text, const CString& id, LONGLONG* width, LONGLONG* height);
