#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/kernel/Clock.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace {

using RegistryKeys = RegistryFixture;

std::vector<std::u16string> SubKeys(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[REG_MAX_KEY_NAME_CHARS + 1];
    DWORD chars = REG_MAX_KEY_NAME_CHARS + 1;
    const LONG status = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}

std::vector<std::u16string> ValueNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD chars = 64;
    const LONG status = RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}

bool KeyExists(HKEY root, const char16_t* path) {
  HKEY key = nullptr;
  const LONG status = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME LastWrite(HKEY key) {
  FILETIME time{};
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &time),
            ERROR_SUCCESS);
  return time;
}

TEST_F(RegistryKeys, CreateReportsNewOrExistingAndMatchesWithoutCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvek\\QSA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\orvek\\qsa\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  HKEY software = Open(u"software");
  EXPECT_EQ(SubKeys(software), std::vector<std::u16string>{u"Orvek"}) << "the first spelling is kept";
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"sOfTwArE\\ORVEK\\Qsa"));
}

TEST_F(RegistryKeys, BadPathsAreRefused) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  const std::u16string tooLong(REG_MAX_KEY_NAME_CHARS + 1, u'k');
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  const std::u16string longest(REG_MAX_KEY_NAME_CHARS, u'k');
  Create(longest.c_str());
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4242), u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4242)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_DYN_DATA, u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, OpenWithoutSubKeyGivesTheSameKey) {
  HKEY key = Create(u"Software\\Same");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyW(key, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, key);
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, u"", 0, KEY_READ, &again), ERROR_SUCCESS);
  EXPECT_NE(again, key);
  ASSERT_EQ(SetDword(key, u"d", 5), ERROR_SUCCESS);
  EXPECT_EQ(Query(again, u"d").size(), 4u);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryKeys, EnumerationIsSortedWithoutCase) {
  HKEY parent = Create(u"Software\\Enum");
  for (const char16_t* name : {u"beta", u"_under", u"Zeta", u"alpha", u"Gamma", u"Beta2"}) {
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyW(parent, name, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    ASSERT_EQ(SetDword(parent, name, 1), ERROR_SUCCESS);
  }
  const std::vector<std::u16string> expected = {u"alpha", u"beta", u"Beta2", u"Gamma", u"Zeta", u"_under"};
  EXPECT_EQ(SubKeys(parent), expected);
  EXPECT_EQ(ValueNames(parent), expected);

  WCHAR small[4];
  DWORD chars = 4;
  EXPECT_EQ(RegEnumKeyExW(parent, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA)
      << "alpha needs six characters with its terminator";
  chars = 6;
  WCHAR fits[6];
  EXPECT_EQ(RegEnumKeyExW(parent, 0, fits, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(chars, 5u);
  chars = 4;
  EXPECT_EQ(RegEnumValueW(parent, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  WCHAR name[16];
  EXPECT_EQ(RegEnumKeyW(parent, 6, name, 16), ERROR_NO_MORE_ITEMS);

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0, maxClass = 7;
  ASSERT_EQ(SetString(parent, u"longest value name", u"0123456789"), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, &maxClass, &values, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 6u);
  EXPECT_EQ(maxSubKey, 6u);
  EXPECT_EQ(maxClass, 0u);
  EXPECT_EQ(values, 7u);
  EXPECT_EQ(maxValueName, 18u);
  EXPECT_EQ(maxValue, 22u);
}

TEST_F(RegistryKeys, DeleteKeyRefusesKeysWithSubKeys) {
  Create(u"Software\\Del\\Child");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Del\\Child"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"software\\del\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyExW(HKEY_CURRENT_USER, u"Software\\Del", KEY_WOW64_64KEY, 0), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Del"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED) << "a root key stays";
}

TEST_F(RegistryKeys, DeleteTreeRemovesEveryLevelAndNothingBeside) {
  for (const char16_t* path : {u"Software\\Tree\\A\\B\\C", u"Software\\Tree\\D", u"Software\\TreeX", u"Software\\Tree]",
                               u"Software\\Tree[", u"Software\\Tre"}) {
    HKEY key = Create(path);
    ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
  }
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"SOFTWARE\\TREE"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Tree"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B\\C"));
  HKEY software = Open(u"Software");
  EXPECT_EQ(SubKeys(software), (std::vector<std::u16string>{u"Tre", u"TreeX", u"Tree[", u"Tree]"}));
  for (const char16_t* path : {u"Software\\TreeX", u"Software\\Tree]", u"Software\\Tree[", u"Software\\Tre"}) {
    EXPECT_EQ(Query(Open(path), u"v").size(), 4u) << "values of a neighbour survive";
  }
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, DeleteTreeWithoutSubKeyEmptiesTheKey) {
  HKEY key = Create(u"Software\\Keep");
  Create(u"Software\\Keep\\Sub\\Deeper");
  ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Keep"));
  EXPECT_TRUE(SubKeys(key).empty());
  EXPECT_TRUE(ValueNames(key).empty());
  ASSERT_EQ(SetDword(key, u"again", 2), ERROR_SUCCESS) << "the kept key is still usable through its handle";
}

TEST_F(RegistryKeys, HandleOfADeletedKeyReportsKeyDeleted) {
  HKEY key = Create(u"Software\\Gone");
  ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(key, u"v", 2), ERROR_KEY_DELETED);
  WCHAR name[8];
  DWORD chars = 8;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyExW(key, u"child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_KEY_DELETED);

  Create(u"Software\\Gone");
  EXPECT_EQ(SetDword(key, u"v", 3), ERROR_KEY_DELETED) << "a new key of the same name is another key";
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  opened_.erase(opened_.begin());
}

TEST_F(RegistryKeys, ClassesRootIsMachineSoftwareClasses) {
  HKEY classes = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".orvek", &classes), ERROR_SUCCESS);
  ASSERT_EQ(SetString(classes, nullptr, u"Orvek.Album"), ERROR_SUCCESS);
  RegCloseKey(classes);
  WCHAR text[32];
  DWORD size = sizeof text;
  ASSERT_EQ(
      RegGetValueW(HKEY_LOCAL_MACHINE, u"software\\classes\\.ORVEK", nullptr, RRF_RT_REG_SZ, nullptr, text, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Orvek.Album");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\.orvek")) << "the user hive is another store";
}

TEST_F(RegistryKeys, LastWriteTimeFollowsThePlatformClock) {
  const SYSTEMTIME start{2024, 3, 0, 14, 9, 30, 0, 0};
  platform::TestClock clock(start);
  FILETIME startTime{};
  ASSERT_TRUE(SystemTimeToFileTime(&start, &startTime));

  HKEY parent = Create(u"Software\\Times");
  EXPECT_EQ(Ticks(LastWrite(parent)), Ticks(startTime));

  clock.Advance(60000);
  HKEY child = Create(u"Software\\Times\\Child");
  const ULONGLONG minuteLater = Ticks(startTime) + 60000ull * 10000;
  EXPECT_EQ(Ticks(LastWrite(parent)), minuteLater) << "a new subkey changes its parent";
  EXPECT_EQ(Ticks(LastWrite(child)), minuteLater);

  clock.Advance(1000);
  ASSERT_EQ(SetDword(child, u"v", 1), ERROR_SUCCESS);
  EXPECT_EQ(Ticks(LastWrite(child)), minuteLater + 1000ull * 10000);
  EXPECT_EQ(Ticks(LastWrite(parent)), minuteLater) << "a value of a subkey is not a change of the parent";

  WCHAR name[8];
  DWORD chars = 8;
  FILETIME enumerated{};
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &chars, nullptr, nullptr, nullptr, &enumerated), ERROR_SUCCESS);
  EXPECT_EQ(Ticks(enumerated), minuteLater + 1000ull * 10000);

  clock.Advance(1000);
  ASSERT_EQ(RegDeleteValueW(child, u"v"), ERROR_SUCCESS);
  EXPECT_EQ(Ticks(LastWrite(child)), minuteLater + 2000ull * 10000);
  clock.Advance(1000);
  ASSERT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(Ticks(LastWrite(parent)), minuteLater + 3000ull * 10000);
}

TEST_F(RegistryKeys, ThreadsShareHandlesAndHives) {
  HKEY key = Create(u"Software\\Threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([key, t]() {
      for (int i = 0; i < 50; ++i) {
        const std::u16string name = u"t" + std::u16string(1, static_cast<char16_t>(u'0' + t)) + u"_" +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        EXPECT_EQ(SetDword(key, name.c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
        HKEY own = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Threads", 0, KEY_READ, &own), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(own, name.c_str(), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(own), ERROR_SUCCESS);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ValueNames(key).size(), 200u);
}

}  // namespace
