// The application object: the registry profile and the nine settings files of the start-up, the language library
// search, the caption of its message boxes, the header lines of the settings files, and the extra log output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CException.h"
#include "platform/registry/Registry.h"
#include "platform/system/Module.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/transport/ServerVisit.h"

namespace {

using settingstest::TakeRingLines;
using settingstest::Text;
using settingstest::TextsAtLevel;
using settingstest::WriteIniFileAt;

// Runs the real application object against settings files written into a temporary root and looks
// at what it leaves behind: its list of settings files, the lines in its ring buffer, the recorded
// message boxes and the global log pointer. A settings file has to be written before InitInstance,
// which reads it. Failures of the start-up are seen through the recorded boxes, and the language
// search through a file that can be found but not loaded. The logging tests hang outputs of their
// own on the application, which takes them over and deletes them.
std::vector<std::pair<std::u16string, BYTE>> Files(const RkIniParser& store) {
  CStringArray paths;
  CByteArray enabled;
  // The two arrays run in step: enabled[i] belongs to paths[i] and is 1 for a file that exists.
  store.GetIniFiles(paths, enabled);
  std::vector<std::pair<std::u16string, BYTE>> files;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) files.emplace_back(Text(paths[i]), enabled[i]);
  return files;
}

class OrvekQsaAppTest : public ::testing::Test {
 protected:
  OrvekQsaAppTest()
      : m_host(GetHostExecutablePath()),
        m_hostName(Text(GetFileNameFromPath(m_host, FALSE))),
        m_userCompany(Text(GetCompanyDataFolder(FALSE))),
        m_commonCompany(Text(GetCompanyDataFolder(TRUE))) {}

  // The settings file 7: orvekqsa.cfg in the host product's data folder.
  CString ProductSettingsFile() const { return GetProductDataFolder(u"", FALSE, FALSE) + u"orvekqsa.cfg"; }

  // The order of these members matters. The temporary root comes first so that the folders below
  // are looked up with it in place, and m_host comes before m_hostName, which is cut from it.
  testsupport::TempRoot m_root;
  settingstest::BoxRecorder m_boxes;
  const CString m_host;
  const std::u16string m_hostName;
  const std::u16string m_userCompany;
  const std::u16string m_commonCompany;
};

