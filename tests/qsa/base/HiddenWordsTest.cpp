// The hidden words the system manager registers: the Internet-settings word from the settings (or its built-in
// default) opens the dialog, the reset word resets the browser, opens the home page and forgets the component's log,
// Internet and mobile-sync settings, whether or not the browser steps succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "InternetSettingsDialogUser.h"
#include "SettingsTestSupport.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/registry/Registry.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/HiddenWords.h"
#include "qsa/base/RkHook.h"
#include "qsa/base/RkSystemManager.h"
#include "qsa/base/SettingsAccess.h"
#include "support/TestPrograms.h"

namespace {

using Arguments = std::vector<std::string>;
using settingstest::SettingsApp;
using settingstest::WriteIniFile;

constexpr SYSTEMTIME kSomeDay = {2024, 4, 3, 3, 10, 20, 30, 0};
constexpr LPARAM kPress = 0x00000001;
constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000001u);
constexpr int kRecordBound = 30000;
constexpr const char16_t* kAppPaths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

using settingsdialogtest::g_dialogsShown;
using settingsdialogtest::LeaveDialog;

class HiddenWordsTest : public testing::Test {
 protected:
  HiddenWordsTest()
      : clock_(kSomeDay, 1000000),
        programs_(root_.Path() + "/bin"),
        path_(programs_.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    programs_.WriteRecorder("xdg-open");
    platform::ResetKeyState();
    g_dialogsShown = 0;
  }
  ~HiddenWordsTest() override {
    for (const char16_t* word : {kInternetSettingsWord, kResetWord, u"WXYZ"}) CRkHook::UnregisterMagicWord(word);
    platform::ResetKeyState();
  }

  void UseSettings(const std::string& overrides) {
    app_.AddIniFile(WriteIniFile("words.ini", "[orvekqsa-overrides]\n" + overrides), FALSE, FALSE);
  }
  void Key(UINT message, WPARAM key, LPARAM flags) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, key, flags));
    MSG taken{};
    while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Left Ctrl and Alt pressed and let go, then the word's letters; the dialog a word opens is left with Escape.
  void TypeWord(const std::u16string& word) {
    Key(WM_KEYDOWN, VK_CONTROL, kPress);
    Key(WM_SYSKEYDOWN, VK_MENU, kPress);
    Key(WM_SYSKEYUP, VK_MENU, kRelease);
    Key(WM_KEYUP, VK_CONTROL, kRelease);
    for (size_t i = 0; i < word.size(); ++i) {
      clock_.Advance(100);
      if (i + 1 == word.size()) {
        // Due before the letter is typed, so taken after it: in the modal loop of a dialog the letter opens, or else
        // right here.
        ASSERT_NE(SetTimer(nullptr, 0, USER_TIMER_MINIMUM, LeaveDialog), 0u);
        clock_.Advance(USER_TIMER_MINIMUM);
      }
      Key(WM_KEYDOWN, word[i], kPress);
      Key(WM_KEYUP, word[i], kRelease);
    }
  }
  void RegisterProgram(const std::u16string& name, const std::string& program) {
    const std::u16string value = u"\"" + platform::MapToWindows(program) + u"\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (kAppPaths + name).c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  // Settings of the three forgotten sections and of one that stays, in the registry profile.
  void StoreSettings() {
    for (const char16_t* section : {u"logging", u"Internet_Settings", u"mobile_sync", u"main"}) {
      ASSERT_TRUE(app_.WriteProfileInt(section, u"value", 5));
    }
    ASSERT_TRUE(app_.WriteProfileInt(u"newsfeed", u"isAllowed", 0));
  }
  int Stored(LPCWSTR section, LPCWSTR key = u"value") {
    return static_cast<int>(app_.GetProfileInt(section, key, -1));
  }
  void ExpectSettingsForgotten() {
    for (const char16_t* section : {u"logging", u"Internet_Settings", u"mobile_sync"}) {
      EXPECT_EQ(Stored(section), -1) << Utf16ToUtf8(section);
      HKEY key = nullptr;
      const std::u16string path = std::u16string(u"Software\\OrvekTest\\SettingsTest\\") + section;
      EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
          << "the whole section key is gone";
    }
    EXPECT_EQ(Stored(u"main"), 5);
    EXPECT_EQ(Stored(u"newsfeed", u"isAllowed"), 1);
  }

  testsupport::TempRoot root_;
  SettingsApp app_;
  platform::TestClock clock_;
  testsupport::TestPrograms programs_;
  // The desktop's opener is a recorder of the test's own, first on PATH.
  testsupport::ScopedSearchPath path_;
  // Last, so that it unhooks first.
  CRkHook hook_;
};

