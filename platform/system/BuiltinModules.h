// Modules the platform layer holds itself instead of a file: system libraries that the component loads by name
// with LoadLibraryW and whose functions it takes with GetProcAddress, or whose message table it formats. Their
// handles stay valid for the process.
#pragma once

#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform {

// The built-in module a name stands for, with or without a folder and ".dll", in any case; null when none.
HMODULE FindBuiltinModule(std::u16string_view name);
// The built-in module of that name that is part of every process from its start, as the Internet library is
// (GetModuleHandleW finds it without LoadLibraryW); null when none.
HMODULE FindResidentBuiltinModule(std::u16string_view name);
bool IsBuiltinModule(HMODULE module);
// An export of a built-in module; null with ERROR_PROC_NOT_FOUND when it has none of that name.
FARPROC BuiltinProcAddress(HMODULE module, LPCSTR procName);

// A message table: the text of a message number, null when it has none.
using MessageTable = const char16_t* (*)(DWORD messageId);
// The message table of a built-in module; null when the handle is not one or the module has none.
MessageTable BuiltinMessageTable(HMODULE module);

}  // namespace platform
