// The size a page gives its content for the window around it: the width and height that the style rule of the
// content element ("#id { width: 300px; height: 200px }") states.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// Reads width and height from the braces that follow the selector "#id" (the id as a whole name) in the text:
// entries split at ';', each at ':' into name and value; "width" and "height" (without regard to case) are read as
// decimal integers once "px" and ':' are taken out. A side the rule does not name, or names with a number too large
// for 32 bits, stays 0. FALSE without such a selector or without braces after it.
BOOL ReadStyleRuleSize(const CString& text, const CString& id, LONGLONG* width, LONGLONG* height);
