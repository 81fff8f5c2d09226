// Encryption of the log files that leave the machine: the whole file becomes salt, password verification value,
// the data in AES-256 counter mode and a 10-byte HMAC-SHA1 code, in the layout of an AE-2 ZIP entry. The password is
// 8-bit text of at most 128 bytes; paths are given wide, or 8-bit in the ANSI code page.
#pragma once

#include "platform/types/BaseTypes.h"

// Results of EncryptLogFile.
inline constexpr int kEncryptLogDone = 0;
// The source could not be read or the target not written; the target is untouched.
inline constexpr int kEncryptLogCannotOpen = 1;

// Results of DecryptLogFile.
inline constexpr int kDecryptLogDone = 0;
// The source could not be read or the target not written (also a bad password argument); the target is untouched.
inline constexpr int kDecryptLogCannotOpen = 2;
// Wrong password, or no encrypted log (also a source shorter than salt, verification value and code): the target
// exists and is empty.
inline constexpr int kDecryptLogWrongPassword = 3;
// The authentication code does not match: the data was changed or cut; the target has been deleted.
inline constexpr int kDecryptLogTampered = 4;

// Writes the encrypted form of source to target, replacing target only once it is complete.
int EncryptLogFile(LPCSTR password, LPCWSTR source, LPCWSTR target);
int EncryptLogFile(LPCSTR password, LPCSTR source, LPCSTR target);
// Writes the plain form of source to target. The plain text reaches target only after its code has been checked.
int DecryptLogFile(LPCSTR password, LPCWSTR source, LPCWSTR target);
int DecryptLogFile(LPCSTR password, LPCSTR source, LPCSTR target);
