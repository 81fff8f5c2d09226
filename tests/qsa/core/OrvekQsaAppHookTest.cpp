// The application object's start-up registers the hidden words on its thread: the Internet-settings word typed
// after it opens its dialog, and nothing does once the object is gone.
#include <gtest/gtest.h>

#include <string>

#include "qsa/base/InternetSettingsDialogUser.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/RkHook.h"
#include "qsa/core/OrvekQsaApp.h"
#include "support/TempRoot.h"

namespace {

// Types hidden words as real key messages: each one is posted to the test's own thread and taken
// out again at once, which is where the hook gets to see it. Before every letter a timer is set
// that leaves a dialog, since any letter could be the one that completes the word. The dialog
// counter, the key state and the registered words outlive a single test, so the fixture resets the
// first two before each test and clears the words and the key state after it.
constexpr SYSTEMTIME kSomeDay = {2024, 4, 3, 3, 10, 20, 30, 0};
constexpr LPARAM kPress = 0x00000001;
// Bits 30 and 31 say that the key was down before and is now going up; the low word is the repeat
// count of 1.
constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000001u);

using settingsdialogtest::g_dialogsShown;
using settingsdialogtest::LeaveDialog;

class OrvekQsaAppHookTest : public testing::Test {
 protected:
  OrvekQsaAppHookTest() : clock_(kSomeDay, 1000000) {
    platform::ResetKeyState();
    g_dialogsShown = 0;
  }
  ~OrvekQsaAppHookTest() override {
    for (const WCHAR* word : {kInternetSettingsWord, kResetWord}) CRkHook::UnregisterMagicWord(word);
    platform::ResetKeyState();
  }

  static void Key(UINT message, WPARAM key, LPARAM flags) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, key, flags));
    // Messages are removed but never dispatched, so a word can only be recognised while its
    // message is being taken from the queue.
    MSG taken{};
    while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Left Ctrl and Alt pressed and let go, then the word's letters.
  void TypeWord(const std::u16string& word) {
    Key(WM_KEYDOWN, VK_CONTROL, kPress);
    Key(WM_SYSKEYDOWN, VK_MENU, kPress);
    Key(WM_SYSKEYUP, VK_MENU, kRelease);
    Key(WM_KEYUP, VK_CONTROL, kRelease);
    // Each character goes out as a virtual-key code, which equals the character only for capital
    // letters and digits.
    for (char16_t letter : word) {
      clock_.Advance(100);
      // Set before the key is sent, because the dialog opens while Key is still taking messages
      // and needs the timer to end it.
      ASSERT_NE(SetTimer(nullptr, 0, 0, LeaveDialog), 0u);
      Key(WM_KEYDOWN, letter, kPress);
      Key(WM_KEYUP, letter, kRelease);
    }
  }

  testsupport::TempRoot root_;
  platform::TestClock clock_;
};

TEST_F(OrvekQsaAppHookTest, TheStartUpRegistersTheHiddenWords) {
  {
    COrvekQsaApp app;
    TypeWord(kInternetSettingsWord);
    EXPECT_EQ(g_dialogsShown, 0) << "no word before the start-up";
    ASSERT_TRUE(app.InitInstance());
    TypeWord(kInternetSettingsWord);
    EXPECT_EQ(g_dialogsShown, 1);
    app.ExitInstance();
  }
  TypeWord(kInternetSettingsWord);
  // The counter is never set back within the test, so 1 means that no second dialog came.
  EXPECT_EQ(g_dialogsShown, 1) << "the hook goes with the application object";
}

}  // namespace
