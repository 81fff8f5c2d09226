// The process's current directory, kept as a full Windows path; it starts as the Windows form of the Linux working
// directory and moves only through SetCurrentDirectoryW (the Linux working directory stays where it is).
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

// Returns the length without the terminator, or the room needed with it when the buffer is too small.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
// The folder must exist; it is kept as given (resolved to a full path), without a trailing "\" except at a root.
BOOL SetCurrentDirectoryW(LPCWSTR path);

namespace platform {

std::u16string CurrentDirectoryPath();

}  // namespace platform
