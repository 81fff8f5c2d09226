#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace {

using RegistryFlush = RegistryFixture;

// After RegFlushKey the hive's own database file holds every acknowledged write: a copy of that file alone, without
// the write-ahead log beside it, reads them.
TEST_F(RegistryFlush, FlushPutsEveryWriteIntoTheHiveFile) {
  HKEY key = Create(u"Software\\Flushed");
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(SetDword(key, (u"value" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str(),
                       static_cast<DWORD>(i)),
              ERROR_SUCCESS);
  }
  HKEY other = Create(u"Software\\Other");
  ASSERT_EQ(SetString(other, u"name", u"text"), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);

  const std::string copy = root_ + "/copy.db";
  std::filesystem::copy_file(root_ + "/registry/user.db", copy);
  ASSERT_FALSE(std::filesystem::exists(copy + "-wal"));
  std::shared_ptr<RegistryHive> hive;
  ASSERT_EQ(RegistryHive::Open(copy, &hive), ERROR_SUCCESS);
  int64_t flushed = 0;
  ASSERT_EQ(hive->OpenKey(RegistryHive::kRootKey, {u"Software", u"Flushed"}, &flushed), ERROR_SUCCESS);
  RegistryValue value;
  ASSERT_EQ(hive->QueryValue(flushed, u"valuet", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.data, std::string("\x13\0\0\0", 4));
  int64_t written = 0;
  ASSERT_EQ(hive->OpenKey(RegistryHive::kRootKey, {u"Software", u"Other"}, &written), ERROR_SUCCESS)
      << "a flush covers the whole hive";
  EXPECT_EQ(hive->QueryValue(written, u"name", &value), ERROR_SUCCESS);
}

TEST_F(RegistryFlush, FlushAnswersForTheKeyItIsGiven) {
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  HKEY deleted = Create(u"Software\\Deleted");
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Deleted"), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(deleted), ERROR_KEY_DELETED);
  HKEY closed = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Closed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &closed,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(closed), ERROR_INVALID_HANDLE);
}

}  // namespace
