// The Internet-settings dialog run modally as the hidden word runs it: what it shows from the settings, the six
// values OK writes into the registry profile, Escape writing nothing, the slider moved by its keys, a rejected entry
// keeping the dialog open, and an override file that keeps answering after OK.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Timers.h"
#include "platform/ui/Trackbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/RkInternetSettings.h"
#include "qsa/base/SettingsAccess.h"

namespace {

using settingstest::SettingsApp;

constexpr WCHAR kSection[] = u"Internet_Settings";
constexpr int kSliderId = 12284;
constexpr int kSizeTextId = 12286;
constexpr int kRetriesId = 12290;
constexpr int kConnectId = 12291;
constexpr int kNotifyId = 12294;
constexpr int kVerifyId = 12295;
constexpr int kReceiveId = 12297;

// What the running dialog is asked to do, once its modal loop is idle.
std::function<void(HWND dialog)> g_script;

// The modal loop shows the dialog the first time it finds no message waiting, which a slow start can leave until
// after the timer is due: the script waits for the next tick until the dialog is shown.
void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND dialog = FindWindowW(u"#32770", u"Internet Settings");
  if (dialog == nullptr || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_script(dialog);
}

std::u16string TextOf(HWND dialog, int id) { return platform::WindowTextOf(GetDlgItem(dialog, id)); }

LRESULT Slider(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(GetDlgItem(dialog, kSliderId), message, wParam, lParam);
}

void PressOk(HWND dialog) { SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }

void PressEscape(HWND dialog) { PostMessageW(GetDlgItem(dialog, kRetriesId), WM_KEYDOWN, VK_ESCAPE, 0); }

class RkInternetSettingsTest : public testing::Test {
 protected:
  void TearDown() override { g_script = nullptr; }

  // Runs the dialog with the script.
  void Show(std::function<void(HWND dialog)> script) {
    g_script = std::move(script);
    const UINT_PTR timer = SetTimer(nullptr, 0, 0, RunScript);
    ASSERT_NE(timer, 0u);
    ShowInternetSettingsDialog();
    EXPECT_FALSE(KillTimer(nullptr, timer)) << "the script ran in the dialog";
  }

  int Stored(LPCWSTR key) { return static_cast<int>(app.GetProfileInt(kSection, key, -1)); }

  testsupport::TempRoot root;
  SettingsApp app;
};

TEST_F(RkInternetSettingsTest, ShowsTheDefaultsAndEscapeStoresNothing) {
  ASSERT_TRUE(app.WriteProfileInt(kSection, u"Retries", 5));
  std::vector<std::u16string> shown;
  Show([&](HWND dialog) {
    for (int id : {kSizeTextId, kRetriesId, kConnectId, kNotifyId, kReceiveId}) shown.push_back(TextOf(dialog, id));
    EXPECT_EQ(Slider(dialog, TBM_GETPOS), 32);
    EXPECT_EQ(Slider(dialog, TBM_GETRANGEMIN), 2);
    EXPECT_EQ(Slider(dialog, TBM_GETRANGEMAX), 64);
    EXPECT_EQ(Slider(dialog, TBM_GETNUMTICS), 32) << "a tick every two kilobytes";
    const auto sliderStyle = static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dialog, kSliderId), GWL_STYLE));
    EXPECT_EQ(sliderStyle & (TBS_AUTOTICKS | TBS_BOTH), TBS_AUTOTICKS | TBS_BOTH);
    EXPECT_NE(GetWindowLongPtrW(GetDlgItem(dialog, kSizeTextId), GWL_STYLE) & WS_BORDER, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kVerifyId), static_cast<UINT>(BST_UNCHECKED));
    SetDlgItemTextW(dialog, kRetriesId, u"9");
    Slider(dialog, WM_KEYDOWN, VK_END);
    PressEscape(dialog);
  });
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"32768", u"5", u"20000", u"250", u"60000"}));
  EXPECT_EQ(Stored(u"Retries"), 5) << "Escape writes nothing";
  EXPECT_EQ(Stored(u"BufferSize"), 32768) << "only the default the read put there";
}

struct BufferCase {
  int stored;
  int position;
  const char16_t* text;
};

class RkInternetSettingsBufferTest : public RkInternetSettingsTest,
                                     public testing::WithParamInterface<BufferCase> {};