TEST_F(OrvekQsaAppTest, StartUpNamesTheProfileAndListsTheSettingsFilesInOrder) {
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"Orvek");
  EXPECT_EQ(std::u16string(app.m_pszProfileName), u"OrvekQsa");
  // The value lands under the registry key, the profile name and the section in turn, so opening
  // that path in the registry shows that both names took effect.
  ASSERT_TRUE(app.WriteProfileInt(u"main", u"probe", 1));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvek\\OrvekQsa\\main", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  CString appName;
  ASSERT_TRUE(appName.LoadString(COrvekQsaApp::kAppNameStringId));
  EXPECT_EQ(std::u16string(AfxGetAppName()), Text(appName));

  const std::vector<std::pair<std::u16string, BYTE>> files = Files(app);
  // The host program of a test is also the component's module, so the component's Install.cfg is the host's and
  // is listed once.
  ASSERT_EQ(files.size(), 8u);
  const std::u16string product = files[2].first;
  ASSERT_EQ(product.rfind(m_userCompany, 0), 0u);
  // The closing part, backslash included, has 13 characters. More than that must follow the
  // company folder, or there would be no product folder name between the two.
  ASSERT_GT(product.size(), m_userCompany.size() + 13);
  ASSERT_EQ(product.substr(product.size() - 13), u"\\orvekqsa.cfg");
  // Takes off 12 characters, the file name without its backslash, so productFolder keeps the
  // backslash and further parts can be appended directly.
  const std::u16string productFolder = product.substr(m_userCompany.size(), product.size() - m_userCompany.size() - 12);
  const std::u16string userIni = productFolder + u"UserData\\" + m_hostName + u".ini";
  const std::u16string hostFolder = Text(GetDirectoryFromPath(m_host));
  // The position in the list is part of the check. All flags are 0 because none of the files
  // exists here.
  const std::vector<std::pair<std::u16string, BYTE>> expected = {{m_commonCompany + userIni, 0},
                                                                 {m_userCompany + userIni, 0},
                                                                 {product, 0},
                                                                 {hostFolder + u"Install.cfg", 0},
                                                                 {hostFolder + u"bitmaps\\default\\surface.ini", 0},
                                                                 {hostFolder + u"strummo.cfg", 0},
                                                                 {hostFolder + u"kadrix.cfg", 0},
                                                                 {hostFolder + u"orvekqsa.cfg", 0}};
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(OrvekQsaAppTest, UserDataFolderIsReadAgainAndExistingFilesTakePart) {
  // The product file is found at its usual place and then names another folder for the user files.
  // Level 9 lets the LOG_INFO lines of the header into the ring buffer.
  const CString product = WriteIniFileAt(ProductSettingsFile(),
                                         "[install]\nUserDataDir=ORVEK_Custom Dir\n"
                                         "[orvekqsa-overrides]\nlogging*ringbufloglevel=9\n");
  // "ORVEK_Custom Dir" in the setting gives the folder "Custom Dir": the part up to the underscore
  // is not in the path.
  const std::u16string userIni = u"Custom Dir\\UserData\\" + m_hostName + u".ini";
  // Empty files are enough, as it is their existence that sets the flag.
  WriteIniFileAt(CString((m_userCompany + userIni).c_str()), "");
  WriteIniFileAt(CString((m_commonCompany + userIni).c_str()), "");
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  const std::vector<std::pair<std::u16string, BYTE>> files = Files(app);
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(files[0], std::make_pair(m_commonCompany + userIni, BYTE(1)));
  EXPECT_EQ(files[1], std::make_pair(m_userCompany + userIni, BYTE(1)));
  EXPECT_EQ(files[2], std::make_pair(Text(product), BYTE(1)));

  // Throws away what the start-up logged, so the next call returns the header's lines alone.
  TakeRingLines(app);
  app.WriteAppHeader();
  const std::vector<std::u16string> lines = TakeRingLines(app);
  std::vector<std::u16string> expected = {u"Setting modifying ini files"};
  for (const auto& [path, enabled] : files) expected.push_back((enabled ? u"YES -> " : u"no  -> ") + path);
  EXPECT_EQ(TextsAtLevel(lines, u"LOG_INFO   "), expected);
  ASSERT_EQ(lines.size(), expected.size());
  // Counts the characters between the first ']' and the text. With the bracket at 30, a line of 60
  // characters and a text of 27, that is 60 - 30 - 1 - 27 = 2. The lines naming files must have
  // exactly one more than the heading.
  const size_t scopeTabs = lines[0].size() - lines[0].find(u']') - 1 - expected[0].size();
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size() - lines[i].find(u']') - 1 - expected[i].size(), scopeTabs + 1) << i;
  }
}

TEST_F(OrvekQsaAppTest, InitConfiguresTheRingBufferFromTheSettings) {
  WriteIniFileAt(ProductSettingsFile(), "[orvekqsa-overrides]\nlogging*ringbufloglevel=4\n");
  COrvekQsaApp app;
  LogPrintf(g_pBasicLog, LOG_ERR, u"before init");
  ASSERT_TRUE(app.InitInstance());
  LogPrintf(g_pBasicLog, LOG_WARNING, u"warning kept");
  LogPrintf(g_pBasicLog, LOG_NOTICE, u"notice dropped");
  const std::vector<std::u16string> lines = TakeRingLines(app);
  // One line only: the error logged before InitInstance is not kept, and with level 4 a warning
  // still passes while a notice does not.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"warning kept"), std::u16string::npos);
}

