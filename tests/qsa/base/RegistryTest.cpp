#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/types/WideString.h"
#include "qsa/base/Registry.h"
#include "support/TempRoot.h"

namespace {

constexpr const char16_t* kKey = u"Software\\OrvekRegistryTest";

std::vector<BYTE> BytesOf(const void* data, size_t size) {
  const BYTE* begin = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(begin, begin + size);
}

std::vector<BYTE> TextBytes(const std::u16string& text, bool terminator) {
  return BytesOf(text.c_str(), (text.size() + (terminator ? 1 : 0)) * sizeof(char16_t));
}

class RegistryTest : public ::testing::Test {
 protected:
  static void Set(const char16_t* subKey, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subKey, name, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }
  static void Set(const char16_t* name, DWORD type, const std::vector<BYTE>& data) { Set(kKey, name, type, data); }
  static std::vector<BYTE> Contents(const CRegistryBuffer& buffer) {
    return BytesOf(buffer.GetData(), buffer.GetSize());
  }
  static bool KeyExists(const char16_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  testsupport::TempRoot root;
  CRegistry registry{HKEY_CURRENT_USER};
};

struct TypedValue {
  DWORD type;
  std::vector<BYTE> data;
};

TEST_F(RegistryTest, EveryValueTypeIsReadByteForByteWithItsType) {
  const DWORD number = 0x12345678;
  const ULONGLONG wide = 0x1122334455667788ull;
  const std::vector<TypedValue> values = {
      {REG_SZ, TextBytes(u"text", true)},
      {REG_EXPAND_SZ, TextBytes(u"%TEMP%\\x", true)},
      {REG_BINARY, {0x00, 0xFF, 0x10, 0x00}},
      {REG_BINARY, {}},
      {REG_DWORD, BytesOf(&number, sizeof number)},
      {REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x00}},
      {REG_LINK, TextBytes(u"\\Registry\\Machine\\X", false)},
      {REG_MULTI_SZ, TextBytes(std::u16string(u"one\0two\0\0", 9), false)},
      {REG_QWORD, BytesOf(&wide, sizeof wide)},
      {REG_NONE, {0x01}},
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const std::u16string name = u"value" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    Set(name.c_str(), values[i].type, values[i].data);
    CRegistryBuffer buffer;
    ASSERT_TRUE(registry.QueryValue(kKey, name.c_str(), buffer)) << i;
    EXPECT_EQ(buffer.GetType(), values[i].type) << i;
    EXPECT_EQ(Contents(buffer), values[i].data) << i;
  }
}

TEST_F(RegistryTest, FailedQueryLeavesTheBufferEmpty) {
  CRegistryBuffer buffer;
  buffer.SetString(u"old");
  EXPECT_FALSE(registry.QueryValue(kKey, u"missing", buffer));
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetType(), REG_NONE);
  EXPECT_FALSE(CRegistry::QueryValueEx(u"Software\\NoSuchKey", u"x", buffer, HKEY_CURRENT_USER, 0));
}

TEST_F(RegistryTest, ReadDwordTakesDwordsOnlyAndTheirBytesAsLittleEndian) {
  const DWORD number = 0xCAFEBABE;
  Set(u"dword", REG_DWORD, BytesOf(&number, sizeof number));
  Set(u"big", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x00});
  Set(u"short", REG_DWORD, {0x01, 0x02, 0x03});
  Set(u"text", REG_SZ, TextBytes(u"12", true));
  Set(u"qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
  DWORD value = 7;
  ASSERT_TRUE(registry.ReadDword(kKey, u"dword", value));
  EXPECT_EQ(value, number);
  ASSERT_TRUE(registry.ReadDword(kKey, u"big", value));
  EXPECT_EQ(value, 65536u);
  for (const char16_t* refused : {u"short", u"text", u"qword", u"missing"}) {
    value = 7;
    EXPECT_FALSE(registry.ReadDword(kKey, refused, value));
    EXPECT_EQ(value, 7u);
  }
}

struct StringCase {
  const char* label;
  DWORD type;
  std::vector<BYTE> data;
  bool read;
  const char16_t* text;
};

