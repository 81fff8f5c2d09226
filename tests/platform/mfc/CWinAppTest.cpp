// The application class: its names, the one current application, the registry profile read and written through
// the registry functions as a peer, and the message box it shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MfcTestPrint.h"
#include "platform/mfc/CWinApp.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"
#include "support/TempRoot.h"

namespace {

constexpr const char16_t* kProfileKey = u"Software\\Maker\\Editor";

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

bool KeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The value's type and bytes below HKEY_CURRENT_USER, or nothing when it is missing.
std::optional<std::pair<DWORD, std::vector<BYTE>>> Value(const std::u16string& path, LPCWSTR name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::pair<DWORD, std::vector<BYTE>>> result;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) result.emplace(type, data);
  }
  RegCloseKey(key);
  return result;
}

void SetValue(const std::u16string& path, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, type, data, size), ERROR_SUCCESS);
}

void SetString(const std::u16string& path, LPCWSTR name, const std::u16string& text) {
  SetValue(path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

class CWinAppTest : public ::testing::Test {
 protected:
  CWinAppTest() : m_app(u"Editor") { m_app.SetRegistryKey(u"Maker"); }

  testsupport::TempRoot m_root;
  CWinApp m_app;
};

TEST(CWinAppNamesTest, NamesAndTheCurrentApplication) {
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(std::u16string(AfxGetAppName()), u"");
  {
    CWinApp unnamed;
    EXPECT_EQ(AfxGetApp(), &unnamed);
    EXPECT_EQ(std::u16string(unnamed.m_pszAppName), u"test_platform");
    EXPECT_EQ(std::u16string(unnamed.m_pszExeName), u"test_platform");
    EXPECT_EQ(unnamed.m_pszRegistryKey, nullptr);
    EXPECT_EQ(unnamed.m_pszProfileName, nullptr);
    CWinApp second(u"Second");
    EXPECT_EQ(AfxGetApp(), &unnamed);
    unnamed.SetRegistryKey(u"Maker");
    EXPECT_EQ(std::u16string(unnamed.m_pszRegistryKey), u"Maker");
    EXPECT_EQ(std::u16string(unnamed.m_pszProfileName), u"test_platform");
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  CWinApp named(u"Editor");
  EXPECT_EQ(std::u16string(AfxGetAppName()), u"Editor");
}

TEST_F(CWinAppTest, StringsRoundTripThroughTheProfileKey) {
  EXPECT_EQ(Text(m_app.GetProfileString(u"Main", u"Name", u"fallback")), u"fallback");
  EXPECT_EQ(Text(m_app.GetProfileString(u"Main", u"Name")), u"");
  ASSERT_TRUE(m_app.WriteProfileString(u"Main", u"Name", u"Wert \u00e4"));
  const auto stored = Value(std::u16string(kProfileKey) + u"\\Main", u"Name");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->first, REG_SZ);
  const std::u16string expected = u"Wert \u00e4";
  EXPECT_EQ(stored->second.size(), (expected.size() + 1) * sizeof(WCHAR));
  EXPECT_EQ(Text(m_app.GetProfileString(u"MAIN", u"name", u"fallback")), expected);
  EXPECT_EQ(Text(m_app.GetProfileStringW(u"main", u"NAME")), expected);
}

TEST_F(CWinAppTest, ReadsTakeOnlyTheirOwnTypeAndCreateNothing) {
  const std::u16string section = std::u16string(kProfileKey) + u"\\Types";
  const DWORD number = 42;
  SetValue(section, u"Number", REG_DWORD, &number, sizeof number);
  SetString(section, u"Text", u"17");
  SetValue(section, u"Unterminated", REG_SZ, u"abc", 3 * sizeof(WCHAR));
  SetValue(section, u"Expand", REG_EXPAND_SZ, u"%TEMP%", 7 * sizeof(WCHAR));
  const BYTE binary[] = {1, 2, 3, 4};
  SetValue(section, u"Binary", REG_BINARY, binary, sizeof binary);
  struct Row {
    const char16_t* name;
    UINT number;
    std::u16string text;
  };
  const Row rows[] = {{u"Number", 42u, u"dflt"},  {u"Text", 7u, u"17"},     {u"Unterminated", 7u, u"abc"},
                      {u"Expand", 7u, u"%TEMP%"}, {u"Binary", 7u, u"dflt"}, {u"Missing", 7u, u"dflt"}};
  for (const Row& row : rows) {
    EXPECT_EQ(m_app.GetProfileInt(u"Types", row.name, 7), row.number) << Utf16ToUtf8(row.name);
    EXPECT_EQ(Text(m_app.GetProfileString(u"Types", row.name, u"dflt")), row.text) << Utf16ToUtf8(row.name);
  }
  EXPECT_EQ(m_app.GetProfileInt(u"Nowhere", u"x", -5), static_cast<UINT>(-5));
  EXPECT_EQ(Text(m_app.GetProfileString(u"Nowhere", u"x", u"d")), u"d");
  EXPECT_FALSE(KeyExists(std::u16string(kProfileKey) + u"\\Nowhere"));
}

TEST_F(CWinAppTest, AnOverlongStringGivesTheDefault) {
  const std::u16string section = std::u16string(kProfileKey) + u"\\Big";
  const std::u16string big(CWinApp::kMaxProfileValueBytes / sizeof(WCHAR) + 1, u'x');
  SetString(section, u"Value", big);
  EXPECT_EQ(Text(m_app.GetProfileString(u"Big", u"Value", u"d")), u"d");
  const std::u16string fits(CWinApp::kMaxProfileValueBytes / sizeof(WCHAR) - 1, u'y');
  SetString(section, u"Value", fits);
  EXPECT_EQ(m_app.GetProfileString(u"Big", u"Value", u"d").GetLength(), static_cast<int>(fits.size()));
}

TEST_F(CWinAppTest, IntegersAreDwordValuesAndKeysAreCreated) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"Deep\\Section", u"Count", -3));
  const auto stored = Value(std::u16string(kProfileKey) + u"\\Deep\\Section", u"Count");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->first, REG_DWORD);
  EXPECT_EQ(stored->second, (std::vector<BYTE>{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(u"Deep\\Section", u"Count", 0)), -3);
}

