// UTF-8 bytes and byte streams read as wide text.
#pragma once

#include "platform/com/Stream.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The largest stream ReadStreamBytes takes into memory; a longer one gives null.
inline constexpr ULONGLONG kMaxStreamBytes = 0x40000000;

// The bytes as UTF-8; empty when they are empty or hold any sequence that is not well-formed UTF-8.
CString Utf8ToString(const CStringA& bytes);

// The stream's bytes from its start, followed by two zero bytes that end them as 8-bit or as wide text, in a new
// zero-filled block the caller frees with delete[]. Null for a null stream, one that cannot seek to its start, one
// above kMaxStreamBytes, or when memory runs out. A failed read gives the zero-filled block; after a good read the
// stream is rewound.
BYTE* ReadStreamBytes(IStream* stream);

// The stream's bytes up to the first zero byte as UTF-8 text (Utf8ToString); empty when they cannot be read.
CString ReadStreamText(IStream* stream);
