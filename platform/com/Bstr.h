// The functions of BSTR, the automation string (its type comes from the public header, shared with the host). A null
// BSTR is the empty string to every function here.
#pragma once

#include <string_view>

#include "orvekqsa/Bstr.h"
#include "platform/types/BaseTypes.h"

// The longest text a BSTR may hold, in bytes; longer requests fail as out of memory.
inline constexpr UINT kMaxBstrBytes = 0x7FFFFFF0u;

// A copy of the NUL-terminated text; null text gives null.
BSTR SysAllocString(const OLECHAR* text);
// length characters copied from text, or zeros when text is null (the terminator is always written).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// length bytes copied from bytes (zeros when null), followed by a NUL byte and a NUL character.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
// Null is ignored.
void SysFreeString(BSTR text);
// Characters (bytes / 2, rounded down) and bytes of the text; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
// Replaces *target with a copy of text (freeing the old one); FALSE, *target untouched, when memory runs out.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);

// The characters of a BSTR by its stored length, embedded NULs included.
inline std::u16string_view BstrView(BSTR text) { return {text, SysStringLen(text)}; }
// A new BSTR holding exactly the characters of text; null when memory runs out.
BSTR BstrFromView(std::u16string_view text);
