/*
 * Fills the machine hive with facts about the running system, through a seeder registered while
 * static data is initialised. The facts come from uname, /proc/cpuinfo and files in /etc, and
 * become text values that are written where the key has none of that name. A fact that cannot be
 * read is left out or replaced by a fallback, and seeding reports no error.
 */
#include "platform/system/MachineRegistry.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/KeyHandleTable.h"
#include "platform/registry/RegistryHive.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/WideString.h"

namespace {

struct SeedValue {
  const char16_t* name;
  std::string text;
};

std::string FirstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Each REG_SZ value that the key does not hold yet; the key is made when missing.
void Seed(RegistryHive& hive, const RegistryPath& path, const std::vector<SeedValue>& values) {
  int64_t key = 0;
  bool isNew = false;
  if (hive.CreateKey(RegistryHive::kRootKey, path, &key, &isNew) != ERROR_SUCCESS) return;
  for (const SeedValue& value : values) {
    RegistryValue present;
    // An empty fact is skipped, and an answer other than "not found" leaves the value alone, so
    // existing data and values that fail to read are not overwritten.
    if (value.text.empty() || hive.QueryValue(key, value.name, &present) != ERROR_FILE_NOT_FOUND) continue;
    std::u16string text = Utf8ToUtf16(value.text);
    // The terminator belongs to REG_SZ data and is counted in its bytes: "ab" is stored as 6
    // bytes.
    text.push_back(u'\0');
    hive.SetValue(key, value.name, REG_SZ,
                  std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
  }
}

void SeedProduct(RegistryHive& hive) {
  utsname names{};
  unsigned major = 0, minor = 0, patch = 0;
  // A release of "6.8.0-45-generic" gives 6, 8 and 0, hence the version "6.8" and the build "0";
  // if uname fails the numbers stay 0.
  if (uname(&names) == 0) std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
  std::string product = platform::OsReleaseValue("/etc/os-release", "PRETTY_NAME");
  if (product.empty()) product = "Linux";
  Seed(hive, {u"SOFTWARE", u"Microsoft", u"Windows NT", u"CurrentVersion"},
       {{u"ProductName", product},
        {u"ProductId", FirstLine("/etc/machine-id")},
        {u"CurrentVersion", std::to_string(major) + "." + std::to_string(minor)},
        {u"CurrentBuild", std::to_string(patch)}});
}

void SeedProcessor(RegistryHive& hive) {
  std::string name = platform::ProcFileValue("/proc/cpuinfo", "model name");
  if (name.empty()) {
    utsname names{};
    if (uname(&names) == 0) name = names.machine;
  }
  Seed(hive, {u"HARDWARE", u"DESCRIPTION", u"System", u"CentralProcessor", u"0"},
       {{u"ProcessorNameString", name}, {u"VendorIdentifier", platform::ProcFileValue("/proc/cpuinfo", "vendor_id")}});
}

void SeedHive(const std::string& hiveFile, RegistryHive& hive) {
  // The seeder is told the hive's file and leaves other hives untouched.
  if (hiveFile != "machine.db") return;
  SeedProduct(hive);
  SeedProcessor(hive);
}

const bool g_seederSet = (platform::SetHiveSeeder(SeedHive), true);

}  // namespace

namespace platform {

std::string OsReleaseValue(const char* file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos || std::string_view(line).substr(0, equals) != key) continue;
    std::string value = line.substr(equals + 1);
    // Strips one matching pair of quotes; the length test keeps a lone quote, which is both first
    // and last character, from being taken for a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

}  // namespace platform
