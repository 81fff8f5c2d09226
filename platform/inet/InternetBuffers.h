// The buffer rules every Internet function shares when it hands out a string or a fixed-size value, and the text
// conversions between the wide arguments and the bytes that go on the wire.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform::inet {

enum class SizeUnit { kBytes, kChars };

// Copies text and a NUL into buffer, whose size *length gives in `entry` units. On success *length is the length of
// the text without the NUL in `success` units; when buffer is null or too small, nothing is written, *length is the
// number of bytes needed including the NUL and the call fails with ERROR_INSUFFICIENT_BUFFER.
BOOL CopyStringOut(std::u16string_view text, LPVOID buffer, LPDWORD length, SizeUnit entry, SizeUnit success);
// Copies a value of size bytes into buffer, whose size in bytes is *length; *length becomes size either way, and a
// missing or smaller buffer fails with ERROR_INSUFFICIENT_BUFFER.
BOOL CopyValueOut(const void* value, DWORD size, LPVOID buffer, LPDWORD length);

// An argument of (text, length in characters), where a length of -1 (or a NUL inside) ends the text at its NUL.
std::u16string_view WideArgument(LPCWSTR text, DWORD length);
// Header text given with a length: -1 means it ends at its NUL; NULs at the end of a counted text are dropped, and
// any other NUL stays in, for the header checks to refuse.
std::u16string_view HeaderArgument(LPCWSTR text, DWORD length);
// A null pointer as the empty text.
std::u16string WideOrEmpty(LPCWSTR text);

// Header text on the wire is 8-bit: wide text whose characters all fit in a byte goes as ISO-8859-1, any other text
// as UTF-8; bytes from the wire come back as ISO-8859-1, one character each.
std::string WireFromWide(std::u16string_view text);
std::u16string WideFromWire(std::string_view bytes);

// ASCII-only case-insensitive comparison, for header names, schemes and host names.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

}  // namespace platform::inet
