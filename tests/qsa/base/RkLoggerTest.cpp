// The logger with the settings store of a test application on a temporary drive C:: the file output that section
// `logging` asks for, counted starts and stops, the "APPL-ERR" line at the end, and the log export through the save
// dialog (answered by a responder) with its message boxes, read back with the decryption and with the 7z program.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LogFileTestSupport.h"
#include "SettingsTestSupport.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa/base/RkHook.h"
#include "support/ChildProcess.h"

namespace {

using namespace logfiletest;
using settingstest::BoxRecorder;
using settingstest::SettingsApp;
using settingstest::WriteIniFile;

const std::u16string kDashes(57, u'-');
const std::u16string kBanner =
    u"\r\n" + kDashes + u"\r\n   START OF NEW LOGGING INSTANCE\r\n" + kDashes + u"\r\n\r\n";
constexpr char16_t kSaved[] = u"Datei erfolgreich gespeichert.";

// Answers every save dialog with the name (or a cancel) and keeps what it was asked.
class SaveAnswer {
 public:
  explicit SaveAnswer(std::optional<std::u16string> name) {
    m_previous = platform::SetSaveDialogResponder([this, name](const platform::SaveDialogRequest& request) {
      requests.push_back(request);
      platform::SaveDialogAnswer answer;
      answer.accepted = name.has_value();
      if (name) answer.fileName = *name;
      return answer;
    });
  }
  ~SaveAnswer() { platform::SetSaveDialogResponder(m_previous); }
  SaveAnswer(const SaveAnswer&) = delete;
  SaveAnswer& operator=(const SaveAnswer&) = delete;

  std::vector<platform::SaveDialogRequest> requests;

 private:
  platform::SaveDialogResponder m_previous;
};

class RkLoggerTest : public ::testing::Test {
 protected:
  RkLoggerTest() {
    m_app.emplace();
    fs::create_directories(Linux(u"C:\\out"));
  }
  ~RkLoggerTest() override {
    m_app.reset();
    fs::remove_all(Linux(CacheFolder()));
  }

  void UseSettings(const std::string& overrides) {
    m_app->AddIniFile(WriteIniFile("logging.ini", "[orvekqsa-overrides]\n" + overrides), FALSE, FALSE);
  }
  void InitWithDefaults() {
    m_app->Init(u"", CRkLogger::kDefaultFileLevel, CRkLogger::kDefaultDelayed, CRkLogger::kDefaultMinSize,
                CRkLogger::kDefaultMaxSize);
  }
  // Exports through a dialog answered with the name; the texts of the boxes shown.
  std::vector<std::u16string> Export(const std::u16string& name) {
    const SaveAnswer answer(name);
    const BoxRecorder boxes;
    ExportLogFile();
    std::vector<std::u16string> texts;
    for (const BoxRecorder::Box& box : boxes.boxes) texts.push_back(box.text);
    return texts;
  }

