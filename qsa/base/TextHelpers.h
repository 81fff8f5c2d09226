// The text helpers the component shares: this header declares the record-field, GUID and display helpers and
// brings in the other families (splitting, UTF-8, XML repair, byte sizes, the user's locale, ANSI copies).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/UserLocaleScope.h"
#include "qsa/base/Utf8Text.h"
#include "qsa/base/XmlTextRepair.h"

// Prepares a fixed wide-character field of a host record for text: zero-fills its fieldSize bytes and returns how
// many characters of text to copy, min(fieldSize / 2 - 1, length + 1), so the field stays terminated. 0, with the
// field untouched, for a null field or an empty text; never more than the field holds.
int PrepareBufferForString(WCHAR* field, int fieldSize, const CString& text);

// A new GUID as FormatGuidString writes it; empty when no GUID can be had.
CString CreateGuidString();
// "%08lx-%04lx-%04lx-%08lx%08lx" of Data1, Data2, Data3 and Data4's bytes 0-3 and 4-7, each four read as one
// little-endian number: lower case, no braces (Data4 01 02 03 04 05 06 07 08 gives 0403020108070605).
CString FormatGuidString(const GUID& guid);

// Where AbbreviateString puts the ellipsis.
enum EAbbreviatePosition { ABBREVIATE_START = 0, ABBREVIATE_END = 1, ABBREVIATE_MIDDLE = 2 };

// text shortened to exactly maximum characters with the ellipsis at the start, the end or in the middle (any other
// position: the first maximum characters, no ellipsis) when it is not shorter than maximum; unchanged when it is.
// Empty for an empty text or ellipsis, a maximum of 0, above 0x7FFFFFFF or below the ellipsis's length, or a
// negative position.
CString AbbreviateString(const CString& text, const CString& ellipsis, UINT maximum, int position);