TEST_F(HiddenWordsTest, TheBuiltInWordOpensTheDialog) {
  CRkSystemManager().RegisterMagicWords();
  TypeWord(kInternetSettingsWord);
  EXPECT_EQ(g_dialogsShown, 1);
  TypeWord(u"WXYZ");
  EXPECT_EQ(g_dialogsShown, 1);
}

TEST_F(HiddenWordsTest, TheWordFromTheSettingsReplacesTheBuiltInOne) {
  UseSettings("Internet_Settings*HookMagic=wxyz\n");
  CRkSystemManager().RegisterMagicWords();
  TypeWord(kInternetSettingsWord);
  EXPECT_EQ(g_dialogsShown, 0);
  TypeWord(u"WXYZ");
  EXPECT_EQ(g_dialogsShown, 1);
  EXPECT_EQ(app_.GetProfileString(u"Internet_Settings", u"HookMagic", u"<none>"), u"<none>")
      << "the word is not written back";
}

TEST_F(HiddenWordsTest, AnEmptyWordRegistersOnlyTheReset) {
  UseSettings("Internet_Settings*HookMagic=\n");
  CRkSystemManager().RegisterMagicWords();
  TypeWord(kInternetSettingsWord);
  EXPECT_EQ(g_dialogsShown, 0);
  StoreSettings();
  RegisterProgram(u"RunDll32.exe", programs_.WriteRecorder("reset.sh"));
  RegisterProgram(u"iexplore.exe", programs_.WriteRecorder("explorer.sh"));
  TypeWord(kResetWord);
  EXPECT_TRUE(programs_.Recorded("explorer.sh", kRecordBound));
  ExpectSettingsForgotten();
}

TEST_F(HiddenWordsTest, TheResetWordResetsTheBrowserOpensTheHomePageAndForgetsTheSettings) {
  CRkSystemManager().RegisterMagicWords();
  StoreSettings();
  RegisterProgram(u"RunDll32.exe", programs_.WriteRecorder("reset.sh"));
  RegisterProgram(u"iexplore.exe", programs_.WriteRecorder("explorer.sh"));
  TypeWord(kResetWord);
  EXPECT_EQ(programs_.Recorded("reset.sh", kRecordBound), (Arguments{"InetCpl.cpl,", "ResetIEtoDefaults"}));
  EXPECT_EQ(programs_.Recorded("explorer.sh", kRecordBound), Arguments{Utf16ToUtf8(kMakerHomePage)});
  ExpectSettingsForgotten();
}

TEST_F(HiddenWordsTest, FailingBrowserStepsDoNotKeepTheSettings) {
  StoreSettings();
  RegisterProgram(u"RunDll32.exe", programs_.WriteRecorder("failing-reset.sh", 3));
  // A search path with the recorder's one tool and no opener, so no browser starts.
  const std::string tools = root_.Path() + "/tools";
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink("/bin/mv", tools + "/mv");
  const testsupport::ScopedSearchPath noBrowser(tools, testsupport::ScopedSearchPath::Mode::Replace);
  ResetBrowserAndSettings();
  EXPECT_TRUE(programs_.Recorded("failing-reset.sh", kRecordBound));
  ExpectSettingsForgotten();
}

TEST_F(HiddenWordsTest, OverrideFilesAreNotTouched) {
  UseSettings("logging*level=7\n");
  const std::string before = settingstest::ReadFile(settingstest::IniPath("words.ini"));
  ResetBrowserAndSettings();
  EXPECT_TRUE(programs_.Recorded("xdg-open", kRecordBound)) << "the home page in the default browser";
  EXPECT_EQ(settingstest::ReadFile(settingstest::IniPath("words.ini")), before);
  EXPECT_EQ(ReadSettingInt(u"logging", u"level", 3), 7);
}

}  // namespace
