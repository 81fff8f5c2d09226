// The MD5 digest of an 8-bit text and its text form of 32 lower-case hexadecimal digits, as service requests carry
// them.
#pragma once

#include "platform/types/BaseTypes.h"

constexpr int kMd5DigestBytes = 16;
// Digits and terminating zero of Md5DigestToHex.
constexpr int kMd5HexBufferChars = 2 * kMd5DigestBytes + 1;

// The digest of the text's bytes without its terminating zero. A null or empty text gives FALSE and leaves digest
// unchanged.
BOOL Md5Digest(LPCSTR text, BYTE digest[kMd5DigestBytes]);

// Writes the 16 bytes as 32 lower-case hexadecimal digits and a zero byte. FALSE, writing nothing, when outSize is
// below kMd5HexBufferChars or a pointer is null.
BOOL Md5DigestToHex(const BYTE digest[kMd5DigestBytes], LPSTR out, int outSize);