  testsupport::TempRoot m_root;
  std::optional<SettingsApp> m_app;
};

TEST_F(RkLoggerTest, WithoutALogFileTheRingBufferStillRecordsAndExports) {
  InitWithDefaults();
  EXPECT_EQ(m_app->GetFileOutput(), nullptr);
  EXPECT_EQ(m_app->GetExportWord(), CString(u"LOG"));
  LogPrintf(g_pBasicLog, LOG_ERR, u"kept in the ring");
  LogPrintf(g_pBasicLog, LOG_WARNING, u"below the ring's level");
  EXPECT_EQ(Export(u"C:\\out\\ring"), std::vector<std::u16string>{kSaved});
  const std::u16string text = DecryptedText(u"C:\\out\\ring.crp");
  EXPECT_EQ(text.find(std::u16string(1, kBom) + kBanner), 0u);
  EXPECT_NE(text.find(u"kept in the ring\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"below the ring's level"), std::u16string::npos);
  EXPECT_TRUE(settingstest::TakeRingLines(*m_app).empty()) << "the export emptied the ring";
}

TEST_F(RkLoggerTest, SettingsChooseTheFileOutput) {
  const struct {
    std::string settings;
    bool delayed;
    int level;
  } cases[] = {{"logging*logfile=C:\\logs\\a.LOG\nlogging*logdelayed=0\nlogging*loglevel=7\n", false, 7},
               {"logging*logfile=C:\\logs\\a.LOG\n", true, CRkLogger::kDefaultFileLevel}};
  for (const auto& c : cases) {
    m_app.reset();
    m_app.emplace();
    UseSettings(c.settings);
    InitWithDefaults();
    C_BasicLog_LogOut_File* output = m_app->GetFileOutput();
    ASSERT_NE(output, nullptr) << c.settings;
    EXPECT_EQ(dynamic_cast<C_BasicLog_LogOut_File_Delayed*>(output) != nullptr, c.delayed) << c.settings;
    EXPECT_EQ(output->GetLevel(), c.level) << c.settings;
    EXPECT_EQ(output->GetFileName(), CString(u"C:\\logs\\a.LOG")) << c.settings;
    m_app->Exit();
  }
}

TEST_F(RkLoggerTest, TwoStartsAndOneStopKeepLoggingTheSecondStopEndsIt) {
  UseSettings("logging*logfile=C:\\logs\\app.LOG\nlogging*logdelayed=0\n");
  fs::create_directories(Linux(u"C:\\logs"));
  InitWithDefaults();
  m_app->StartFileLog();
  m_app->StopFileLog();
  LogPrintf(g_pBasicLog, LOG_ERR, u"still logged");
  ASSERT_NE(m_app->GetFileOutput(), nullptr);
  m_app->StopFileLog();
  EXPECT_EQ(m_app->GetFileOutput(), nullptr);
  LogPrintf(g_pBasicLog, LOG_ERR, u"after the last stop");
  const std::u16string text = ReadText(Linux(u"C:\\logs\\app.LOG"));
  EXPECT_NE(text.find(u"still logged\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"after the last stop"), std::u16string::npos);
  for (const std::u16string& line : settingstest::TakeRingLines(*m_app)) {
    EXPECT_EQ(line.find(u"after the last stop"), std::u16string::npos);
  }
}

TEST_F(RkLoggerTest, UnbalancedStartsAreReportedWhenTheLoggerGoes) {
  UseSettings("logging*logfile=C:\\logs\\app.CRP\nlogging*logdelayed=1\n");
  fs::create_directories(Linux(u"C:\\logs"));
  InitWithDefaults();
  m_app->StartFileLog();
  m_app.reset();
  EXPECT_NE(DecryptedText(u"C:\\logs\\app.CRP")
                .find(u"APPL-ERR: There are 2 open object instances when freeing the DLL\r\n"),
            std::u16string::npos);
}

TEST_F(RkLoggerTest, SecondExportHoldsOnlyWhatWasLoggedAfterTheFirst) {
  InitWithDefaults();
  EXPECT_EQ(Export(u"C:\\out\\empty.crp"), std::vector<std::u16string>{kSaved});
  EXPECT_EQ(DecryptedText(u"C:\\out\\empty.crp"), std::u16string(1, kBom) + kBanner);
  LogPrintf(g_pBasicLog, LOG_ERR, u"first export");
  Export(u"C:\\out\\first.crp");
  LogPrintf(g_pBasicLog, LOG_ERR, u"second export");
  Export(u"C:\\out\\second.crp");
  const std::u16string second = DecryptedText(u"C:\\out\\second.crp");
  EXPECT_EQ(second.find(u"first export"), std::u16string::npos);
  EXPECT_NE(second.find(u"second export\r\n"), std::u16string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(Linux(u"C:\\out")), fs::directory_iterator()), 3)
      << "no live or staging file is left";
}

TEST_F(RkLoggerTest, ExportToALogNameIsPlainAndReplacesTheOldFile) {
  InitWithDefaults();
  WriteBytes(Linux(u"C:\\out\\plain.LOG"), Utf16Bytes(std::u16string(1, kBom) + u"old content\r\n"));
  LogPrintf(g_pBasicLog, LOG_ERR, u"plain export");
  const std::vector<std::u16string> boxes = Export(u"C:\\out\\plain.LOG");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].starts_with(u"C:\\out\\plain.LOG ist bereits vorhanden.")) << "the dialog asked first";
  EXPECT_EQ(boxes[1], kSaved);
  const std::u16string text = ReadText(Linux(u"C:\\out\\plain.LOG"));
  EXPECT_EQ(text.find(std::u16string(1, kBom) + kBanner), 0u);
  EXPECT_NE(text.find(u"plain export\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"old content"), std::u16string::npos);
}

TEST_F(RkLoggerTest, ExportToTheRunningLogsNameLeavesTheRunningLogIntact) {
  UseSettings("logging*logfile=C:\\logs\\app.CRP\nlogging*logdelayed=0\n");
  fs::create_directories(Linux(u"C:\\logs"));
  InitWithDefaults();
  LogPrintf(g_pBasicLog, LOG_ERR, u"running line");
  EXPECT_EQ(Export(u"C:\\logs\\app.CRP"), std::vector<std::u16string>{kSaved});
  EXPECT_NE(DecryptedText(u"C:\\logs\\app.CRP").find(u"running line"), std::u16string::npos);
  const std::u16string live = CacheFolder() + u"app.LOG";
  EXPECT_NE(ReadText(Linux(live)).find(u"running line\r\n"), std::u16string::npos);
  LogPrintf(g_pBasicLog, LOG_ERR, u"after the export");
  m_app->Exit();
  const std::u16string stored = DecryptedText(u"C:\\logs\\app.CRP");
  EXPECT_NE(stored.find(u"running line\r\n"), std::u16string::npos);
  EXPECT_NE(stored.find(u"after the export\r\n"), std::u16string::npos);
}

TEST_F(RkLoggerTest, ExportOverTheRunningPlainLogIsRefused) {
  UseSettings("logging*logfile=C:\\logs\\app.LOG\nlogging*logdelayed=0\n");
  fs::create_directories(Linux(u"C:\\logs"));
  InitWithDefaults();
  LogPrintf(g_pBasicLog, LOG_ERR, u"running line");
  const std::vector<std::u16string> boxes = Export(u"C:\\logs\\app.LOG");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], u"Die Datei C:\\logs\\app.LOG konnte nicht gespeichert werden.");
  const std::u16string text = ReadText(Linux(u"C:\\logs\\app.LOG"));
  EXPECT_NE(text.find(u"running line\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"START OF NEW LOGGING INSTANCE"), std::u16string::npos);
}

TEST_F(RkLoggerTest, ExportIntoAMissingFolderShowsTheErrorBoxAndKeepsTheRing) {
  InitWithDefaults();
  LogPrintf(g_pBasicLog, LOG_ERR, u"not exported");
  EXPECT_EQ(Export(u"C:\\nowhere\\x.crp"),
            std::vector<std::u16string>{u"Die Datei C:\\nowhere\\x.crp konnte nicht gespeichert werden."});
  EXPECT_FALSE(fs::exists(Linux(u"C:\\nowhere")));
  const std::vector<std::u16string> lines = settingstest::TakeRingLines(*m_app);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(u"not exported"), std::u16string::npos);
}

TEST_F(RkLoggerTest, CancelledDialogExportsNothing) {
  InitWithDefaults();
  LogPrintf(g_pBasicLog, LOG_ERR, u"stays in the ring");
  const SaveAnswer cancel(std::nullopt);
  const BoxRecorder boxes;
  ExportLogFile();
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(cancel.requests.size(), 1u);
  const platform::SaveDialogRequest& request = cancel.requests[0];
  EXPECT_EQ(request.defaultExtension, u"crp");
  EXPECT_EQ(request.fileTypes.size(), 1u);
  EXPECT_EQ(request.fileTypes[0].first, u"Logfile (*.crp)");
  EXPECT_EQ(request.fileTypes[0].second, u"*.crp");
  EXPECT_NE(request.flags & OFN_OVERWRITEPROMPT, 0u);
  EXPECT_NE(request.flags & OFN_NOREADONLYRETURN, 0u);
  EXPECT_TRUE(request.fileName.ends_with(u"\\orvekqsa.CRP")) << Utf16ToUtf8(request.fileName);
  EXPECT_EQ(request.fileName.substr(0, request.fileName.size() - 12),
            std::u16string(GetDirectoryFromPath(GetHostExecutablePath()).GetString()));
  const std::vector<std::u16string> lines = settingstest::TakeRingLines(*m_app);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(u"stays in the ring"), std::u16string::npos);
}

// A ZIP archive of one stored AE-2 entry whose data is the encrypted file, so that another program decrypts it.
std::string Ae2Archive(const std::string& name, const std::string& data, uint32_t plainSize) {
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16)); };
  const std::string extra = u16(0x9901) + u16(7) + u16(2) + "AE" + std::string(1, '\x03') + u16(0);
  const std::string common = u16(51) + u16(1) + u16(99) + u16(0) + u16(0x5821) + u32(0) + u32(uint32_t(data.size())) +
                             u32(plainSize) + u16(uint16_t(name.size())) + u16(uint16_t(extra.size()));
  std::string bytes = u32(0x04034b50) + common + name + extra + data;
  const std::string central =
      u32(0x02014b50) + u16(0x0333) + common + u16(0) + u16(0) + u16(0) + u32(0) + u32(0) + name + extra;
  const uint32_t centralAt = uint32_t(bytes.size());
  return bytes + central + u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(uint32_t(central.size())) +
         u32(centralAt) + u16(0);
}

