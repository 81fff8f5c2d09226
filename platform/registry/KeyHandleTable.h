// The process's table of open registry keys: what each HKEY stands for (hive, key, granted access), and the hives
// behind the predefined keys, opened below the current $ORVEK_ROOT/registry on first use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"

struct RegistryKeyRef {
  std::shared_ptr<RegistryHive> hive;
  int64_t key = 0;
  REGSAM access = 0;
  bool predefined = false;
};

class KeyHandleTable {
 public:
  static KeyHandleTable& Instance();

  // A predefined key resolves to its hive's key with full access; any other handle must be one this table gave out.
  LONG Resolve(HKEY handle, RegistryKeyRef* ref);
  HKEY Add(RegistryKeyRef ref);
  LONG Close(HKEY handle);

 private:
  KeyHandleTable() = default;
  LONG PredefinedHive(const char* fileName, std::shared_ptr<RegistryHive>* hive);

  // Guards the handle map, the next handle value and the open hives.
  std::mutex lock_;
  std::map<uintptr_t, RegistryKeyRef> handles_;
  // Handle values are never reused, so a stale handle cannot reach a key opened later.
  uintptr_t nextHandle_ = 0x1000;
  // The open hive of each hive file name, with the full path it was opened at; a new $ORVEK_ROOT opens anew.
  std::map<std::string, std::shared_ptr<RegistryHive>> hives_;
};

// The folder of the hive files: $ORVEK_ROOT/registry, $ORVEK_ROOT defaulting to ~/.local/share/orvek.
std::string RegistryFolder();

namespace platform {

// Puts into a hive the values the system keeps there (what a machine says about itself), leaving the values it
// already holds; called each time the table opens a hive file, with its name ("machine.db", ...).
using HiveSeeder = void (*)(const std::string& hiveFile, RegistryHive& hive);
// Set once, by the part of the layer that knows the machine, before any hive is opened.
void SetHiveSeeder(HiveSeeder seeder);

}  // namespace platform
