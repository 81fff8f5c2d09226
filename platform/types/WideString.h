// The Windows wide-string functions (lstr*, Char*) and the UTF-16 <-> UTF-8 conversions the layer hands to Linux
// libraries and the file system.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

// Length in WCHARs; a null pointer has length 0.
int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src);
// Copies at most maxLength - 1 characters and always terminates (maxLength counts the NUL).
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int maxLength);
LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src);
// Ordinal by UTF-16 unit, -1, 0 or 1; a null pointer sorts before every string.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
// Case-insensitive: ordinal comparison after simple upper-case folding of each UTF-16 unit (not linguistic order).
int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// UTF-16 text as little-endian bytes, two a unit (the layout of UTF-16 files and of stored names); surrogates and
// a byte-order mark are units like any other.
std::string Utf16ToLittleEndian(std::u16string_view text);
// The reverse; an odd last byte reads as a unit whose high byte is zero.
std::u16string Utf16FromLittleEndian(std::string_view bytes);

// Case mapping of the Char* functions uses the Unicode simple case mapping, whatever the thread's C locale.
// A pointer value below 0x10000 is one character, converted and returned in the low word; otherwise the string is
// converted in place and the same pointer returned.
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
// Converts `length` characters in place; returns how many were processed.
DWORD CharUpperBuffW(LPWSTR s, DWORD length);
DWORD CharLowerBuffW(LPWSTR s, DWORD length);
// The next character position; stays on the terminating NUL (and keeps a surrogate pair together).
LPWSTR CharNextW(LPCWSTR s);

// Lossless for well-formed text; an unpaired surrogate or an ill-formed UTF-8 sequence becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// The same, telling through *replaced whether any U+FFFD had to stand in for ill-formed input.
std::string Utf16ToUtf8(std::u16string_view text, bool* replaced);
std::u16string Utf8ToUtf16(std::string_view text, bool* replaced);
