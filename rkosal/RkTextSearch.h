// Searches inside an RkString's characters, the way the C runtime sees them (up to the first NUL), eight code units
// at a time where the processor allows.
#pragma once

#include "platform/types/BaseTypes.h"

namespace RkOSAL {

// The first position at or after start where the subLength code units of sub (none of them NUL) stand in text,
// before the first NUL at or after start; -1 when there is none. text holds length code units and its NUL, and
// 0 <= start <= length; an empty sub is found at start.
int FindText(const WCHAR* text, int length, int start, const WCHAR* sub, int subLength);

// The position of the first NUL among the count code units of text, or count when there is none.
int LengthBeforeNul(const WCHAR* text, int count);

}  // namespace RkOSAL
