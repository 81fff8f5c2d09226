// Lookups of the settings store: override order across files, the registry profile behind them, indexed keys,
// token-list defaults, write-back into the profile, and the real sections read for installation values.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/registry/Registry.h"

namespace {

using settingstest::IniPath;
using settingstest::SettingsApp;
using settingstest::Text;
using settingstest::WriteIniFile;

class RkIniParserLookupTest : public ::testing::Test {
 protected:
  testsupport::TempRoot m_root;
  SettingsApp m_app;
};

// One registered file: its content at registration (none: missing), and content written after registration.
struct FileSpec {
  std::optional<std::string> content;
  std::optional<std::string> laterContent = std::nullopt;
};

struct LookupCase {
  const char* name;
  std::vector<FileSpec> files;
  // A string value in the profile's section "logging" under "loglevel".
  std::optional<std::u16string> registry;
  std::u16string expected;
};

class RkIniParserOverrideOrderTest : public RkIniParserLookupTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(RkIniParserOverrideOrderTest, GetStringTakesTheFirstEnabledOverride) {
  const LookupCase& row = GetParam();
  int n = 0;
  for (const FileSpec& file : row.files) {
    const CString path = IniPath("f" + std::to_string(n++) + ".ini");
    if (file.content) settingstest::WriteIniFileAt(path, *file.content);
    m_app.AddIniFile(path, FALSE, FALSE);
    if (file.laterContent) settingstest::WriteIniFileAt(path, *file.laterContent);
  }
  if (row.registry) {
    ASSERT_TRUE(m_app.WriteProfileString(u"logging", u"loglevel", row.registry->c_str()));
  }
  CString value;
  EXPECT_EQ(Text(m_app.GetString(value, u"logging", u"loglevel", u"dflt")), row.expected);
}

const std::string kSeven = "[orvekqsa-overrides]\nlogging*loglevel=7\n";
const std::string kFive = "[orvekqsa-overrides]\nlogging*loglevel=5\n";
const std::string kEmpty = "[orvekqsa-overrides]\nlogging*loglevel=\n";
const std::string kOther = "[orvekqsa-overrides]\nlogging*other=1\n[logging]\nloglevel=2\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, RkIniParserOverrideOrderTest,
    ::testing::Values(LookupCase{"FirstFileWins", {{kSeven}, {kFive}}, u"9", u"7"},
                      LookupCase{"SecondWhenFirstLacksIt", {{kOther}, {kFive}}, u"9", u"5"},
                      LookupCase{"MissingFileSkipped", {{std::nullopt}, {kFive}}, u"9", u"5"},
                      LookupCase{"FileCreatedLaterStaysDisabled", {{std::nullopt, kSeven}, {kFive}}, u"9", u"5"},
                      LookupCase{"EmptyOverrideCounts", {{kEmpty}, {kFive}}, u"9", u""},
                      LookupCase{"RealSectionIsNoOverride", {{kOther}}, u"9", u"9"},
                      LookupCase{"RegistryWithoutFiles", {}, u"9", u"9"},
                      LookupCase{"DefaultLast", {{kOther}}, std::nullopt, u"dflt"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(RkIniParserLookupTest, GetIntReadsRegistryThenOverridesThenDefault) {
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), 3);
  ASSERT_TRUE(m_app.WriteProfileInt(u"logging", u"loglevel", 5));
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), 5);
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nlogging*loglevel=  -12abc\n"), FALSE, FALSE);
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), -12);
  m_app.AddIniFile(WriteIniFile("b.ini", "[orvekqsa-overrides]\nlogging*loglevel=x\n"), TRUE, FALSE);
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), 0);
}

TEST_F(RkIniParserLookupTest, OverridesAreReadAgainAfterTheFileChanges) {
  const CString path = WriteIniFile("a.ini", "[orvekqsa-overrides]\nmain*x=1\n");
  m_app.AddIniFile(path, FALSE, FALSE);
  EXPECT_EQ(m_app.GetInt(u"main", u"x", 0), 1);
  settingstest::WriteIniFileAt(path, "[orvekqsa-overrides]\nmain*x=22\n");
  EXPECT_EQ(m_app.GetInt(u"main", u"x", 0), 22);
}

TEST_F(RkIniParserLookupTest, ProfileUnnamedValueMakesEveryLookupWriteBack) {
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), 3);
  EXPECT_EQ(m_app.GetProfileInt(u"logging", u"loglevel", -1), static_cast<UINT>(-1));
  ASSERT_TRUE(m_app.WriteProfileString(u"", u"", u"record"));
  EXPECT_EQ(m_app.GetInt(u"logging", u"loglevel", 3), 3);
  EXPECT_EQ(m_app.GetProfileInt(u"logging", u"loglevel", -1), 3u);
  CString value;
  m_app.GetString(value, u"main", u"name", u"text");
  EXPECT_EQ(Text(m_app.GetProfileString(u"main", u"name", u"none")), u"text");
}

