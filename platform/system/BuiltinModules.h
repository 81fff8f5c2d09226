// Modules the platform layer holds itself instead of a file: system libraries that the component loads by name
// with LoadLibraryW and whose functions it takes with GetProcAddress. Their handles stay valid for the process.
#pragma once

#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform {

// The built-in module a name stands for, with or without a folder and ".dll", in any case; null when none.
HMODULE FindBuiltinModule(std::u16string_view name);
bool IsBuiltinModule(HMODULE module);
// An export of a built-in module; null with ERROR_PROC_NOT_FOUND when it has none of that name.
FARPROC BuiltinProcAddress(HMODULE module, LPCSTR procName);

}  // namespace platform
