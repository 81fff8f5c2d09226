// The hive files hold the user's settings and account: they are readable by their owner only, also when an older
// hive was left readable by others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/Registry.h"
#include "support/TempRoot.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
  return status.st_mode & 07777;
}

void WriteValue(HKEY root) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, u"Software\\PermissionTest", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                           nullptr));
  const DWORD value = 1;
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  RegCloseKey(key);
}

TEST(HivePermissionsTest, HivesAndTheirJournalsAreTheOwnersOnly) {
  testsupport::TempRoot root;
  WriteValue(HKEY_CURRENT_USER);
  WriteValue(HKEY_LOCAL_MACHINE);
  for (const char* file : {"user.db", "user.db-wal", "machine.db"}) {
    EXPECT_EQ(0600u, ModeOf(root.Path() + "/registry/" + file)) << file;
  }
}

TEST(HivePermissionsTest, AnOpenHiveLeftReadableIsTightened) {
  testsupport::TempRoot root;
  std::filesystem::create_directories(root.Path() + "/registry");
  std::ofstream(root.Path() + "/registry/users.db").close();
  std::filesystem::permissions(root.Path() + "/registry/users.db", std::filesystem::perms(0644));
  WriteValue(HKEY_USERS);
  EXPECT_EQ(0600u, ModeOf(root.Path() + "/registry/users.db"));
}

}  // namespace
