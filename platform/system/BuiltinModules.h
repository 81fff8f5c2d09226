// Modules the platform layer holds itself instead of a file: system libraries that the component loads by name
// with LoadLibraryW and whose functions it takes with GetProcAddress, or whose message table it formats. Each part of
// the layer that supplies one registers it; their handles stay valid for the process.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform {

// A message table: the text of a message number, null when it has none.
using MessageTable = const char16_t* (*)(DWORD messageId);

// One function a built-in module exports.
struct BuiltinExport {
  const char* name;
  FARPROC function;
};

// Adds a built-in module under its file name without ".dll"; the exports must outlive the process. A resident module
// is part of every process from its start, as the Internet library is (GetModuleHandleW finds it without
// LoadLibraryW). Gives the module's handle; a name already registered keeps its first entry and gives that handle.
HMODULE RegisterBuiltinModule(std::u16string_view name, const BuiltinExport* exports, size_t exportCount,
                              MessageTable messages, bool resident);

// The built-in module a name stands for, with or without a folder and ".dll", in any case; null when none.
HMODULE FindBuiltinModule(std::u16string_view name);
// The resident built-in module of that name; null when none.
HMODULE FindResidentBuiltinModule(std::u16string_view name);
bool IsBuiltinModule(HMODULE module);
// An export of a built-in module; null with ERROR_PROC_NOT_FOUND when it has none of that name.
FARPROC BuiltinProcAddress(HMODULE module, LPCSTR procName);

// The message table of a built-in module; null when the handle is not one or the module has none.
MessageTable BuiltinMessageTable(HMODULE module);

}  // namespace platform