TEST_F(RkLoggerTest, SevenZipReadsTheExportAsAnAesEntry) {
  InitWithDefaults();
  LogPrintf(g_pBasicLog, LOG_ERR, u"for another program");
  Export(u"C:\\out\\peer.crp");
  const std::u16string plain = DecryptedText(u"C:\\out\\peer.crp");
  const fs::path folder = Linux(u"C:\\out");
  WriteBytes(folder / "peer.zip",
             Ae2Archive("peer.log", ReadBytes(folder / "peer.crp"), uint32_t(plain.size() * 2)));
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  ASSERT_EQ(testsupport::RunChild({"7z", "x", "-bso0", "-bsp0", std::string("-p") + password.Get(),
                                   "-o" + (folder / "peer").string(), (folder / "peer.zip").string()}),
            0);
  EXPECT_EQ(ReadText(folder / "peer" / "peer.log"), plain);
}

TEST_F(RkLoggerTest, TypingTheExportWordExports) {
  UseSettings("logging*hook_magic=lgx\n");
  platform::ResetKeyState();
  const platform::TestClock clock({2024, 4, 3, 3, 10, 20, 30, 0}, 1000000);
  InitWithDefaults();
  EXPECT_EQ(m_app->GetExportWord(), CString(u"lgx"));
  const SaveAnswer answer(u"C:\\out\\typed.crp");
  const BoxRecorder boxes;
  auto key = [](UINT message, WPARAM code, LPARAM flags) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, code, flags));
    MSG taken{};
    while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) {
    }
  };
  constexpr LPARAM kPress = 0x00000001;
  constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000001u);
  key(WM_KEYDOWN, VK_CONTROL, kPress);
  key(WM_SYSKEYDOWN, VK_MENU, kPress);
  key(WM_SYSKEYUP, VK_MENU, kRelease);
  key(WM_KEYUP, VK_CONTROL, kRelease);
  for (const char c : std::string("LGX")) {
    key(WM_KEYDOWN, static_cast<WPARAM>(c), kPress);
    key(WM_KEYUP, static_cast<WPARAM>(c), kRelease);
  }
  EXPECT_EQ(answer.requests.size(), 1u);
  EXPECT_TRUE(fs::exists(Linux(u"C:\\out\\typed.crp")));
  m_app.reset();
  platform::ResetKeyState();
}

