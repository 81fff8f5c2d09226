// The temporary folder, C:\users\<name>\AppData\Local\Temp\, and unique temporary file names in any folder.
#pragma once

#include "platform/types/BaseTypes.h"

// The folder (created when missing) with a trailing "\"; returns its length without the terminator, or the room
// needed with it when the buffer is too small.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
// The name is the folder, up to three characters of the prefix, a number in hex and ".tmp"; the buffer holds
// MAX_PATH characters. With unique 0 a free number is found and the file is created empty (atomically, so two
// callers never get the same name); otherwise the low 16 bits of unique are used and nothing is created.
// Returns the number used, or 0 on failure.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);