TEST_P(RkInternetSettingsBufferTest, TheSliderShowsWholeKilobytesWithinItsRangeAndOkStoresThem) {
  ASSERT_TRUE(app.WriteProfileInt(kSection, u"BufferSize", GetParam().stored));
  Show([](HWND dialog) {
    EXPECT_EQ(Slider(dialog, TBM_GETPOS), GetParam().position);
    EXPECT_EQ(TextOf(dialog, kSizeTextId), GetParam().text);
    PressOk(dialog);
  });
  EXPECT_EQ(Stored(u"BufferSize"), GetParam().position * 1024);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RkInternetSettingsBufferTest,
                         testing::Values(BufferCase{32768, 32, u"32768"}, BufferCase{100000, 64, u"65536"},
                                         BufferCase{5000, 4, u"4096"}, BufferCase{2047, 2, u"2048"},
                                         BufferCase{0, 2, u"2048"}, BufferCase{-4096, 2, u"2048"}));

TEST_F(RkInternetSettingsTest, OkWritesAllSixValuesAsShownOrChanged) {
  ASSERT_TRUE(app.WriteProfileInt(kSection, u"VerifyHTTPS", 7));
  Show([](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kVerifyId), static_cast<UINT>(BST_CHECKED)) << "any value but 0";
    SetDlgItemTextW(dialog, kConnectId, u"15000");
    PressOk(dialog);
  });
  EXPECT_EQ(Stored(u"BufferSize"), 32768);
  EXPECT_EQ(Stored(u"CallbackTimeout"), 250);
  EXPECT_EQ(Stored(u"Retries"), 3);
  EXPECT_EQ(Stored(u"Timeout"), 15000);
  EXPECT_EQ(Stored(u"VerifyHTTPS"), 1);
  EXPECT_EQ(Stored(u"TimeoutReceive"), 60000);

  Show([](HWND dialog) {
    SendMessageW(GetDlgItem(dialog, kVerifyId), BM_CLICK, 0, 0);
    PressOk(dialog);
  });
  EXPECT_EQ(Stored(u"VerifyHTTPS"), 0);
  EXPECT_EQ(Stored(u"Timeout"), 15000);
}

TEST_F(RkInternetSettingsTest, TheSliderKeysShowTheNewSizeAndOkStoresIt) {
  std::vector<std::u16string> texts;
  Show([&](HWND dialog) {
    for (WPARAM key : {VK_RIGHT, VK_LEFT, VK_LEFT, VK_HOME}) {
      Slider(dialog, WM_KEYDOWN, key);
      Slider(dialog, WM_KEYUP, key);
      texts.push_back(TextOf(dialog, kSizeTextId));
    }
    Slider(dialog, WM_KEYDOWN, VK_NEXT);
    texts.push_back(TextOf(dialog, kSizeTextId));
    PressOk(dialog);
  });
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"33792", u"32768", u"31744", u"2048", u"22528"}));
  EXPECT_EQ(Stored(u"BufferSize"), 22528);
}

TEST_F(RkInternetSettingsTest, ARejectedEntryKeepsTheDialogOpenAndWritesNothing) {
  settingstest::BoxRecorder boxes;
  ASSERT_TRUE(app.WriteProfileInt(kSection, u"Timeout", 1000));
  bool openAfterRejection = false;
  Show([&](HWND dialog) {
    SetDlgItemTextW(dialog, kConnectId, u"2000");
    SetDlgItemTextW(dialog, kNotifyId, u"-5");
    PressOk(dialog);
    openAfterRejection = IsWindow(dialog) && IsWindowVisible(dialog);
    SetDlgItemTextW(dialog, kNotifyId, u"500");
    PressOk(dialog);
  });
  EXPECT_TRUE(openAfterRejection);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kUnsignedNumberPrompt);
  EXPECT_EQ(Stored(u"Timeout"), 2000) << "written by the second OK only";
  EXPECT_EQ(Stored(u"CallbackTimeout"), 500);
}

TEST_F(RkInternetSettingsTest, AnOverrideFileKeepsAnsweringAfterOk) {
  app.AddIniFile(settingstest::WriteIniFile("o.ini", "[orvekqsa-overrides]\nInternet_Settings*Retries=7\n"), FALSE,
                 FALSE);
  Show([](HWND dialog) {
    EXPECT_EQ(TextOf(dialog, kRetriesId), u"7");
    SetDlgItemTextW(dialog, kRetriesId, u"4");
    PressOk(dialog);
  });
  EXPECT_EQ(Stored(u"Retries"), 4);
  EXPECT_EQ(ReadSettingInt(kSection, u"Retries", 3, TRUE), 7);
}

}  // namespace