// The texts of the ring's lines behind their prefix, tabs kept, after the header was written at the ring's level.
std::vector<std::u16string> HeaderTexts(SettingsApp& app) {
  app.WriteLogHeader();
  std::vector<std::u16string> texts;
  for (const std::u16string& line : settingstest::TakeRingLines(app)) {
    const size_t ids = line.find(u']');
    texts.push_back(ids == std::u16string::npos ? line : line.substr(ids + 1));
  }
  return texts;
}

bool HasLine(const std::vector<std::u16string>& texts, const std::u16string& start) {
  for (const std::u16string& text : texts) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

TEST_F(RkLoggerTest, HeaderIsWrittenOnlyWhenTheOutputTakesInformation) {
  UseSettings("logging*ringbufloglevel=5\n");
  InitWithDefaults();
  EXPECT_TRUE(HeaderTexts(*m_app).empty());
}

TEST_F(RkLoggerTest, HeaderWritesItsSectionsInOrder) {
  UseSettings("logging*ringbufloglevel=6\n");
  InitWithDefaults();
  const std::vector<std::u16string> texts = HeaderTexts(*m_app);
  const std::u16string dashes(57, u'-');
  ASSERT_GE(texts.size(), 6u);
  const std::vector<std::u16string> banner(texts.begin(), texts.begin() + 6);
  EXPECT_EQ(banner, (std::vector<std::u16string>{u"\t", u"\t", u"\t" + dashes, u"\t   BEGIN OF LOGFILE",
                                                  u"\t" + dashes, u"\t"}));
  const std::u16string starts[] = {u"\t\tHOST-Appl   : ",     u"\t\tHOST-Version: ",
                                   u"\t\tHOST-Loc-DLL : ",
                                   u"\t\t ",                  u"\t\tOS Version Info",
                                   u"\t\t\tWindows Version : ", u"\t\t\tBuild number    : ",
                                   u"\t\t\tOS Product      : ", u"\t\tHardware information",
                                   u"\t\t\tCPU      : ",        u"\t\t\tThere are ",
                                   u"\t\tUser information",   u"\t\t\tComputer Name: ",
                                   u"\t\tInternet Explorer Version", u"\t\t\tIE-Version : ",
                                   u"\t\tMS XML Version",     u"\t\tInternet Options Logging",
                                   u"\t\t\tINTERNET_OPTION_CONNECTED_STATE (4 bytes)", u"\t\tINTERNET_OPTION_PROXY"};
  size_t at = 0;
  for (const std::u16string& start : starts) {
    while (at < texts.size() && !texts[at].starts_with(start)) ++at;
    EXPECT_LT(at, texts.size()) << "missing or out of order: " << Utf16ToUtf8(start);
  }
}

TEST_F(RkLoggerTest, HeaderNeverShowsAProxyPassword) {
  DWORD size = 0;
  InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, nullptr, &size);
  std::vector<BYTE> previous(size);
  ASSERT_TRUE(InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, previous.data(), &size));
  INTERNET_PROXY_INFO proxy{INTERNET_OPEN_TYPE_PROXY, u"http://staff:hunter2@proxy.example:8080", u"<local>"};
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, &proxy, sizeof proxy));
  UseSettings("logging*ringbufloglevel=6\n");
  InitWithDefaults();
  const std::vector<std::u16string> texts = HeaderTexts(*m_app);
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, previous.data(), size));
  EXPECT_TRUE(HasLine(texts, u"\t\t\t<local>"));
  EXPECT_TRUE(HasLine(texts, u"\t\t\thttp://staff:")) << "the proxy line is there";
  for (const std::u16string& text : texts) EXPECT_EQ(text.find(u"hunter2"), std::u16string::npos) << Utf16ToUtf8(text);
}

}  // namespace
