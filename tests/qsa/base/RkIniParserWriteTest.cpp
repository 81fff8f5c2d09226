// Registration and writes of the settings store: the file list, writes to the first file that takes them, the
// registry fallback of numbers, the log lines of writes and of writes that nothing took, and whole-file reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"

namespace {

using settingstest::IniPath;
using settingstest::ReadFile;
using settingstest::SettingsApp;
using settingstest::TakeRingLines;
using settingstest::Text;
using settingstest::TextsAtLevel;
using settingstest::WriteIniFile;

class RkIniParserWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeRingLines(m_app); }

  std::vector<std::pair<std::u16string, BYTE>> Files() {
    CStringArray paths;
    CByteArray enabled;
    m_app.GetIniFiles(paths, enabled);
    std::vector<std::pair<std::u16string, BYTE>> files;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) files.emplace_back(Text(paths[i]), enabled[i]);
    return files;
  }

  testsupport::TempRoot m_root;
  SettingsApp m_app;
};

TEST_F(RkIniParserWriteTest, RegistersOnceInOrderWithExistenceAsEnabledFlag) {
  const CString a = WriteIniFile("a.ini", "");
  const CString b = WriteIniFile("b.ini", "");
  m_app.AddIniFile(a, FALSE, FALSE);
  m_app.AddIniFile(IniPath("missing.ini"), FALSE, FALSE);
  m_app.AddIniFile(b, TRUE, FALSE);
  m_app.AddIniFile(u"c:\\SETTINGS\\A.INI", TRUE, FALSE);
  m_app.AddIniFile(u"", FALSE, FALSE);
  std::filesystem::create_directories(settingstest::LinuxPath(IniPath("folder.ini")));
  m_app.AddIniFile(IniPath("folder.ini"), FALSE, FALSE);
  const std::vector<std::pair<std::u16string, BYTE>> expected = {
      {Text(b), 1}, {Text(a), 1}, {u"C:\\settings\\missing.ini", 0}, {u"", 0}, {u"C:\\settings\\folder.ini", 0}};
  EXPECT_EQ(Files(), expected);
}

TEST_F(RkIniParserWriteTest, CreatesAMissingFileWhenAskedAndReportsAFailure) {
  settingstest::BoxRecorder boxes;
  const CString existing = WriteIniFile("kept.ini", "[orvekqsa-overrides]\nmain*x=1\n");
  const CString created = IniPath("new.ini");
  m_app.AddIniFile(created, FALSE, TRUE);
  ASSERT_TRUE(std::filesystem::is_regular_file(settingstest::LinuxPath(created)));
  EXPECT_EQ(std::filesystem::file_size(settingstest::LinuxPath(created)), 0u);
  m_app.AddIniFile(existing, FALSE, TRUE);
  EXPECT_EQ(ReadFile(existing), "[orvekqsa-overrides]\nmain*x=1\n");
  EXPECT_TRUE(boxes.boxes.empty());
  m_app.AddIniFile(u"C:\\no\\such\\folder\\x.ini", FALSE, TRUE);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(u"C:\\no\\such\\folder\\x.ini"), std::u16string::npos);
  EXPECT_EQ(boxes.boxes[0].caption, u"SettingsTest");
  const std::vector<std::pair<std::u16string, BYTE>> expected = {
      {Text(created), 1}, {Text(existing), 1}, {u"C:\\no\\such\\folder\\x.ini", 0}};
  EXPECT_EQ(Files(), expected);
}

