/*
 * Keeps files loaded as data in one process-wide table, where an entry owns the resource bundle
 * read from its file. A load checks the kind of file, reads the bundle, stores the entry and
 * registers its resource table under the new handle; a free takes the entry out and withdraws the
 * table. The registration is handed pointers into the bundle, so the entry is kept alive until the
 * table is withdrawn.
 */
#include "platform/system/DataModule.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/system/ResourceBundle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform {

namespace {

struct DataModule {
  std::unique_ptr<ResourceBundle> bundle;
};

// The data modules, keyed by their handle, which is the address of the entry.
struct DataModules {
  std::mutex lock;  // guards modules
  std::map<HMODULE, std::unique_ptr<DataModule>> modules;
};

DataModules& Modules() {
  static DataModules* modules = new DataModules;  // never destroyed: a module may be freed while the process exits
  return *modules;
}

}  // namespace

HMODULE LoadDataModule(const std::string& linuxPath) {
  const ResourceFileKind kind = KindOfResourceFile(linuxPath);
  if (kind == ResourceFileKind::Unreadable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::unique_ptr<ResourceBundle> bundle = kind == ResourceFileKind::Other ? nullptr : ReadResourceBundle(linuxPath);
  if (bundle == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto module = std::make_unique<DataModule>(DataModule{std::move(bundle)});
  const HMODULE handle = reinterpret_cast<HMODULE>(module.get());
  // Taken before the move below; the entry stays at the same heap address, so the reference
  // remains valid.
  const ResourceBundle& table = *module->bundle;
  DataModules& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.lock);
  modules.modules.emplace(handle, std::move(module));
  RegisterResourceTable(handle, table.entries.data(), table.entries.size());
  return handle;
}

bool FreeDataModule(HMODULE module) {
  // Holds the bundle past the erase until the table is unregistered, and keeps its address, which
  // is the handle, from being reused meanwhile.
  std::unique_ptr<DataModule> freed;
  {
    DataModules& modules = Modules();
    std::lock_guard<std::mutex> lock(modules.lock);
    const auto it = modules.modules.find(module);
    if (it == modules.modules.end()) return false;
    freed = std::move(it->second);
    modules.modules.erase(it);
  }
  UnregisterResourceTable(module);
  return true;
}

}  // namespace platform