TEST_F(CWinAppTest, TheProfileKeysUnnamedValueIsTheEmptySectionAndEntry) {
  EXPECT_EQ(Text(m_app.GetProfileString(u"", u"", u"")), u"");
  ASSERT_TRUE(m_app.WriteProfileString(u"", u"", u"record"));
  const auto stored = Value(kProfileKey, u"");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->first, REG_SZ);
  EXPECT_EQ(Text(m_app.GetProfileString(u"", u"", u"")), u"record");
}

TEST_F(CWinAppTest, NullEntryDeletesTheSectionWithEverythingBelow) {
  ASSERT_TRUE(m_app.WriteProfileString(u"Gone", u"a", u"1"));
  ASSERT_TRUE(m_app.WriteProfileInt(u"Gone\\Sub", u"b", 2));
  ASSERT_TRUE(m_app.WriteProfileString(u"Kept", u"c", u"3"));
  EXPECT_TRUE(m_app.WriteProfileString(u"gone", nullptr, nullptr));
  EXPECT_FALSE(KeyExists(std::u16string(kProfileKey) + u"\\Gone"));
  EXPECT_EQ(Text(m_app.GetProfileString(u"Kept", u"c")), u"3");
  EXPECT_TRUE(m_app.WriteProfileString(u"NeverThere", nullptr, nullptr));
}

TEST_F(CWinAppTest, NullValueDeletesTheEntry) {
  ASSERT_TRUE(m_app.WriteProfileString(u"Main", u"a", u"1"));
  ASSERT_TRUE(m_app.WriteProfileString(u"Main", u"b", u"2"));
  EXPECT_TRUE(m_app.WriteProfileString(u"Main", u"A", nullptr));
  EXPECT_FALSE(Value(std::u16string(kProfileKey) + u"\\Main", u"a"));
  EXPECT_EQ(Text(m_app.GetProfileString(u"Main", u"b")), u"2");
  EXPECT_TRUE(m_app.WriteProfileString(u"Main", u"a", nullptr));
  EXPECT_TRUE(m_app.WriteProfileString(u"Absent", u"a", nullptr));
  EXPECT_FALSE(KeyExists(std::u16string(kProfileKey) + u"\\Absent"));
}

TEST_F(CWinAppTest, RegistryKeysAreOpenedAndCreatedBelowTheProfile) {
  HKEY app = m_app.GetAppRegistryKey();
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(KeyExists(kProfileKey));
  RegCloseKey(app);
  HKEY section = m_app.GetSectionKey(u"Sec");
  ASSERT_NE(section, nullptr);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(section, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
            ERROR_SUCCESS);
  RegCloseKey(section);
  EXPECT_EQ(m_app.GetProfileInt(u"Sec", u"v", 0), 1u);
  EXPECT_EQ(m_app.GetSectionKey(nullptr), nullptr);
}

TEST(CWinAppWithoutProfileTest, WithoutARegistryKeyReadsGiveDefaultsAndWritesFail) {
  testsupport::TempRoot root;
  CWinApp app(u"Editor");
  EXPECT_EQ(app.GetAppRegistryKey(), nullptr);
  EXPECT_EQ(Text(app.GetProfileString(u"Main", u"a", u"d")), u"d");
  EXPECT_EQ(app.GetProfileInt(u"Main", u"a", 9), 9u);
  EXPECT_FALSE(app.WriteProfileString(u"Main", u"a", u"x"));
  EXPECT_FALSE(app.WriteProfileInt(u"Main", u"a", 1));
  EXPECT_FALSE(app.WriteProfileString(u"Main", nullptr, nullptr));
  EXPECT_FALSE(KeyExists(u"Software\\Editor"));
}

TEST_F(CWinAppTest, MessageBoxesCarryPromptAndType) {
  struct Box {
    std::u16string text;
    UINT type;
    std::u16string caption;
  };
  std::vector<Box> boxes;
  const platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([&](HWND, std::u16string text, std::u16string caption, UINT type) {
        boxes.push_back({text, type, caption});
        return IDNO;
      });
  EXPECT_EQ(m_app.DoMessageBox(u"Really?", MB_YESNO | MB_ICONQUESTION, 0), IDNO);
  platform::SetMessageBoxResponder(previous);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Really?");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].caption, u"Editor");
}

}  // namespace