TEST_F(OrvekQsaAppTest, CaptionOverrideAppliesToEveryBox) {
  WriteIniFileAt(ProductSettingsFile(), "[orvekqsa-overrides]\nmain*applname_override=Custom Caption\n");
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  // The override belongs to the message boxes; the application name itself stays as it was.
  EXPECT_NE(std::u16string(AfxGetAppName()), u"Custom Caption");
  EXPECT_EQ(app.DoMessageBox(u"Hello", MB_OKCANCEL, 0), IDOK);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, u"Hello");
  EXPECT_EQ(m_boxes.boxes[0].type, MB_OKCANCEL);
  EXPECT_EQ(m_boxes.boxes[0].caption, u"Custom Caption");
}

TEST_F(OrvekQsaAppTest, ClassLibraryBoxesGoThroughTheApplicationAndTakeTheOverride) {
  WriteIniFileAt(ProductSettingsFile(), "[orvekqsa-overrides]\nmain*applname_override=Custom Caption\n");
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  CMemoryException memory;
  // Neither this nor AfxMessageBox names the application, yet both must end up in its
  // DoMessageBox, or the caption would not be the override.
  memory.ReportError();
  EXPECT_EQ(AfxMessageBox(u"Direct", MB_YESNO), IDYES);
  ASSERT_EQ(m_boxes.boxes.size(), 2u);
  EXPECT_EQ(m_boxes.boxes[0].caption, u"Custom Caption");
  EXPECT_EQ(m_boxes.boxes[1].text, u"Direct");
  EXPECT_EQ(m_boxes.boxes[1].caption, u"Custom Caption");
}

TEST_F(OrvekQsaAppTest, WithoutOverrideTheCaptionStaysTheApplicationName) {
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  app.SetAppName(u"");
  // The name is looked up when the box opens, so one set after the start-up counts, and the empty
  // name given before it does no harm.
  app.SetAppName(u"Named");
  app.DoMessageBox(u"Hello", MB_OK, 0);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].caption, u"Named");
}

// setting is written into the file as it stands; shown is the name the error box must give after
// "...can not load ".
struct LocalizationCase {
  const char* name;
  const char* setting;
  const char16_t* shown;
};

class OrvekQsaAppLocalizationTest : public OrvekQsaAppTest, public ::testing::WithParamInterface<LocalizationCase> {};

// Whether the name is plain, climbs out of the folder, lies below it or is a full path, the box
// repeats it as written. The caption shows that the override is already in force when the library
// is tried.
TEST_P(OrvekQsaAppLocalizationTest, ALibraryThatCannotBeLoadedFailsTheStartUpWithABox) {
  const LocalizationCase& row = GetParam();
  WriteIniFileAt(ProductSettingsFile(), std::string("[orvekqsa-overrides]\nmain*localization=") + row.setting +
                                            "\nmain*applname_override=Startup Caption\n");
  COrvekQsaApp app;
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, std::u16string(u"...can not load ") + row.shown);
  // The type may carry button bits as well, so only the icon part is compared.
  EXPECT_EQ(m_boxes.boxes[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(m_boxes.boxes[0].caption, u"Startup Caption");
}

INSTANTIATE_TEST_SUITE_P(Rows, OrvekQsaAppLocalizationTest,
                         ::testing::Values(LocalizationCase{"Missing", "missing-xx.dll", u"missing-xx.dll"},
                                           LocalizationCase{"Climbing", "..\\up-xx.dll", u"..\\up-xx.dll"},
                                           LocalizationCase{"SubFolder", "sub/x-xx.dll", u"sub/x-xx.dll"},
                                           LocalizationCase{"FullPath", "C:\\lang\\x-xx.dll", u"C:\\lang\\x-xx.dll"}),
                         [](const ::testing::TestParamInfo<LocalizationCase>& info) {
                           return std::string(info.param.name);
                         });

struct LanguageCase {
  const char* name;
  // The library lies in the component's folder as "t<process id>-<code>.dll"; each row has its own code, as rows
  // may run at the same time in other processes.
  const char* libraryCode;
  // Written as the language setting; found tells whether it should lead to this row's library.
  const char* language;
  bool found;
};

class OrvekQsaAppLanguageTest : public OrvekQsaAppTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void SetUp() override {
    m_library = "t" + std::to_string(getpid()) + "-" + GetParam().libraryCode + ".dll";
    // Plain text cannot be loaded as a module, so a successful search shows itself as a failed
    // start-up with a box naming the file.
    std::ofstream(platform::ComponentFolder() + "/" + m_library) << "not a module";
  }
  // The component's folder lies outside the temporary root, so nothing else takes the file away.
  void TearDown() override { std::filesystem::remove(platform::ComponentFolder() + "/" + m_library); }

  std::string m_library;
};

