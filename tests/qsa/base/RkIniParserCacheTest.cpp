// A settings lookup answers from caches, yet sees at once what another process changed since the last lookup: an
// override added to a file, the registry value edited; and writing back a value the profile already holds is
// left out, while a changed one is still written.
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/kernel/Clock.h"
#include "support/ChildProcess.h"

namespace {

using settingstest::IniPath;
using settingstest::LinuxPath;
using settingstest::SettingsApp;
using settingstest::Text;
using settingstest::WriteIniFile;

// Set in the second process that a test below starts: the value it writes into the profile.
constexpr const char* kWriterVariable = "ORVEK_SETTINGS_CACHE_WRITER";

class RkIniParserCacheTest : public ::testing::Test {
 protected:
  std::u16string Lookup() {
    CString value;
    return Text(m_app.GetString(value, u"web", u"home", u"default"));
  }
  FILETIME ProfileLastWrite() {
    HKEY key = m_app.GetSectionKey(u"web");
    FILETIME lastWrite{};
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &lastWrite),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return lastWrite;
  }

  testsupport::TempRoot m_root;
  SettingsApp m_app;
};

// Runs only inside the process that the test below starts.
TEST(RkIniParserCacheWriter, WritesTheProfile) {
  const char* value = std::getenv(kWriterVariable);
  if (value == nullptr) GTEST_SKIP() << "only run as the second process of RkIniParserCacheTest";
  SettingsApp app;
  ASSERT_TRUE(app.WriteProfileString(u"web", u"home", Utf8ToUtf16(value).c_str()));
}

TEST_F(RkIniParserCacheTest, AnOverrideAddedByAnotherProcessWinsAtTheNextLookup) {
  const CString first = WriteIniFile("a.ini", "[orvekqsa-overrides]\n");
  const CString second = WriteIniFile("b.ini", "[orvekqsa-overrides]\nweb*home=from b\n");
  m_app.AddIniFile(first, FALSE, FALSE);
  m_app.AddIniFile(second, FALSE, FALSE);
  EXPECT_EQ(Lookup(), u"from b");
  EXPECT_EQ(Lookup(), u"from b");
  ASSERT_EQ(testsupport::RunShell("printf 'web*home=from a\\n' >> '" + LinuxPath(first) + "'"), 0);
  EXPECT_EQ(Lookup(), u"from a");
  ASSERT_EQ(testsupport::RunShell("rm '" + LinuxPath(first) + "' '" + LinuxPath(second) + "'"), 0);
  EXPECT_EQ(Lookup(), u"default");
}

TEST_F(RkIniParserCacheTest, TheRegistryValueEditedByAnotherProcessAnswersTheNextLookup) {
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\n"), FALSE, FALSE);
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"first"));
  EXPECT_EQ(Lookup(), u"first");
  EXPECT_EQ(Lookup(), u"first");
  ASSERT_EQ(testsupport::RunThisTest("RkIniParserCacheWriter.WritesTheProfile", kWriterVariable, "second"), 0);
  EXPECT_EQ(Lookup(), u"second");
}

TEST_F(RkIniParserCacheTest, OnlyAChangedValueIsWrittenBack) {
  SYSTEMTIME start{};
  start.wYear = 2024;
  start.wMonth = 3;
  start.wDay = 1;
  platform::TestClock clock(start);
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"stored"));
  ASSERT_TRUE(m_app.WriteProfileInt(u"web", u"count", 4));
  const FILETIME written = ProfileLastWrite();
  clock.Advance(60000);

  CString value;
  EXPECT_EQ(Text(m_app.GetString(value, u"web", u"home", u"default", TRUE)), u"stored");
  EXPECT_EQ(m_app.GetInt(u"web", u"count", 9, TRUE), 4);
  const FILETIME afterLookups = ProfileLastWrite();
  EXPECT_EQ(CompareFileTime(&written, &afterLookups), 0);

  // A value the profile does not hold yet, and one of another type, are written back as before.
  EXPECT_EQ(m_app.GetInt(u"web", u"missing", 7, TRUE), 7);
  EXPECT_EQ(m_app.GetProfileInt(u"web", u"missing", 0), 7u);
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, u"Software\\OrvekTest\\SettingsTest\\web", u"typed", REG_EXPAND_SZ,
                            u"text", 10),
            ERROR_SUCCESS);
  EXPECT_EQ(Text(m_app.GetString(value, u"web", u"typed", u"", TRUE)), u"text");
  DWORD type = REG_NONE;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\OrvekTest\\SettingsTest\\web", u"typed", RRF_RT_ANY | RRF_NOEXPAND, &type,
                         nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
}

}  // namespace