struct WriteBackCase {
  const char* name;
  BOOL writeBack;
  bool unnamedValue;
  bool fileHasKey;
  bool written;
};

class RkIniParserWriteBackTest : public RkIniParserLookupTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(RkIniParserWriteBackTest, WritesBackOnlyWhenNoFileHasTheKey) {
  const WriteBackCase& row = GetParam();
  m_app.AddIniFile(WriteIniFile("a.ini", row.fileHasKey ? "[orvekqsa-overrides]\nweb*home=file\nweb*count=4\n" : ""),
                   FALSE, FALSE);
  if (row.unnamedValue) {
    ASSERT_TRUE(m_app.WriteProfileString(u"", u"", u"1"));
  }
  CString value;
  m_app.GetString(value, u"web", u"home", u"default", row.writeBack);
  EXPECT_EQ(Text(value), row.fileHasKey ? u"file" : u"default");
  EXPECT_EQ(Text(m_app.GetProfileString(u"web", u"home", u"absent")), row.written ? u"default" : u"absent");
  EXPECT_EQ(m_app.GetInt(u"web", u"count", 4, row.writeBack), 4);
  EXPECT_EQ(m_app.GetProfileInt(u"web", u"count", 99), row.written ? 4u : 99u);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkIniParserWriteBackTest,
                         ::testing::Values(WriteBackCase{"NotAsked", FALSE, false, false, false},
                                           WriteBackCase{"Asked", TRUE, false, false, true},
                                           WriteBackCase{"UnnamedValueSet", FALSE, true, false, true},
                                           WriteBackCase{"AskedButOverridden", TRUE, false, true, false},
                                           WriteBackCase{"UnnamedValueButOverridden", FALSE, true, true, false}),
                         [](const ::testing::TestParamInfo<WriteBackCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RkIniParserLookupTest, IndexedKeysAreReadAndWrittenWithTheIndex) {
  ASSERT_TRUE(m_app.WriteProfileString(u"srv", u"url(2)", u"registry-two"));
  ASSERT_TRUE(m_app.WriteProfileString(u"srv", u"url", u"registry-plain"));
  CString value;
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, 2)), u"registry-two");
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, 0)), u"registry-plain");
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, -3)), u"registry-plain");
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nsrv*url(2)=file-two\nsrv*url(1)=file-one\n"), FALSE,
                   FALSE);
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, 2)), u"file-two");
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, 1)), u"file-one");
  EXPECT_EQ(Text(m_app.GetString(value, u"srv", u"url", u"d", FALSE, 3)), u"d");
  ASSERT_TRUE(m_app.WriteInt(u"srv", u"port", 8080, 3));
  EXPECT_EQ(m_app.GetInt(u"srv", u"port", 0, FALSE, 3), 8080);
  EXPECT_NE(settingstest::ReadFile(IniPath("a.ini")).find("srv*port(3)=8080"), std::string::npos);
}

struct TokenCase {
  std::u16string list;
  int index;
  std::u16string expected;
};

