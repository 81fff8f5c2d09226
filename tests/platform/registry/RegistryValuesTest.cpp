#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace {

struct ValueCase {
  const char* label;
  DWORD type;
  std::vector<BYTE> data;
};

std::vector<BYTE> Utf16Bytes(std::u16string_view text) { return Bytes(text.data(), text.size() * 2); }

const ValueCase kValueCases[] = {
    {"SzWithTerminator", REG_SZ, Utf16Bytes(std::u16string_view(u"Orvek\0", 6))},
    {"SzWithoutTerminator", REG_SZ, Utf16Bytes(u"Orvek")},
    {"SzEmpty", REG_SZ, {}},
    {"SzNonAscii", REG_SZ, Utf16Bytes(std::u16string_view(u"\u00e4\u20ac\U0001F600\0", 5))},
    {"ExpandSz", REG_EXPAND_SZ, Utf16Bytes(std::u16string_view(u"%TEMP%\\x\0", 9))},
    {"MultiSz", REG_MULTI_SZ, Utf16Bytes(std::u16string_view(u"a\0bc\0\0", 6))},
    {"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
    {"DwordBigEndian", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x00}},
    {"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
    {"BinaryWithZeros", REG_BINARY, {0x00, 0xff, 0x00, 0x10, 0x00}},
    {"BinaryEmpty", REG_BINARY, {}},
    {"None", REG_NONE, {}},
    {"Link", REG_LINK, Utf16Bytes(u"\\Registry\\Machine")},
    {"ResourceList", REG_RESOURCE_LIST, std::vector<BYTE>(1024, 0xA5)},
};

std::vector<ValueCase> NonEmptyValueCases() {
  std::vector<ValueCase> rows;
  for (const ValueCase& row : kValueCases) {
    if (!row.data.empty()) rows.push_back(row);
  }
  return rows;
}

class RegistryValueRoundTrip : public RegistryFixture, public ::testing::WithParamInterface<ValueCase> {};
using RegistryValueShortBuffer = RegistryValueRoundTrip;

TEST_P(RegistryValueRoundTrip, KeepsTypeAndExactBytes) {
  const ValueCase& row = GetParam();
  HKEY key = Create(u"Software\\Orvek\\Values");
  ASSERT_EQ(RegSetValueExW(key, u"Value", 0, row.type, row.data.empty() ? nullptr : row.data.data(),
                           static_cast<DWORD>(row.data.size())),
            ERROR_SUCCESS);

  // Read through a second handle, so nothing comes from the writer's state.
  HKEY reader = Open(u"SOFTWARE\\orvek\\values");
  DWORD type = 0xdead;
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(reader, u"value", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, row.type);
  EXPECT_EQ(size, row.data.size());

  std::vector<BYTE> data(row.data.size() + 4, 0xCC);
  size = static_cast<DWORD>(data.size());
  ASSERT_EQ(RegQueryValueExW(reader, u"VALUE", nullptr, &type, data.data(), &size), ERROR_SUCCESS);
  ASSERT_EQ(size, row.data.size());
  EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + size), row.data);
  EXPECT_EQ(data[size], 0xCC) << "nothing is written past the value";

  WCHAR name[16];
  DWORD nameChars = 16;
  std::vector<BYTE> enumerated(row.data.size() + 1);
  DWORD enumeratedSize = static_cast<DWORD>(enumerated.size());
  ASSERT_EQ(RegEnumValueW(reader, 0, name, &nameChars, nullptr, &type, enumerated.data(), &enumeratedSize),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Value");
  EXPECT_EQ(nameChars, 5u);
  EXPECT_EQ(std::vector<BYTE>(enumerated.begin(), enumerated.begin() + enumeratedSize), row.data);
}

TEST_P(RegistryValueShortBuffer, GetsMoreDataAndTheSizeNeeded) {
  const ValueCase& row = GetParam();
  HKEY key = Create(u"Software\\Orvek\\Values");
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, row.type, row.data.data(), static_cast<DWORD>(row.data.size())),
            ERROR_SUCCESS);
  std::vector<BYTE> data(row.data.size() - 1);
  DWORD size = static_cast<DWORD>(data.size());
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, data.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, row.data.size());
  EXPECT_EQ(type, row.type);
}