TEST_F(RegistryTest, ReadStringStopsAtTheTerminatorOrTheValuesEnd) {
  std::vector<BYTE> oddSize = TextBytes(u"abc", false);
  oddSize.push_back(0x41);
  const std::vector<StringCase> cases = {
      {"terminated", REG_SZ, TextBytes(u"hello", true), true, u"hello"},
      {"expand kept", REG_EXPAND_SZ, TextBytes(u"%TEMP%", true), true, u"%TEMP%"},
      {"link", REG_LINK, TextBytes(u"\\Registry\\X", false), true, u"\\Registry\\X"},
      {"unterminated", REG_SZ, TextBytes(u"abc", false), true, u"abc"},
      {"odd size", REG_SZ, oddSize, true, u"abc"},
      {"inner terminator", REG_SZ, TextBytes(std::u16string(u"ab\0cd", 5), true), true, u"ab"},
      {"empty", REG_SZ, {}, true, u""},
      {"multi", REG_MULTI_SZ, TextBytes(std::u16string(u"a\0\0", 3), false), false, nullptr},
      {"dword", REG_DWORD, {1, 0, 0, 0}, false, nullptr},
  };
  for (const StringCase& row : cases) {
    Set(u"s", row.type, row.data);
    CString value(u"unchanged");
    EXPECT_EQ(registry.ReadString(kKey, u"s", value) != FALSE, row.read) << row.label;
    EXPECT_EQ(value, CString(row.read ? row.text : u"unchanged")) << row.label;
    if (row.read) {
      EXPECT_EQ(value.GetLength(), static_cast<int>(std::char_traits<char16_t>::length(row.text))) << row.label;
    }
  }
}

TEST_F(RegistryTest, WritesCreateTheKeyAndStoreTheWindowsForm) {
  const char16_t* deep = u"Software\\OrvekRegistryTest\\New\\Deep";
  const DWORD number = 0x01020304;
  ASSERT_TRUE(registry.WriteString(deep, u"name", u"value"));
  ASSERT_TRUE(registry.WriteString(deep, u"empty", nullptr));
  ASSERT_TRUE(registry.WriteDword(deep, u"number", &number));
  EXPECT_FALSE(registry.WriteDword(deep, u"none", nullptr));
  CRegistryBuffer buffer;
  ASSERT_TRUE(registry.QueryValue(deep, u"name", buffer));
  EXPECT_EQ(buffer.GetType(), REG_SZ);
  EXPECT_EQ(Contents(buffer), TextBytes(u"value", true));
  ASSERT_TRUE(registry.QueryValue(deep, u"empty", buffer));
  EXPECT_EQ(Contents(buffer), TextBytes(u"", true));
  ASSERT_TRUE(registry.QueryValue(deep, u"number", buffer));
  EXPECT_EQ(buffer.GetType(), REG_DWORD);
  EXPECT_EQ(Contents(buffer), BytesOf(&number, sizeof number));
}

TEST_F(RegistryTest, DeleteTakesOneValueOrTheWholeTree) {
  Set(u"Software\\OrvekRegistryTest\\Tree\\A\\B\\C", u"leaf", REG_SZ, TextBytes(u"x", true));
  Set(u"Software\\OrvekRegistryTest\\Tree\\A", u"mid", REG_SZ, TextBytes(u"x", true));
  Set(u"Software\\OrvekRegistryTest\\Tree\\Second", u"v", REG_SZ, TextBytes(u"x", true));
  Set(u"Software\\OrvekRegistryTest\\Sibling", u"keep", REG_SZ, TextBytes(u"x", true));
  Set(u"Software\\OrvekRegistryTest\\Tree", u"one", REG_SZ, TextBytes(u"1", true));
  Set(u"Software\\OrvekRegistryTest\\Tree", u"two", REG_SZ, TextBytes(u"2", true));
  ASSERT_TRUE(registry.Delete(u"Software\\OrvekRegistryTest\\Tree", u"one"));
  CString text;
  EXPECT_FALSE(registry.ReadString(u"Software\\OrvekRegistryTest\\Tree", u"one", text));
  EXPECT_TRUE(registry.ReadString(u"Software\\OrvekRegistryTest\\Tree", u"two", text));
  EXPECT_FALSE(registry.Delete(u"Software\\OrvekRegistryTest\\Tree", u"one"));
  ASSERT_TRUE(registry.Delete(u"Software\\OrvekRegistryTest\\Tree", nullptr));
  EXPECT_FALSE(KeyExists(u"Software\\OrvekRegistryTest\\Tree"));
  EXPECT_TRUE(KeyExists(u"Software\\OrvekRegistryTest\\Sibling"));
  EXPECT_FALSE(CRegistry::DeleteKeyOrValue(u"Software\\OrvekRegistryTest\\Tree", nullptr, HKEY_CURRENT_USER));
}