class RkIniParserTokenDefaultTest : public RkIniParserLookupTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(RkIniParserTokenDefaultTest, DefaultIsTheIndexedTokenAndTheKeyCarriesTheIndex) {
  const TokenCase& row = GetParam();
  CString value;
  EXPECT_EQ(Text(m_app.GetString(value, u"sec", u"k", row.list.c_str(), FALSE, row.index)), row.expected);
  if (row.index >= 1) {
    const std::u16string key = u"k(" + Utf8ToUtf16(std::to_string(row.index)) + u")";
    ASSERT_TRUE(m_app.WriteProfileString(u"sec", key.c_str(), u"stored"));
    EXPECT_EQ(Text(m_app.GetString(value, u"sec", u"k", row.list.c_str(), FALSE, row.index)), u"stored");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RkIniParserTokenDefaultTest,
                         ::testing::Values(TokenCase{u"\x02"
                                                     u"a\x02"
                                                     u"b\x02"
                                                     u"c",
                                                     1, u"b"},
                                           TokenCase{u"\x02"
                                                     u"a\x02"
                                                     u"b\x02"
                                                     u"c",
                                                     0, u"a"},
                                           TokenCase{u"\x02"
                                                     u"a\x02"
                                                     u"b\x02"
                                                     u"c",
                                                     2, u"c"},
                                           TokenCase{u"\x02"
                                                     u"a\x02"
                                                     u"b\x02"
                                                     u"c",
                                                     5, u""},
                                           TokenCase{u"\x02\x02"
                                                     u"a\x02\x02\x02"
                                                     u"b\x02",
                                                     1, u"b"},
                                           TokenCase{u"\x02", 0, u""},
                                           TokenCase{u"plain\x02"
                                                     u"text",
                                                     1,
                                                     u"plain\x02"
                                                     u"text"}));

TEST(GetNthTokenTest, CountsNonEmptyTokensFromZero) {
  struct Row {
    const char16_t* list;
    int index;
    const char16_t* expected;
  };
  const Row rows[] = {{u"a\x02"
                       u"bb\x02"
                       u"c",
                       0, u"a"},
                      {u"a\x02"
                       u"bb\x02"
                       u"c",
                       1, u"bb"},
                      {u"a\x02"
                       u"bb\x02"
                       u"c",
                       3, u""},
                      {u"\x02\x02"
                       u"x",
                       0, u"x"},
                      {u"a\x02\x02"
                       u"b",
                       1, u"b"},
                      {u"", 0, u""},
                      {nullptr, 0, u""},
                      {u"a\x02"
                       u"b",
                       -1, u""}};
  for (const Row& row : rows) {
    CString out(u"stale");
    EXPECT_EQ(Text(GetNthToken(out, row.list, row.index)), row.expected) << row.index;
  }
}

TEST_F(RkIniParserLookupTest, GetIniFileStringReadsOnlyRealSections) {
  ASSERT_TRUE(m_app.WriteProfileString(u"install", u"language", u"registry"));
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\ninstall*language=override\n"), FALSE, FALSE);
  CString value;
  EXPECT_EQ(Text(m_app.GetIniFileString(value, u"install", u"language", u"DE")), u"DE");
  m_app.AddIniFile(IniPath("missing.ini"), FALSE, FALSE);
  m_app.AddIniFile(WriteIniFile("b.ini", "[Install]\nLanguage=  fr-FR  \n"), FALSE, FALSE);
  m_app.AddIniFile(WriteIniFile("c.ini", "[install]\nlanguage=it\n"), FALSE, FALSE);
  EXPECT_EQ(Text(m_app.GetIniFileString(value, u"install", u"language", u"DE")), u"fr-FR");
  m_app.AddIniFile(WriteIniFile("d.ini", "[install]\nlanguage=\n"), TRUE, FALSE);
  EXPECT_EQ(Text(m_app.GetIniFileString(value, u"install", u"language", u"DE")), u"");
}

TEST_F(RkIniParserLookupTest, OverlongValuesAreCutAndLogged) {
  const std::string longValue(5000, 'v');
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nmain*long=" + longValue + "\n"), FALSE, FALSE);
  settingstest::TakeRingLines(m_app);
  CString value;
  m_app.GetString(value, u"main", u"long", u"");
  EXPECT_EQ(value.GetLength(), 4095);
  const auto errors = settingstest::TextsAtLevel(settingstest::TakeRingLines(m_app), u"LOG_ERR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(u"main*long"), std::u16string::npos);
}

struct ListCase {
  const char* name;
  std::u16string value;
  BOOL trim;
  const char16_t* delimiters;
  std::vector<std::u16string> expected;
};

class RkIniParserStringListTest : public RkIniParserLookupTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(RkIniParserStringListTest, SplitsAtAnyDelimiterSkippingEmptyPieces) {
  const ListCase& row = GetParam();
  CStringArray list;
  list.Add(CString(u"stale"));
  m_app.GetStringList(list, u"main", u"xmlname_domdoc", row.value.c_str(), row.trim, row.delimiters);
  std::vector<std::u16string> pieces;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) pieces.push_back(Text(list[i]));
  EXPECT_EQ(pieces, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkIniParserStringListTest,
                         ::testing::Values(ListCase{"Plain", u"a;b;c", FALSE, u";", {u"a", u"b", u"c"}},
                                           ListCase{"EmptyPiecesSkipped", u";;a;;b;", FALSE, u";", {u"a", u"b"}},
                                           ListCase{"AnyDelimiter", u"a,b;c", FALSE, u";,", {u"a", u"b", u"c"}},
                                           ListCase{"Untrimmed", u" a ; b ", FALSE, u";", {u" a ", u" b "}},
                                           ListCase{"Trimmed", u" a ; b ;  ;c", TRUE, u";", {u"a", u"b", u"", u"c"}},
                                           ListCase{"NoDelimiters", u"a;b", FALSE, nullptr, {u"a;b"}},
                                           ListCase{"Empty", u"", TRUE, u";", {}}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(RkIniParserLookupTest, RegistryRootSettingsNameTheRoots) {
  EXPECT_EQ(m_app.GetRegistryRoot(u"reg", u"root", HKEY_CURRENT_USER), HKEY_CURRENT_USER);
  m_app.AddIniFile(WriteIniFile("a.ini",
                                "[orvekqsa-overrides]\nreg*root=hklm\nreg*bad=HKEY_LOCAL\n"
                                "reg*list(1)=hkcr\n"),
                   FALSE, FALSE);
  EXPECT_EQ(m_app.GetRegistryRoot(u"reg", u"root", HKEY_CURRENT_USER), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(m_app.GetRegistryRoot(u"reg", u"bad", HKEY_CURRENT_USER), nullptr);
  EXPECT_EQ(m_app.GetRegistryRootByName(u"reg", u"other", u"\x02HKCU\x02HKEY_USERS", FALSE, 1), HKEY_USERS);
  EXPECT_EQ(m_app.GetRegistryRootByName(u"reg", u"list", u"\x02HKCU\x02HKEY_USERS", FALSE, 1), HKEY_CLASSES_ROOT);
  EXPECT_EQ(m_app.GetRegistryRootByName(u"reg", u"other", u"", FALSE, 0), nullptr);
  EXPECT_EQ(m_app.GetRegistryRoot(u"reg", u"root2", nullptr), nullptr);
}

TEST(RegistryRootNamesTest, NamesAndRootsFollowTheTable) {
  const std::pair<const char16_t*, HKEY> names[] = {{u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                                                    {u"hkey_current_user", HKEY_CURRENT_USER},
                                                    {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                                    {u"HKEY_USERS", HKEY_USERS},
                                                    {u"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
                                                    {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                                                    {u"HKEY_DYN_DATA", HKEY_DYN_DATA},
                                                    {u"HKCR", HKEY_CLASSES_ROOT},
                                                    {u"hkcu", HKEY_CURRENT_USER},
                                                    {u"HKLM", HKEY_LOCAL_MACHINE},
                                                    {u"HKU", HKEY_USERS},
                                                    {u"HKPD", HKEY_PERFORMANCE_DATA},
                                                    {u"HKCC", HKEY_CURRENT_CONFIG},
                                                    {u"HkDd", HKEY_DYN_DATA},
                                                    {u"", nullptr},
                                                    {nullptr, nullptr},
                                                    {u"HKEY_LOCAL", nullptr},
                                                    {u"HKLM ", nullptr}};
  for (const auto& [name, root] : names) {
    EXPECT_EQ(RegistryRootFromName(name), root) << (name ? Utf16ToUtf8(name) : "(null)");
  }
  const std::pair<HKEY, const char16_t*> roots[] = {{HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
                                                    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
                                                    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
                                                    {HKEY_USERS, u"HKEY_USERS"},
                                                    {HKEY_PERFORMANCE_DATA, u"HKEY_PERFORMANCE_DATA"},
                                                    {HKEY_CURRENT_CONFIG, u"HKEY_CURRENT_CONFIG"},
                                                    {HKEY_DYN_DATA, u"HKEY_DYN_DATA"},
                                                    {nullptr, u""},
                                                    {reinterpret_cast<HKEY>(0x1234), u""}};
  for (const auto& [root, name] : roots) EXPECT_EQ(Text(RegistryRootName(root)), name);
}

TEST(RkIniParserWithoutApplicationTest, LooksUpFilesAndDefaultsWithoutAProfile) {
  testsupport::TempRoot root;
  ASSERT_EQ(AfxGetApp(), nullptr);
  RkIniParser store;
  store.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nmain*x=file\n"), FALSE, FALSE);
  CString value;
  EXPECT_EQ(Text(store.GetString(value, u"main", u"x", u"d", TRUE)), u"file");
  EXPECT_EQ(Text(store.GetString(value, u"main", u"y", u"d", TRUE)), u"d");
  EXPECT_EQ(store.GetInt(u"main", u"n", 7, TRUE), 7);
}

TEST(RkIniParserConcurrencyTest, LookupsRunWhileFilesAreRegistered) {
  testsupport::TempRoot root;
  RkIniParser store;
  store.AddIniFile(WriteIniFile("old.ini", "[orvekqsa-overrides]\nmain*x=1\n"), FALSE, FALSE);
  const CString newer = WriteIniFile("new.ini", "[orvekqsa-overrides]\nmain*x=2\n");
  std::atomic<bool> registered{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      bool sawNewer = false;
      for (int i = 0; i < 200 || !registered; ++i) {
        const int value = store.GetInt(u"main", u"x", 0);
        if (value == 2) sawNewer = true;
        if (value != 1 && value != 2) ++unexpected;
        if (sawNewer && value != 2) ++unexpected;
        CString text;
        store.GetIniFileString(text, u"install", u"UserDataDir", u"none");
        if (text != u"none") ++unexpected;
      }
    });
  }
  for (int i = 0; i < 20; ++i) store.AddIniFile(IniPath("missing" + std::to_string(i) + ".ini"), i % 2 == 0, FALSE);
  store.AddIniFile(newer, TRUE, FALSE);
  registered = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(store.GetInt(u"main", u"x", 0), 2);
}

}  // namespace