std::string ValueCaseName(const ::testing::TestParamInfo<ValueCase>& info) { return info.param.label; }
INSTANTIATE_TEST_SUITE_P(Types, RegistryValueRoundTrip, ::testing::ValuesIn(kValueCases), ValueCaseName);
INSTANTIATE_TEST_SUITE_P(Types, RegistryValueShortBuffer, ::testing::ValuesIn(NonEmptyValueCases()), ValueCaseName);

using RegistryValues = RegistryFixture;

TEST_F(RegistryValues, MissingValuesAndKeysAreNotFound) {
  HKEY key = Create(u"Software\\Orvek");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
      << "a key has no default value until one is written";
  EXPECT_EQ(RegDeleteValueW(key, u"absent"), ERROR_FILE_NOT_FOUND);
  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Absent", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryValues, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  HKEY key = Create(u"Software\\Orvek");
  ASSERT_EQ(SetDword(key, u"Volume", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, u"VOLUME", 2), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
  const std::vector<BYTE> data = Query(key, u"volume");
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[0], 2);
  WCHAR name[16];
  DWORD chars = 16;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Volume");

  ASSERT_EQ(SetDword(key, u"\u00e4rger", 3), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"\u00c4RGER").size(), 4u) << "case folding covers letters beyond ASCII";
  ASSERT_EQ(RegDeleteValueW(key, u"VoLuMe"), ERROR_SUCCESS);
  EXPECT_TRUE(Query(key, u"Volume").empty());
}