TEST_F(RkIniParserWriteTest, WriteStringGoesToTheFirstFileThatTakesItAndIsLogged) {
  const CString refusing = settingstest::WriteOversizedFile("big.ini");
  const CString first = WriteIniFile("first.ini", "[orvekqsa-overrides]\nweb*home=old\n");
  const CString second = WriteIniFile("second.ini", "");
  m_app.AddIniFile(IniPath("missing.ini"), FALSE, FALSE);
  m_app.AddIniFile(refusing, FALSE, FALSE);
  m_app.AddIniFile(first, FALSE, FALSE);
  m_app.AddIniFile(second, FALSE, FALSE);
  EXPECT_TRUE(m_app.WriteString(u"web", u"home", u"http://127.0.0.1/"));
  EXPECT_EQ(ReadFile(first), "[orvekqsa-overrides]\nweb*home=http://127.0.0.1/\n");
  EXPECT_EQ(ReadFile(second), "");
  EXPECT_FALSE(std::filesystem::exists(settingstest::LinuxPath(IniPath("missing.ini"))));
  CString value;
  EXPECT_EQ(Text(m_app.GetString(value, u"web", u"home", u"")), u"http://127.0.0.1/");
  EXPECT_TRUE(m_app.WriteString(u"web", u"home", nullptr));
  EXPECT_EQ(Text(m_app.GetString(value, u"web", u"home", u"gone")), u"gone");
  const std::vector<std::u16string> expected = {
      u"Writing setting [web]home = http://127.0.0.1/ to 'C:\\settings\\first.ini'",
      u"Writing setting [web]home = (deleted) to 'C:\\settings\\first.ini'"};
  EXPECT_EQ(TextsAtLevel(TakeRingLines(m_app), u"LOG_DEBUG  "), expected);
  EXPECT_TRUE(m_app.GetProfileString(u"web", u"home", u"").IsEmpty());
}

TEST_F(RkIniParserWriteTest, SecretValuesAreMaskedInTheLog) {
  m_app.AddIniFile(WriteIniFile("a.ini", ""), FALSE, FALSE);
  EXPECT_TRUE(m_app.WriteString(u"login", u"password", u"hunter2"));
  const auto lines = TakeRingLines(m_app);
  for (const std::u16string& line : lines) EXPECT_EQ(line.find(u"hunter2"), std::u16string::npos);
  EXPECT_EQ(TextsAtLevel(lines, u"LOG_DEBUG  "),
            std::vector<std::u16string>{u"Writing setting [login]password = *** to 'C:\\settings\\a.ini'"});
}

struct LostWriteCase {
  const char* name;
  // Register a file that refuses every write.
  bool refusingFile;
  // The application has a registry profile.
  bool profile;
};

class RkIniParserLostWriteTest : public RkIniParserWriteTest, public ::testing::WithParamInterface<LostWriteCase> {};

TEST_P(RkIniParserLostWriteTest, AWriteNothingTakesFailsWithAnErrorLine) {
  const LostWriteCase& row = GetParam();
  if (row.refusingFile) m_app.AddIniFile(settingstest::WriteOversizedFile("big.ini"), FALSE, FALSE);
  m_app.AddIniFile(IniPath("missing.ini"), FALSE, FALSE);
  // Without a registry key the application has no profile.
  if (!row.profile) m_app.SetRegistryKey(u"");
  EXPECT_FALSE(m_app.WriteString(u"main", u"lost", u"value"));
  std::vector<std::u16string> errors = TextsAtLevel(TakeRingLines(m_app), u"LOG_ERR    ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(u"[main]lost = value"), std::u16string::npos) << Utf16ToUtf8(errors[0]);
  const BOOL intWritten = m_app.WriteInt(u"main", u"count", 12);
  errors = TextsAtLevel(TakeRingLines(m_app), u"LOG_ERR    ");
  if (row.profile) {
    EXPECT_TRUE(intWritten);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(m_app.GetProfileInt(u"main", u"count", 0), 12u);
  } else {
    EXPECT_FALSE(intWritten);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(u"[main]count = 12"), std::u16string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RkIniParserLostWriteTest,
    ::testing::Values(LostWriteCase{"NoEnabledFile", false, true}, LostWriteCase{"RefusingFile", true, true},
                      LostWriteCase{"RefusingFileNoProfile", true, false}, LostWriteCase{"NothingAtAll", false, false}),
    [](const ::testing::TestParamInfo<LostWriteCase>& info) { return std::string(info.param.name); });

TEST_F(RkIniParserWriteTest, WriteIntGoesToAFileOrElseToTheRegistry) {
  EXPECT_TRUE(m_app.WriteInt(u"logging", u"loglevel", 6));
  EXPECT_EQ(m_app.GetProfileInt(u"logging", u"loglevel", 0), 6u);
  const CString file = WriteIniFile("a.ini", "");
  m_app.AddIniFile(file, FALSE, FALSE);
  EXPECT_TRUE(m_app.WriteInt(u"logging", u"loglevel", -2));
  EXPECT_EQ(ReadFile(file), "[orvekqsa-overrides]\r\nlogging*loglevel=-2\r\n");
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 0), -2);
  EXPECT_EQ(m_app.GetProfileInt(u"logging", u"loglevel", 0), 6u);
  const std::vector<std::u16string> expected = {u"Writing setting [logging]loglevel = 6 to registry",
                                                u"Writing setting [logging]loglevel = -2 to 'C:\\settings\\a.ini'"};
  EXPECT_EQ(TextsAtLevel(TakeRingLines(m_app), u"LOG_DEBUG  "), expected);
}

