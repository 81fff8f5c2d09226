#include "platform/system/BuiltinModules.h"

#include <cstring>
#include <list>
#include <mutex>
#include <string>

#include "platform/fs/FileNameMatch.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

struct BuiltinModule {
  std::u16string stem;  // the file name without ".dll"
  const platform::BuiltinExport* exports;
  size_t exportCount;
  platform::MessageTable messages;
  bool resident;  // part of every process from its start
};

// The registered modules, built on first use: the parts of the layer register theirs from static initialisers, which
// may run before this file's own statics would be constructed. A module's handle is the address of its entry, so
// entries never move; they are not changed once added.
struct ModuleTable {
  std::mutex lock;  // guards modules
  std::list<BuiltinModule> modules;
};

ModuleTable& Table() {
  static ModuleTable* table = new ModuleTable;  // never destroyed: handles stay valid while the process exits
  return *table;
}

HMODULE HandleOf(const BuiltinModule& builtin) {
  return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(&builtin));
}

// The entry of a stem; the table's lock must be held.
const BuiltinModule* NamedLocked(const ModuleTable& table, std::u16string_view stem) {
  for (const BuiltinModule& builtin : table.modules) {
    if (platform::FileNamesEqual(stem, builtin.stem)) return &builtin;
  }
  return nullptr;
}

const BuiltinModule* ModuleOf(HMODULE module) {
  ModuleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  for (const BuiltinModule& builtin : table.modules) {
    if (HandleOf(builtin) == module) return &builtin;
  }
  return nullptr;
}

}  // namespace

namespace platform {

HMODULE RegisterBuiltinModule(std::u16string_view name, const BuiltinExport* exports, size_t exportCount,
                              MessageTable messages, bool resident) {
  ModuleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  if (const BuiltinModule* existing = NamedLocked(table, name)) return HandleOf(*existing);
  table.modules.push_back({std::u16string(name), exports, exportCount, messages, resident});
  return HandleOf(table.modules.back());
}

HMODULE FindBuiltinModule(std::u16string_view name) {
  const size_t separator = name.find_last_of(u"\\/");
  std::u16string_view leaf = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
  if (leaf.size() > 4 && FileNamesEqual(leaf.substr(leaf.size() - 4), u".dll")) leaf.remove_suffix(4);
  ModuleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  const BuiltinModule* builtin = NamedLocked(table, leaf);
  return builtin != nullptr ? HandleOf(*builtin) : nullptr;
}

HMODULE FindResidentBuiltinModule(std::u16string_view name) {
  const HMODULE module = FindBuiltinModule(name);
  return module != nullptr && ModuleOf(module)->resident ? module : nullptr;
}

bool IsBuiltinModule(HMODULE module) { return ModuleOf(module) != nullptr; }

FARPROC BuiltinProcAddress(HMODULE module, LPCSTR procName) {
  const BuiltinModule* builtin = ModuleOf(module);
  if (builtin != nullptr && procName != nullptr && !IS_INTRESOURCE(procName)) {
    for (size_t i = 0; i < builtin->exportCount; ++i) {
      if (std::strcmp(builtin->exports[i].name, procName) == 0) return builtin->exports[i].function;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

MessageTable BuiltinMessageTable(HMODULE module) {
  const BuiltinModule* builtin = ModuleOf(module);
  return builtin != nullptr ? builtin->messages : nullptr;
}

}  // namespace platform
