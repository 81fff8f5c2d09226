#include "platform/system/BuiltinModules.h"

#include <cstring>
#include <iterator>
#include <string>

#include "platform/fs/FileNameMatch.h"
#include "platform/inet/InternetErrors.h"
#include "platform/net/IcmpEcho.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

struct BuiltinExport {
  const char* name;
  FARPROC function;
};

struct BuiltinModule {
  std::u16string_view stem;  // the file name without ".dll"
  const BuiltinExport* exports;
  size_t exportCount;
  platform::MessageTable messages;
  bool resident;  // part of every process from its start
};

const BuiltinExport kIcmpExports[] = {
    {"IcmpCreateFile", reinterpret_cast<FARPROC>(&IcmpCreateFile)},
    {"IcmpCloseHandle", reinterpret_cast<FARPROC>(&IcmpCloseHandle)},
    {"IcmpSendEcho", reinterpret_cast<FARPROC>(&IcmpSendEcho)},
};

// A module's handle is the address of its entry here.
const BuiltinModule kModules[] = {
    {u"icmp", kIcmpExports, std::size(kIcmpExports), nullptr, false},
    // The Internet functions are linked into the layer; the module is asked for only by its message table.
    {u"wininet", nullptr, 0, &platform::inet::InternetErrorMessage, true},
};

const BuiltinModule* ModuleOf(HMODULE module) {
  for (const BuiltinModule& builtin : kModules) {
    if (reinterpret_cast<const void*>(module) == &builtin) return &builtin;
  }
  return nullptr;
}

}  // namespace

namespace platform {

HMODULE FindBuiltinModule(std::u16string_view name) {
  const size_t separator = name.find_last_of(u"\\/");
  std::u16string_view leaf = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
  if (leaf.size() > 4 && FileNamesEqual(leaf.substr(leaf.size() - 4), u".dll")) leaf.remove_suffix(4);
  for (const BuiltinModule& builtin : kModules) {
    if (FileNamesEqual(leaf, builtin.stem)) return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(&builtin));
  }
  return nullptr;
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
