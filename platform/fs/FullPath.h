// Full Windows paths made from path text alone, by the rules of GetFullPathNameW: relative and rooted paths resolve
// against the process's current directory, either separator is accepted, "." and ".." are resolved without going
// above the root, runs of separators collapse, and the last component loses trailing dots and blanks.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

// Returns the length without the terminator, or the room needed with it when the buffer is too small.
// *filePart (when not null) points at the last component in the buffer, or is null when the path ends in "\".
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

namespace platform {

// The full form of a path text: "X:\..." or "\\server\share\..."; device and "\\?\" paths stay as they are.
// An empty text gives an empty result.
std::u16string FullWindowsPath(std::u16string_view path);

}  // namespace platform
