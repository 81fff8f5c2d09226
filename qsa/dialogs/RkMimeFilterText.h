// The text repairs a caught answer gets before it is loaded as XML: German umlauts and sharp s as numeric
// references and every "<br>", "<BR>", "<br/>", "<BR/>" as a line break, made on the text in the encoding the answer
// came in, so that characters outside the system code page survive.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

enum class TMimeTextEncoding { kAnsi, kUtf8, kUtf16 };

// UTF-16 with a byte-order mark; UTF-8 with its mark, or declared as UTF-8 by the XML declaration or undeclared,
// when well-formed; else 8-bit text in the system code page.
TMimeTextEncoding DetectMimeTextEncoding(const BYTE* data, size_t length);

// The repaired bytes in the answer's encoding: UTF-16 as little-endian behind its mark, UTF-8 with the mark it
// had, 8-bit text up to its first zero byte.
std::string RepairMimeText(const BYTE* data, size_t length);