TEST_P(OrvekQsaAppLanguageTest, TheLanguageCodeFindsTheLibraryInTheComponentsFolder) {
  const LanguageCase& row = GetParam();
  WriteIniFileAt(ProductSettingsFile(), std::string("[install]\nlanguage=") + row.language + "\n");
  COrvekQsaApp app;
  // Turned round on purpose: found means that the start-up fails on the fake library, not found
  // means that it goes on without one.
  EXPECT_EQ(app.InitInstance(), row.found ? FALSE : TRUE);
  if (row.found) {
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, u"...can not load " + Utf8ToUtf16(m_library));
  } else {
    EXPECT_TRUE(m_boxes.boxes.empty());
  }
}

// "qa-ZZ" matches by its first two letters and "zz-QB" by its last two, where QB also finds qb, so
// case does not matter. "qf-QFQ" has six characters and is not split, and "*" must not work as a
// pattern that matches every library.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrvekQsaAppLanguageTest,
    ::testing::Values(LanguageCase{"FirstTwoOfFive", "qa", "qa-ZZ", true},
                      LanguageCase{"LastTwoOfFive", "qb", "zz-QB", true}, LanguageCase{"WholeCode", "qc", "QC", true},
                      LanguageCase{"NoMatch", "qd", "xq-ZZ", false}, LanguageCase{"Wildcard", "qe", "*", false},
                      LanguageCase{"SixCharacters", "qf", "qf-QFQ", false}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST(LanguageLibraryCandidatesTest, CodesGiveTheirCandidates) {
  struct Row {
    const char16_t* code;
    std::vector<std::u16string> candidates;
  };
  // Candidates come in the order they are tried. Five characters give the whole code, then
  // characters 0 and 1, then 3 and 4, whatever the separator: "en_GB" gives "en" and "GB". Only a
  // capital "D" becomes "DE"; other lengths, the empty code included, give just themselves.
  const Row rows[] = {{u"D", {u"DE"}},
                      {u"d", {u"d"}},
                      {u"DE", {u"DE"}},
                      {u"de-DE", {u"de-DE", u"de", u"DE"}},
                      {u"en_GB", {u"en_GB", u"en", u"GB"}},
                      {u"abcdef", {u"abcdef"}},
                      {u"", {u""}}};
  for (const Row& row : rows) {
    CStringArray candidates;
    COrvekQsaApp::LanguageLibraryCandidates(row.code, candidates);
    std::vector<std::u16string> got;
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i) got.push_back(Text(candidates[i]));
    EXPECT_EQ(got, row.candidates) << Utf16ToUtf8(row.code);
  }
}

// Records every line up to LOG_ERR it is handed into a sink that outlives it, and counts its own deletion.
struct Sink {
  std::mutex lock;
  std::vector<std::pair<int, std::u16string>> lines;
  // Atomic because the thread that deletes an output need not be the one that reads the count.
  std::atomic<int> deleted{0};
};

class SinkOutput : public C_BasicLog_LogOut {
 public:
  SinkOutput(Sink& sink, int id) : m_sink(sink), m_id(id) {}
  ~SinkOutput() override { ++m_sink.deleted; }
  BOOL IsSuspended() override { return FALSE; }
  void WriteLine(int level, LPCWSTR text) override {
    // Drops less urgent lines here as well, so that the counts in the tests do not depend on the
    // log observing GetLevel.
    if (level > LOG_ERR) return;
    std::lock_guard<std::mutex> hold(m_sink.lock);
    m_sink.lines.emplace_back(m_id, text);
  }
  DWORD GetMaxDepth() override { return 255; }
  int GetLevel() override { return LOG_ERR; }
  void SetLevel(int) override {}

