#include "platform/registry/KeyHandleTable.h"

#include <atomic>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/fs/RootFolder.h"

namespace {

struct PredefinedKey {
  HKEY handle;
  const char* hiveFile;
  const char16_t* const* path;
  size_t depth;
};

const char16_t* const kClassesPath[] = {u"Software", u"Classes"};
const char16_t* const kCurrentConfigPath[] = {u"System", u"CurrentControlSet", u"Hardware Profiles", u"Current"};

const PredefinedKey* FindPredefined(HKEY handle) {
  static const PredefinedKey kKeys[] = {
      {HKEY_CURRENT_USER, "user.db", nullptr, 0},
      {HKEY_LOCAL_MACHINE, "machine.db", nullptr, 0},
      {HKEY_USERS, "users.db", nullptr, 0},
      {HKEY_CLASSES_ROOT, "machine.db", kClassesPath, std::size(kClassesPath)},
      {HKEY_CURRENT_CONFIG, "machine.db", kCurrentConfigPath, std::size(kCurrentConfigPath)},
  };
  for (const PredefinedKey& key : kKeys) {
    if (key.handle == handle) return &key;
  }
  return nullptr;
}

std::atomic<platform::HiveSeeder> g_seeder{nullptr};

}  // namespace

void platform::SetHiveSeeder(HiveSeeder seeder) { g_seeder.store(seeder); }

std::string RegistryFolder() { return platform::OrvekRoot() + "/registry"; }

KeyHandleTable& KeyHandleTable::Instance() {
  static KeyHandleTable table;
  return table;
}

LONG KeyHandleTable::PredefinedHive(const char* fileName, std::shared_ptr<RegistryHive>* hive) {
  const std::string folder = RegistryFolder();
  const std::string file = folder + "/" + fileName;
  std::lock_guard<std::mutex> lock(lock_);
  auto open = hives_.find(fileName);
  if (open != hives_.end() && open->second->File() == file) {
    *hive = open->second;
    return ERROR_SUCCESS;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return ERROR_CANTOPEN;
  std::shared_ptr<RegistryHive> opened;
  const LONG status = RegistryHive::Open(file, &opened);
  if (status != ERROR_SUCCESS) return status;
  if (const platform::HiveSeeder seeder = g_seeder.load()) seeder(fileName, *opened);
  hives_[fileName] = opened;
  *hive = std::move(opened);
  return ERROR_SUCCESS;
}

LONG KeyHandleTable::Resolve(HKEY handle, RegistryKeyRef* ref) {
  if (const PredefinedKey* predefined = FindPredefined(handle)) {
    RegistryKeyRef resolved;
    const LONG opened = PredefinedHive(predefined->hiveFile, &resolved.hive);
    if (opened != ERROR_SUCCESS) return opened;
    resolved.key = RegistryHive::kRootKey;
    resolved.access = KEY_ALL_ACCESS;
    resolved.predefined = true;
    if (predefined->depth > 0) {
      // A linked root: its key is created the first time anyone looks at it, as Windows always has it.
      const RegistryPath path(predefined->path, predefined->path + predefined->depth);
      LONG status = resolved.hive->OpenKey(RegistryHive::kRootKey, path, &resolved.key);
      if (status == ERROR_FILE_NOT_FOUND) {
        bool isNew = false;
        status = resolved.hive->CreateKey(RegistryHive::kRootKey, path, &resolved.key, &isNew);
      }
      if (status != ERROR_SUCCESS) return status;
    }
    *ref = std::move(resolved);
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(lock_);
  auto found = handles_.find(reinterpret_cast<uintptr_t>(handle));
  if (found == handles_.end()) return ERROR_INVALID_HANDLE;
  *ref = found->second;
  return ERROR_SUCCESS;
}

HKEY KeyHandleTable::Add(RegistryKeyRef ref) {
  ref.predefined = false;
  std::lock_guard<std::mutex> lock(lock_);
  const uintptr_t value = nextHandle_;
  nextHandle_ += 4;
  handles_.emplace(value, std::move(ref));
  return reinterpret_cast<HKEY>(value);
}

LONG KeyHandleTable::Close(HKEY handle) {
  if (FindPredefined(handle) || handle == HKEY_PERFORMANCE_DATA || handle == HKEY_DYN_DATA) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(lock_);
  return handles_.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