// Test hooks between the size query and the read of a value.
int g_hookCalls = 0;
void GrowOnce(HKEY, LPCWSTR) {
  if (++g_hookCalls == 1) {
    const std::u16string longer(500, u'L');
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, u"growing", REG_SZ, longer.c_str(),
                    static_cast<DWORD>((longer.size() + 1) * 2));
  }
}
void GrowEveryTime(HKEY, LPCWSTR) {
  const std::u16string longer(static_cast<size_t>(100 * ++g_hookCalls), u'G');
  RegSetKeyValueW(HKEY_CURRENT_USER, kKey, u"growing", REG_SZ, longer.c_str(),
                  static_cast<DWORD>((longer.size() + 1) * 2));
}
void ShrinkOnce(HKEY, LPCWSTR) {
  if (++g_hookCalls == 1) RegSetKeyValueW(HKEY_CURRENT_USER, kKey, u"growing", REG_SZ, u"s", 4);
}

class ValueChangingRead : public RegistryTest {
 protected:
  ValueChangingRead() {
    g_hookCalls = 0;
    Set(u"growing", REG_SZ, TextBytes(u"short", true));
  }
  ~ValueChangingRead() override { CRegistry::SetValueReadHook(nullptr); }
};

TEST_F(ValueChangingRead, ValueThatGrewIsReadAgainWithItsNewSize) {
  CRegistry::SetValueReadHook(GrowOnce);
  CString text;
  ASSERT_TRUE(registry.ReadString(kKey, u"growing", text));
  EXPECT_EQ(text, CString(std::u16string(500, u'L')));
  EXPECT_EQ(g_hookCalls, 2);
}

TEST_F(ValueChangingRead, ValueThatShrankHasItsNewSize) {
  CRegistry::SetValueReadHook(ShrinkOnce);
  CRegistryBuffer buffer;
  ASSERT_TRUE(registry.QueryValue(kKey, u"growing", buffer));
  EXPECT_EQ(Contents(buffer), TextBytes(u"s", true));
}

TEST_F(ValueChangingRead, ValueThatNeverStopsGrowingGivesUpWithAnEmptyBuffer) {
  CRegistry::SetValueReadHook(GrowEveryTime);
  CRegistryBuffer buffer;
  EXPECT_FALSE(registry.QueryValue(kKey, u"growing", buffer));
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_GT(g_hookCalls, 1);
  EXPECT_LT(g_hookCalls, 100);
}

// Records the walk's callbacks as text, and can stop at a chosen one or change the key while it is walked.
class RecordingRegistry : public CRegistry {
 public:
  RecordingRegistry() : CRegistry(HKEY_CURRENT_USER) {}

  BOOL OnEnumValue(LPCWSTR keyPath, LPCWSTR valueName, CRegistryBuffer& value, WORD depth) override {
    const CString text = value.IsString() ? value.GetText() : CString(u"#");
    events.push_back(Utf16ToUtf8(std::u16string(u"value ") + keyPath + u"|" + valueName + u"=" + text.GetString() +
                                 u"@" + std::u16string(1, static_cast<char16_t>(u'0' + depth))));
    if (onValue) onValue(valueName);
    return stopAt != events.size();
  }
  BOOL OnEnumKey(LPCWSTR subKeyName, WORD depth) override {
    events.push_back(Utf16ToUtf8(std::u16string(u"key ") + subKeyName + u"@" +
                                 std::u16string(1, static_cast<char16_t>(u'0' + depth))));
    return stopAt != events.size();
  }

  std::vector<std::string> events;
  size_t stopAt = 0;
  void (*onValue)(LPCWSTR valueName) = nullptr;
};

class EnumerateKeyTest : public RegistryTest {
 protected:
  EnumerateKeyTest() {
    Set(u"Software\\OrvekRegistryTest\\Walk", u"a", REG_SZ, TextBytes(u"1", true));
    Set(u"Software\\OrvekRegistryTest\\Walk", u"b", REG_SZ, TextBytes(u"2", true));
    Set(u"Software\\OrvekRegistryTest\\Walk\\sub", u"c", REG_SZ, TextBytes(u"3", true));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\OrvekRegistryTest\\Walk", 0, KEY_READ, &key), ERROR_SUCCESS);
  }
  ~EnumerateKeyTest() override { RegCloseKey(key); }