TEST_F(RegistryValues, SetValueChecksItsArguments) {
  HKEY key = Create(u"Software\\Orvek");
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  const std::u16string longName(REG_MAX_VALUE_NAME_CHARS + 1, u'n');
  EXPECT_EQ(SetDword(key, longName.c_str(), 1), ERROR_INVALID_PARAMETER);
  const std::u16string longestName(REG_MAX_VALUE_NAME_CHARS, u'n');
  EXPECT_EQ(SetDword(key, longestName.c_str(), 1), ERROR_SUCCESS);
  DWORD size = 4;
  BYTE data[4];
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", &reserved, nullptr, data, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryValues, ReadOnlyHandleCannotWrite) {
  Create(u"Software\\Orvek");
  HKEY reader = Open(u"Software\\Orvek", KEY_READ);
  EXPECT_EQ(SetDword(reader, u"x", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
  HKEY writer = Open(u"Software\\Orvek", KEY_WRITE);
  EXPECT_EQ(SetDword(writer, u"x", 1), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writer, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  HKEY wow = Open(u"Software\\Orvek", KEY_READ | KEY_WOW64_32KEY);
  EXPECT_EQ(Query(wow, u"x").size(), 4u) << "the WOW64 view bits are accepted and change nothing";
}

TEST_F(RegistryValues, SetKeyValueCreatesTheSubKey) {
  const DWORD value = 7;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, u"Software\\New\\Deep", u"n", REG_DWORD, &value, 4), ERROR_SUCCESS);
  HKEY key = Open(u"Software\\New\\Deep");
  EXPECT_EQ(Query(key, u"n"), Bytes(&value, 4));
  EXPECT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\New\\Deep", u"n"), ERROR_SUCCESS);
  EXPECT_TRUE(Query(key, u"n").empty());
}

// RegGetValueW's type restrictions and its guaranteed termination of strings.
struct GetValueCase {
  const char* label;
  DWORD storedType;
  std::vector<BYTE> stored;
  DWORD flags;
  LONG result;
  DWORD type;
  std::vector<BYTE> returned;
};

const GetValueCase kGetValueCases[] = {
    {"TerminatedSz", REG_SZ, Utf16Bytes(std::u16string_view(u"ab\0", 3)), RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ,
     Utf16Bytes(std::u16string_view(u"ab\0", 3))},
    {"UnterminatedSzGetsNul", REG_SZ, Utf16Bytes(u"ab"), RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ,
     Utf16Bytes(std::u16string_view(u"ab\0", 3))},
    {"EmptySzGetsNul", REG_SZ, {}, RRF_RT_ANY, ERROR_SUCCESS, REG_SZ, {0, 0}},
    {"MultiSzGetsSecondNul", REG_MULTI_SZ, Utf16Bytes(std::u16string_view(u"a\0b\0", 4)), RRF_RT_REG_MULTI_SZ,
     ERROR_SUCCESS, REG_MULTI_SZ, Utf16Bytes(std::u16string_view(u"a\0b\0\0", 5))},
    {"ExpandSzExpanded", REG_EXPAND_SZ, Utf16Bytes(std::u16string_view(u"[%ORVEK_REG_TEST%][%NOPE_X%]\0", 29)),
     RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Utf16Bytes(std::u16string_view(u"[d\u00e9j\u00e0][%NOPE_X%]\0", 17))},
    {"ExpandSzKept", REG_EXPAND_SZ, Utf16Bytes(std::u16string_view(u"%ORVEK_REG_TEST%\0", 17)),
     RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
     Utf16Bytes(std::u16string_view(u"%ORVEK_REG_TEST%\0", 17))},
    {"ExpandWithoutNoExpandIsInvalid",
     REG_EXPAND_SZ,
     Utf16Bytes(u"x"),
     RRF_RT_REG_EXPAND_SZ,
     ERROR_INVALID_PARAMETER,
     0,
     {}},
    {"NoTypeFlagIsInvalid", REG_SZ, Utf16Bytes(u"x"), RRF_NOEXPAND, ERROR_INVALID_PARAMETER, 0, {}},
    {"DwordFromSzIsUnsupported", REG_SZ, Utf16Bytes(u"1"), RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
    {"DwordFromFourByteBinary", REG_BINARY, {1, 0, 0, 0}, RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, {1, 0, 0, 0}},
    {"DwordFromThreeByteBinary", REG_BINARY, {1, 0, 0}, RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, 0, {}},
    {"QwordFromDwordIsUnsupported", REG_DWORD, {1, 0, 0, 0}, RRF_RT_REG_QWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
    {"BigEndianOnlyForAny", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, RRF_RT_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
    {"AnyTakesBigEndian",
     REG_DWORD_BIG_ENDIAN,
     {0, 0, 0, 1},
     RRF_RT_ANY,
     ERROR_SUCCESS,
     REG_DWORD_BIG_ENDIAN,
     {0, 0, 0, 1}},
};

class RegistryGetValue : public RegistryFixture, public ::testing::WithParamInterface<GetValueCase> {};

TEST_P(RegistryGetValue, RestrictsTypesAndTerminatesStrings) {
  const GetValueCase& row = GetParam();
  setenv("ORVEK_REG_TEST", "d\xc3\xa9j\xc3\xa0", 1);
  HKEY key = Create(u"Software\\Get");
  ASSERT_EQ(RegSetValueExW(key, u"v", 0, row.storedType, row.stored.empty() ? nullptr : row.stored.data(),
                           static_cast<DWORD>(row.stored.size())),
            ERROR_SUCCESS);
  DWORD size = 0;
  DWORD type = 0;
  const LONG sized = RegGetValueW(HKEY_CURRENT_USER, u"Software\\Get", u"v", row.flags, &type, nullptr, &size);
  ASSERT_EQ(sized, row.result);
  if (row.result != ERROR_SUCCESS) return;
  EXPECT_EQ(size, row.returned.size());
  std::vector<BYTE> data(size);
  ASSERT_EQ(RegGetValueW(key, nullptr, u"v", row.flags, &type, data.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, row.type);
  EXPECT_EQ(data, row.returned);
  if (size > 0) {
    DWORD shortSize = size - 1;
    EXPECT_EQ(RegGetValueW(key, nullptr, u"v", row.flags, nullptr, data.data(), &shortSize), ERROR_MORE_DATA);
    EXPECT_EQ(shortSize, size);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, RegistryGetValue, ::testing::ValuesIn(kGetValueCases),
                         [](const ::testing::TestParamInfo<GetValueCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(RegistryValues, GetValueZeroesTheBufferOnFailureWhenAsked) {
  HKEY key = Create(u"Software\\Get");
  ASSERT_EQ(SetString(key, u"s", u"long text"), ERROR_SUCCESS);
  BYTE data[6];
  std::memset(data, 0xEE, sizeof data);
  DWORD size = sizeof data;
  EXPECT_EQ(RegGetValueW(key, nullptr, u"s", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 20u);
  for (BYTE b : data) EXPECT_EQ(b, 0);
  size = sizeof data;
  std::memset(data, 0xEE, sizeof data);
  EXPECT_EQ(RegGetValueW(key, nullptr, u"missing", RRF_RT_ANY | RRF_ZEROONFAILURE, nullptr, data, &size),
            ERROR_FILE_NOT_FOUND);
  for (BYTE b : data) EXPECT_EQ(b, 0);
}

}  // namespace
