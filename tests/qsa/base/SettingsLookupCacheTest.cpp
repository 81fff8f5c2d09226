// A settings lookup whose answer was kept sees at the next lookup every change of what the answer came from: the
// registry written by another process or by this one past the application's profile functions, an override file
// edited by another process, a file registered in front, the profile key moved, a new drive root, and a relative
// file path whose current folder moved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SettingsTestSupport.h"
#include "platform/fs/CurrentDirectory.h"
#include "platform/registry/Registry.h"
#include "qsa/base/SettingsLookupCache.h"
#include "support/ChildProcess.h"

namespace {

using settingstest::IniPath;
using settingstest::LinuxPath;
using settingstest::SettingsApp;
using settingstest::Text;
using settingstest::WriteIniFile;
using settingstest::WriteIniFileAt;

// Set in the second process that a test below starts: the number it writes into the profile.
constexpr const char* kWriterVariable = "ORVEK_SETTINGS_LOOKUP_WRITER";
constexpr char16_t kWebKey[] = u"Software\\OrvekTest\\SettingsTest\\web";

// Runs only inside the process that a test below starts: writes the number as web\home and as web\count.
TEST(SettingsLookupCacheWriter, WritesTheProfile) {
  const char* value = std::getenv(kWriterVariable);
  if (value == nullptr) GTEST_SKIP() << "only run as the second process of SettingsLookupCacheTest";
  SettingsApp app;
  ASSERT_TRUE(app.WriteProfileString(u"web", u"home", Utf8ToUtf16(value).c_str()));
  ASSERT_TRUE(app.WriteProfileInt(u"web", u"count", std::atoi(value)));
}

class SettingsLookupCacheTest : public ::testing::Test {
 public:
  std::u16string Lookup() {
    CString value;
    return Text(m_app.GetString(value, u"web", u"home", u"default"));
  }
  // Looks up twice, so that the second answer is the kept one, and checks both.
  void ExpectKept(const std::u16string& expected) {
    EXPECT_EQ(Lookup(), expected);
    EXPECT_EQ(Lookup(), expected);
  }
  static void SetRegistryText(const char16_t* keyPath, const char16_t* value) {
    const std::u16string text(value);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, keyPath, u"home", REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }

 protected:
  testsupport::TempRoot m_root;
  SettingsApp m_app;
};

// One change made after an answer was kept, and the answer it must give.
struct KeptAnswerChange {
  const char* name;
  std::function<void(SettingsLookupCacheTest&, SettingsApp&)> change;
  std::u16string expected;
};

class KeptAnswerChanges : public SettingsLookupCacheTest, public testing::WithParamInterface<KeptAnswerChange> {};

TEST_P(KeptAnswerChanges, AreSeenAtTheNextLookup) {
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nweb*other=x\n"), FALSE, FALSE);
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"first"));
  ExpectKept(u"first");
  GetParam().change(*this, m_app);
  EXPECT_EQ(Lookup(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptAnswerChanges,
    testing::Values(
        KeptAnswerChange{"RegistryWrittenByAnotherProcess",
                         [](SettingsLookupCacheTest&, SettingsApp&) {
                           ASSERT_EQ(testsupport::RunThisTest("SettingsLookupCacheWriter.WritesTheProfile",
                                                              kWriterVariable, "42"),
                                     0);
                         },
                         u"42"},
        KeptAnswerChange{"RegistryWrittenPastTheProfileFunctions",
                         [](SettingsLookupCacheTest& test, SettingsApp&) { test.SetRegistryText(kWebKey, u"direct"); },
                         u"direct"},
        KeptAnswerChange{"OverrideAppendedByAnotherProcess",
                         [](SettingsLookupCacheTest&, SettingsApp&) {
                           ASSERT_EQ(testsupport::RunShell("printf 'web*home=from a\\n' >> '" +
                                                           LinuxPath(IniPath("a.ini")) + "'"),
                                     0);
                         },
                         u"from a"},
        KeptAnswerChange{"FileRegisteredInFront",
                         [](SettingsLookupCacheTest&, SettingsApp& app) {
                           app.AddIniFile(WriteIniFile("front.ini", "[orvekqsa-overrides]\nweb*home=front\n"), TRUE,
                                          FALSE);
                         },
                         u"front"},
        KeptAnswerChange{"ProfileKeyMoved",
                         [](SettingsLookupCacheTest& test, SettingsApp& app) {
                           test.SetRegistryText(u"Software\\OtherCompany\\SettingsTest\\web", u"other company");
                           // The write above moved the change count; the kept answer is made again before the move.
                           test.ExpectKept(u"first");
                           app.SetRegistryKey(u"OtherCompany");
                         },
                         u"other company"}),
    [](const testing::TestParamInfo<KeptAnswerChange>& info) { return std::string(info.param.name); });

TEST_F(SettingsLookupCacheTest, AKeptAnswerEditedOutByAnotherProcessGivesWayToTheRegistry) {
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nweb*home=from a\n"), FALSE, FALSE);
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"stored"));
  ExpectKept(u"from a");
  ASSERT_EQ(testsupport::RunShell("sed -i '/web/d' '" + LinuxPath(IniPath("a.ini")) + "'"), 0);
  EXPECT_EQ(Lookup(), u"stored");
}

