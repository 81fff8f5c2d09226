// Text conversions between BSTRs, UTF-8 carried one byte per character in wide strings, and 8-bit ANSI text. None
// raises; every one works by length, so embedded NULs are kept.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// A copy of all of the BSTR's characters; empty for null.
CString BstrToCString(BSTR text);
// Text whose characters each carry one UTF-8 byte (through the ANSI code page), decoded; invalid sequences become
// U+FFFD. The input itself when it is empty or either step yields nothing.
CString DecodeUtf8String(const CString& text);
// The UTF-8 bytes of the text, each carried as one character through the ANSI code page; empty on failure.
CString EncodeUtf8String(const CString& text);
// The same for 8-bit text of the ANSI code page (length bytes; -1 up to its NUL).
CString EncodeUtf8StringFromAnsi(LPCSTR text, int length = -1);