 private:
  Sink& m_sink;
  int m_id;
};

TEST_F(OrvekQsaAppTest, ExtraOutputIsReplacedWhileAnotherThreadLogs) {
  constexpr int kLines = 4000;
  // Declared before the application, which still deletes outputs while it is destroyed, and each
  // of those counts itself in this sink.
  Sink sink;
  COrvekQsaApp app;
  app.SetExtraLogOutput(new SinkOutput(sink, 0));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kLines; ++i) LogPrintf(g_pBasicLog, LOG_ERR, u"line %ld of the writer", static_cast<LONG>(i));
    done = true;
  });
  int outputs = 1;
  // Goes on until the writer has finished and at least 20 outputs have been in place, so there are
  // replacements even when the writer is quick.
  while (!done || outputs < 20) {
    app.SetExtraLogOutput(new SinkOutput(sink, outputs++));
    std::this_thread::yield();
  }
  writer.join();
  // Every output but the current one is gone: each replacement deletes its predecessor before the
  // call returns.
  EXPECT_EQ(sink.deleted, outputs - 1);
  app.SetExtraLogOutput(nullptr);
  EXPECT_EQ(sink.deleted, outputs);

  std::lock_guard<std::mutex> hold(sink.lock);
  // Exactly one record per line: none fell between two outputs and none reached both.
  ASSERT_EQ(sink.lines.size(), static_cast<size_t>(kLines));
  int previousOutput = 0;
  for (int i = 0; i < kLines; ++i) {
    const auto& [output, line] = sink.lines[static_cast<size_t>(i)];
    const std::u16string text = u"line " + Utf8ToUtf16(std::to_string(i)) + u" of the writer";
    // Guards the subtraction below, which would wrap round for a line shorter than the text.
    ASSERT_GE(line.size(), text.size());
    EXPECT_EQ(line.substr(line.size() - text.size()), text);
    EXPECT_EQ(line.compare(11, 11, u"LOG_ERR    "), 0);
    // Output ids rise with each replacement, so a smaller id after a larger one would mean that a
    // replaced output was still being written to.
    EXPECT_GE(output, previousOutput);
    previousOutput = output;
  }
  // The ring buffer gets every line too, whatever happens to the extra output.
  EXPECT_EQ(TakeRingLines(app).size(), static_cast<size_t>(kLines));
}

TEST_F(OrvekQsaAppTest, ExitInstanceEndsAllLogging) {
  Sink sink;
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  app.SetExtraLogOutput(new SinkOutput(sink, 1));
  LogPrintf(g_pBasicLog, LOG_ERR, u"while running");
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(sink.deleted, 1);
  // The object is still alive here, so it is ExitInstance and not the destructor that must silence
  // both the ring buffer and the extra output.
  LogPrintf(g_pBasicLog, LOG_ERR, u"after exit");
  const std::vector<std::u16string> lines = TakeRingLines(app);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"while running"), std::u16string::npos);
  EXPECT_EQ(sink.lines.size(), 1u);
}

// ExitInstance is left out, so the destructor alone has to delete the output and clear the global
// pointer, with the file log started as well.
TEST_F(OrvekQsaAppTest, DestructionDeletesTheExtraOutputAndClearsTheLog) {
  Sink sink;
  {
    COrvekQsaApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_NE(g_pBasicLog, nullptr);
    app.SetExtraLogOutput(new SinkOutput(sink, 1));
    app.StartFileLog();
  }
  EXPECT_EQ(g_pBasicLog, nullptr);
  EXPECT_EQ(sink.deleted, 1);
}

TEST_F(OrvekQsaAppTest, TheWebDialogShowsServersWhileTheApplicationRuns) {
  {
    COrvekQsaApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_NE(GetServerVisit(), nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(GetServerVisit(), nullptr);
  }
  {
    // The second application is never told to exit; its destructor must withdraw the server visit
    // by itself.
    COrvekQsaApp app;
    ASSERT_TRUE(app.InitInstance());
  }
  EXPECT_EQ(GetServerVisit(), nullptr);
}

}  // namespace