TEST_F(SettingsLookupCacheTest, KeptNumbersAndInstallationValuesSeeChangesByAnotherProcess) {
  m_app.AddIniFile(WriteIniFile("a.ini", "[install]\nUserDataDir=First\n"), FALSE, FALSE);
  ASSERT_TRUE(m_app.WriteProfileInt(u"web", u"count", 5));
  CString value;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(m_app.GetInt(u"web", u"count", 3), 5);
    EXPECT_EQ(Text(m_app.GetIniFileString(value, u"install", u"UserDataDir", u"")), u"First");
  }
  ASSERT_EQ(testsupport::RunThisTest("SettingsLookupCacheWriter.WritesTheProfile", kWriterVariable, "42"), 0);
  ASSERT_EQ(testsupport::RunShell("sed -i 's/First/Second/' '" + LinuxPath(IniPath("a.ini")) + "'"), 0);
  EXPECT_EQ(m_app.GetInt(u"web", u"count", 3), 42);
  EXPECT_EQ(Text(m_app.GetIniFileString(value, u"install", u"UserDataDir", u"")), u"Second");
}

TEST_F(SettingsLookupCacheTest, ANewDriveRootAnswersFromItsOwnRegistry) {
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"first"));
  const testsupport::TempRoot other;
  ASSERT_TRUE(m_app.WriteProfileString(u"web", u"home", u"other root"));
  ASSERT_EQ(setenv("ORVEK_ROOT", m_root.Path().c_str(), 1), 0);
  ExpectKept(u"first");
  // Nothing is written in between: only the environment tells the roots apart.
  ASSERT_EQ(setenv("ORVEK_ROOT", other.Path().c_str(), 1), 0);
  EXPECT_EQ(Lookup(), u"other root");
}

TEST_F(SettingsLookupCacheTest, ARelativeFilePathFollowsTheCurrentFolder) {
  WriteIniFileAt(u"C:\\one\\rel.ini", "[orvekqsa-overrides]\nweb*home=one\n");
  WriteIniFileAt(u"C:\\two\\rel.ini", "[orvekqsa-overrides]\nweb*home=two\n");
  const std::u16string previous = platform::CurrentDirectoryPath();
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\one"));
  m_app.AddIniFile(u".\\rel.ini", FALSE, FALSE);
  ExpectKept(u"one");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\two"));
  EXPECT_EQ(Lookup(), u"two");
  ASSERT_TRUE(SetCurrentDirectoryW(previous.c_str()));
}

// A lookup that walked a file list since replaced may store its answer late: it must neither pass for an answer of
// the later list nor push the later list's answers out.
TEST(SettingsLookupCacheOrder, ALateAnswerOfAReplacedFileListIsDropped) {
  SettingsLookupCache cache;
  const SettingsLookupCache::Basis older = SettingsLookupCache::Current(5, SettingsLookupCache::NextFileListNumber());
  const SettingsLookupCache::Basis newer = SettingsLookupCache::Current(5, SettingsLookupCache::NextFileListNumber());
  cache.Store(u"main|x", newer, u"2", 2);
  cache.Store(u"main|x", older, u"1", 1);
  CString text;
  int number = 0;
  ASSERT_TRUE(cache.Find(u"main|x", newer, &text, &number));
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(cache.Find(u"main|x", older, &text, &number));
}

}  // namespace