  HKEY key = nullptr;
};

TEST_F(EnumerateKeyTest, WalksValuesThenSubkeysDepthFirst) {
  RecordingRegistry walker;
  ASSERT_TRUE(walker.EnumerateKey(u"Walk", key, CRegistry::ENUM_VALUES | CRegistry::ENUM_KEYS, 0));
  EXPECT_EQ(walker.events,
            (std::vector<std::string>{"value Walk|a=1@0", "value Walk|b=2@0", "key sub@0", "value Walk\\sub|c=3@1"}));
}

TEST_F(EnumerateKeyTest, WhatChoosesValuesOrKeys) {
  RecordingRegistry values;
  ASSERT_TRUE(values.EnumerateKey(u"W", key, CRegistry::ENUM_VALUES, 0));
  EXPECT_EQ(values.events, (std::vector<std::string>{"value W|a=1@0", "value W|b=2@0", "value W\\sub|c=3@1"}));
  RecordingRegistry keys;
  ASSERT_TRUE(keys.EnumerateKey(u"W", key, CRegistry::ENUM_KEYS, 3));
  EXPECT_EQ(keys.events, (std::vector<std::string>{"key sub@3"}));
}

TEST_F(EnumerateKeyTest, FalseFromACallbackEndsTheWalk) {
  for (size_t stop = 1; stop <= 4; ++stop) {
    RecordingRegistry walker;
    walker.stopAt = stop;
    EXPECT_FALSE(walker.EnumerateKey(u"Walk", key, CRegistry::ENUM_VALUES | CRegistry::ENUM_KEYS, 0));
    EXPECT_EQ(walker.events.size(), stop);
  }
  // The base class's callbacks answer FALSE: its walk stops at the first value.
  CRegistry plain(HKEY_CURRENT_USER);
  EXPECT_FALSE(plain.EnumerateKey(u"Walk", key, CRegistry::ENUM_VALUES | CRegistry::ENUM_KEYS, 0));
  // The key handed in stays open.
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
}

void GrowValueBAndAddLongName(LPCWSTR valueName) {
  if (std::u16string(valueName) != u"a") return;
  const std::u16string longer(300, u'B');
  RegSetKeyValueW(HKEY_CURRENT_USER, u"Software\\OrvekRegistryTest\\Walk", u"b", REG_SZ, longer.c_str(),
                  static_cast<DWORD>((longer.size() + 1) * 2));
  const std::u16string longName = u"a" + std::u16string(200, u'n');
  RegSetKeyValueW(HKEY_CURRENT_USER, u"Software\\OrvekRegistryTest\\Walk", longName.c_str(), REG_SZ, u"L", 4);
}

TEST_F(EnumerateKeyTest, ValueThatGrewDuringTheWalkIsReadWhole) {
  RecordingRegistry walker;
  walker.onValue = GrowValueBAndAddLongName;
  ASSERT_TRUE(walker.EnumerateKey(u"Walk", key, CRegistry::ENUM_VALUES, 0));
  ASSERT_EQ(walker.events.size(), 4u);
  EXPECT_EQ(walker.events[1], "value Walk|a" + std::string(200, 'n') + "=L@0");
  EXPECT_EQ(walker.events[2], "value Walk|b=" + std::string(300, 'B') + "@0");
}

TEST(RegistryBuffer, SetStringAndAllocate) {
  CRegistryBuffer buffer;
  buffer.SetString(u"abc");
  EXPECT_EQ(buffer.GetType(), REG_SZ);
  EXPECT_EQ(buffer.GetSize(), 8u);
  EXPECT_EQ(buffer.GetText(), CString(u"abc"));
  buffer.SetString(nullptr);
  EXPECT_EQ(buffer.GetSize(), 2u);
  EXPECT_EQ(buffer.GetText(), CString(u""));
  BYTE* block = buffer.Allocate(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(buffer.GetSize(), 16u);
  EXPECT_EQ(buffer.GetType(), REG_NONE);
  EXPECT_EQ(std::vector<BYTE>(block, block + 16), std::vector<BYTE>(16, 0));
  EXPECT_EQ(buffer.Allocate(REG_MAX_VALUE_DATA_BYTES + 1), nullptr);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0u);
}

}  // namespace
