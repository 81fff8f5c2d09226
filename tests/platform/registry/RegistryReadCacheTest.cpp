// Registry reads are answered from the hive's cache, and a change is seen at the next read whoever made it: this
// connection, a second connection to the same database, or another process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "platform/registry/KeyHandleTable.h"
#include "platform/registry/Registry.h"
#include "support/ChildProcess.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace {

// Set in the second process that the test below starts; names the text it writes.
constexpr const char* kWriterVariable = "ORVEK_REGISTRY_CACHE_WRITER";

std::u16string ReadString(const char16_t* path, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  WCHAR text[64] = {};
  DWORD size = sizeof text;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// Runs only inside the process that the test below starts.
TEST(RegistryCacheWriter, WritesTheValue) {
  const char* text = std::getenv(kWriterVariable);
  if (text == nullptr) GTEST_SKIP() << "only run as the second process of AnotherProcessIsSeen";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Cached", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string ascii(text);
  const std::u16string value(ascii.begin(), ascii.end());
  ASSERT_EQ(RegSetValueExW(key, u"name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

using RegistryReadCache = RegistryFixture;

TEST_F(RegistryReadCache, AnotherProcessIsSeen) {
  ASSERT_EQ(SetString(Create(u"Software\\Cached"), u"name", u"first"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"first");
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"first");
  ASSERT_EQ(testsupport::RunThisTest("RegistryCacheWriter.WritesTheValue", kWriterVariable, "second"), 0);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"second");
}

// Changes made with SQL through a connection of its own, as another program on the hive would make them.
struct ConnectionChange {
  const char* name;
  const char* sql;
  std::u16string expected;
};

class RegistrySecondConnection : public RegistryFixture, public testing::WithParamInterface<ConnectionChange> {};

TEST_P(RegistrySecondConnection, IsSeenAtTheNextRead) {
  ASSERT_EQ(SetString(Create(u"Software\\Cached"), u"name", u"first"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"first");
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"first");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((RegistryFolder() + "/user.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RegistrySecondConnection,
    testing::Values(
        // "new" in UTF-16LE with its terminator.
        ConnectionChange{"ValueChanged", "UPDATE vals SET data = x'6e0065007700' || x'0000'", u"new"},
        ConnectionChange{"ValueDeleted", "DELETE FROM vals", u"<no value>"},
        ConnectionChange{"KeyDeleted", "DELETE FROM vals; DELETE FROM keys WHERE id > 1", u"<no key>"}),
    [](const testing::TestParamInfo<ConnectionChange>& info) { return std::string(info.param.name); });

TEST_F(RegistryReadCache, WritesOfThisConnectionAreSeen) {
  HKEY key = Create(u"Software\\Cached");
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"<no value>");
  ASSERT_EQ(SetString(key, u"name", u"one"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"NAME"), u"one");
  ASSERT_EQ(SetString(key, u"Name", u"two"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"two");
  ASSERT_EQ(RegDeleteValueW(key, u"name"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"<no value>");
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Cached"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"<no key>");
  WCHAR text[8];
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_KEY_DELETED);
  Create(u"Software\\Cached");
  EXPECT_EQ(ReadString(u"Software\\Cached", u"name"), u"<no value>");
}

}  // namespace