TEST_F(RkIniParserWriteTest, MissingSectionOrKeyIsRefused) {
  m_app.AddIniFile(WriteIniFile("a.ini", ""), FALSE, FALSE);
  EXPECT_FALSE(m_app.WriteString(nullptr, u"k", u"v"));
  EXPECT_FALSE(m_app.WriteString(u"s", nullptr, u"v"));
  EXPECT_FALSE(m_app.WriteInt(nullptr, u"k", 1));
  EXPECT_EQ(TextsAtLevel(TakeRingLines(m_app), u"LOG_ERR    ").size(), 3u);
  EXPECT_EQ(ReadFile(IniPath("a.ini")), "");
}

TEST_F(RkIniParserWriteTest, LoadsWholeFilesAndSectionsUnderMapKeys) {
  const CString file =
      WriteIniFile("dl.ini", "[Main]\nName=Value=More\nEmpty=\n[web]\nHome = http://x/\nflag\n[none]\n");
  CMapStringToString map;
  map.SetAt(u"stale", u"x");
  EXPECT_TRUE(m_app.LoadIniFileSections(map, file));
  EXPECT_EQ(map.GetHashTableSize(), 123u);
  EXPECT_EQ(map.GetCount(), 4);
  CString value;
  EXPECT_TRUE(map.Lookup(u"main\x01name", value));
  EXPECT_EQ(Text(value), u"Value=More");
  EXPECT_TRUE(
      map.Lookup(u"main\x01"
                 u"empty",
                 value));
  EXPECT_EQ(Text(value), u"");
  EXPECT_TRUE(map.Lookup(u"web\x01home", value));
  EXPECT_EQ(Text(value), u"http://x/");
  EXPECT_TRUE(
      map.Lookup(u"web\x01"
                 u"flag",
                 value));
  EXPECT_FALSE(map.Lookup(u"stale", value));
  EXPECT_FALSE(m_app.LoadIniSection(map, file, u"none"));
  EXPECT_FALSE(m_app.LoadIniFileSections(map, IniPath("missing.ini")));
  EXPECT_EQ(Text(RkIniParser::MakeMapKey(u"SeC", u"KeY")), u"sec\x01key");
}

TEST_F(RkIniParserWriteTest, ASectionLargerThanItsBufferIsAnError) {
  std::string text = "[small]\na=1\n[huge]\n";
  for (int i = 0; i < 4000; ++i) text += "key" + std::to_string(i) + "=value\n";
  const CString file = WriteIniFile("huge.ini", text);
  CMapStringToString map;
  EXPECT_FALSE(m_app.LoadIniFileSections(map, file));
  CString value;
  EXPECT_TRUE(
      map.Lookup(u"small\x01"
                 u"a",
                 value));
  EXPECT_FALSE(map.Lookup(u"huge\x01key1", value));
  EXPECT_EQ(TextsAtLevel(TakeRingLines(m_app), u"LOG_ERR    ").size(), 1u);
}

}  // namespace
