// The magic-word hook fed with key messages posted to the test's own thread and taken out of its queue: arming on
// left Ctrl with Alt, words typed after letting go, the time-out between keys (also across the tick count's wrap),
// the settings, registration and removal, and that every key goes on to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedStringTable.h"
#include "SettingsTestSupport.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/RkHook.h"

namespace {

using settingstest::SettingsApp;
using settingstest::WriteIniFile;

constexpr SYSTEMTIME kSomeDay = {2024, 4, 3, 3, 10, 20, 30, 0};
constexpr LPARAM kPress = 0x00000001;
constexpr LPARAM kRepeat = 0x40000001;
constexpr LPARAM kRelease = static_cast<LPARAM>(0xC0000001u);
constexpr LPARAM kExtended = 0x01000000;

int g_zetaCalls = 0;
int g_otherCalls = 0;
// How many key messages the host had received when the word's callback ran.
size_t g_keysAtCall = 0;
std::vector<MSG>* g_received = nullptr;

void OnZeta() {
  ++g_zetaCalls;
  g_keysAtCall = g_received->size();
}
void OnOther() { ++g_otherCalls; }

class RkHookTest;
RkHookTest* g_test = nullptr;

class RkHookTest : public ::testing::Test {
 protected:
  explicit RkHookTest(ULONGLONG startTick = 1000000) : m_clock(kSomeDay, startTick) {
    platform::ResetKeyState();
    g_zetaCalls = 0;
    g_otherCalls = 0;
    g_keysAtCall = 0;
    g_received = &m_received;
    g_test = this;
  }
  ~RkHookTest() override {
    CRkHook::UnregisterMagicWord(u"ZETA");
    CRkHook::UnregisterMagicWord(u"OTHER");
    platform::ResetKeyState();
    g_received = nullptr;
    g_test = nullptr;
  }

  void UseSettings(const std::string& overrides) {
    m_app.AddIniFile(WriteIniFile("keyhook.ini", "[orvekqsa-overrides]\n" + overrides), FALSE, FALSE);
  }

  // Public for the callbacks that type in their own loop.
 public:
  void ArmAndTypeZeta() {
    Arm();
    Type("ZETA");
  }

 protected:
  // Posts one key message and takes everything out of the queue, as the host's message loop does.
  void Key(UINT message, WPARAM key, LPARAM flags) {
    ++m_posted;
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, key, flags));
    MSG taken{};
    while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) m_received.push_back(taken);
  }
  // While Alt is down, keys come as system keys.
  UINT KindOf(WPARAM key, bool down) const {
    const bool alt = key == VK_MENU || GetAsyncKeyState(VK_MENU) < 0;
    return down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  }
  void Down(WPARAM key, LPARAM flags = kPress) { Key(KindOf(key, true), key, flags); }
  void Up(WPARAM key, LPARAM flags = kRelease) { Key(KindOf(key, false), key, flags); }
  void Tap(WPARAM key) {
    Down(key);
    Up(key);
  }
  // Left Ctrl, then Alt, both let go.
  void Arm() {
    Down(VK_CONTROL);
    Down(VK_MENU);
    Up(VK_MENU);
    Up(VK_CONTROL);
  }
  void Type(const std::string& word, ULONGLONG pauseMs = 100) {
    for (char c : word) {
      m_clock.Advance(pauseMs);
      Tap(static_cast<WPARAM>(c));
    }
  }

  testsupport::TempRoot m_root;
  SettingsApp m_app;
  platform::TestClock m_clock;
  std::vector<MSG> m_received;
  size_t m_posted = 0;
  // Last, so that it unhooks first.
  CRkHook m_hook;
};

TEST_F(RkHookTest, WordTypedAfterLettingGoRunsAtItsLastLetter) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("ZET");
  EXPECT_EQ(g_zetaCalls, 0);
  m_clock.Advance(100);
  Down('A');
  EXPECT_EQ(g_zetaCalls, 1);
  EXPECT_EQ(g_keysAtCall, m_received.size() - 1) << "the callback runs before the host gets the last key";
  Up('A');
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1) << "a finished word needs a new arming";
}

TEST_F(RkHookTest, WordTypedWhileHoldingBothKeysRunsNothing) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Down(VK_CONTROL);
  Down(VK_MENU);
  Type("ZETA");
  Up(VK_MENU);
  Up(VK_CONTROL);
  EXPECT_EQ(g_zetaCalls, 0);
}

TEST_F(RkHookTest, AltPressedBeforeCtrlArmsToo) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Down(VK_MENU);
  Down(VK_CONTROL);
  Up(VK_CONTROL);
  Up(VK_MENU);
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
}

TEST_F(RkHookTest, RightCtrlDoesNotArm) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Down(VK_CONTROL, kPress | kExtended);
  Down(VK_MENU);
  Up(VK_MENU);
  Up(VK_CONTROL, kRelease | kExtended);
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 0);
}

TEST_F(RkHookTest, RepeatsAndReleasesAreNotCollected) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Down('Z');
  Down('Z', kRepeat);
  Down('Z', kRepeat);
  Up('Z');
  Type("ETA");
  EXPECT_EQ(g_zetaCalls, 1);
}

TEST_F(RkHookTest, MistypedKeyLeavesOnlyANewArming) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("ZX");
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 0);
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
}

TEST_F(RkHookTest, LowerCaseRegistrationMatchesLetterKeys) {
  CRkHook::RegisterMagicWord(u"zeta", OnZeta);
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
}

// A string table of its own as the current resource module, holding the word under kWordId.
class RkHookResourceTest : public RkHookTest {
 protected:
  static constexpr UINT kWordId = 1234;
  ScopedStringTable m_table{kWordId, u"zeta"};
};

TEST_F(RkHookResourceTest, WordsMayBeStringIds) {
  CRkHook::RegisterMagicWord(MAKEINTRESOURCEW(kWordId), OnZeta);
  CRkHook::RegisterMagicWord(MAKEINTRESOURCEW(kWordId + 1), OnOther);
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
  CRkHook::UnregisterMagicWord(MAKEINTRESOURCEW(kWordId));
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
  EXPECT_EQ(g_otherCalls, 0) << "an id without a text is no word";
}

TEST_F(RkHookTest, RegisteringAgainReplacesTheCallback) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  CRkHook::RegisterMagicWord(u"Zeta", OnOther);
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 0);
  EXPECT_EQ(g_otherCalls, 1);
}

TEST_F(RkHookTest, UnregisteredWordRunsNothingAndOthersStillWork) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  CRkHook::RegisterMagicWord(u"OTHER", OnOther);
  CRkHook::UnregisterMagicWord(u"zeta");
  Arm();
  Type("ZETA");
  Arm();
  Type("OTHER");
  EXPECT_EQ(g_zetaCalls, 0);
  EXPECT_EQ(g_otherCalls, 1);
}

TEST_F(RkHookTest, EmptyAndNullWordsAreIgnored) {
  CRkHook::RegisterMagicWord(u"", OnOther);
  CRkHook::RegisterMagicWord(nullptr, OnOther);
  CRkHook::UnregisterMagicWord(u"");
  CRkHook::UnregisterMagicWord(nullptr);
  Arm();
  Type("A");
  EXPECT_EQ(g_otherCalls, 0);
}

TEST_F(RkHookTest, EnableZeroInstallsNoHook) {
  UseSettings("keyhook*enable=0\n");
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 0);
}

TEST_F(RkHookTest, DestroyingAHookObjectRemovesTheHookUntilTheNextInstall) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  { CRkHook another; }
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 0);
  CRkHook::Install();
  Arm();
  Type("ZETA");
  EXPECT_EQ(g_zetaCalls, 1);
}

// A callback with a message loop of its own, as a dialog has: the word typed there once more.
void TypeZetaAgain() {
  ++g_otherCalls;
  g_test->ArmAndTypeZeta();
}

TEST_F(RkHookTest, KeysTakenWhileACallbackRunsPassUntouched) {
  CRkHook::RegisterMagicWord(u"ZETA", TypeZetaAgain);
  ArmAndTypeZeta();
  EXPECT_EQ(g_otherCalls, 1);
  EXPECT_EQ(m_received.size(), m_posted);
  ArmAndTypeZeta();
  EXPECT_EQ(g_otherCalls, 2) << "the hook works again once the callback is done";
}

TEST_F(RkHookTest, KeysAreNeverSwallowed) {
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("ZETA");
  Arm();
  Type("NOPE");
  ASSERT_EQ(g_zetaCalls, 1);
  ASSERT_EQ(m_received.size(), m_posted);
  EXPECT_EQ(m_received[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m_received[0].wParam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_EQ(m_received[1].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(m_received[4].wParam, static_cast<WPARAM>('Z'));
}

struct PauseCase {
  const char* name;
  std::string settings;
  ULONGLONG firstPause;  // from the arming to the first letter
  ULONGLONG pause;       // between the letters
  bool runs;
};

class RkHookPauseTest : public RkHookTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(RkHookPauseTest, PauseDecidesWhetherTheWordRuns) {
  const PauseCase& c = GetParam();
  if (!c.settings.empty()) UseSettings(c.settings);
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("Z", c.firstPause);
  Type("ETA", c.pause);
  EXPECT_EQ(g_zetaCalls, c.runs ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, RkHookPauseTest,
    ::testing::Values(PauseCase{"QuickKeys", "", 10, 10, true}, PauseCase{"JustUnderTheTimeout", "", 1999, 1999, true},
                      PauseCase{"TimeoutBeforeTheFirstLetter", "", 2000, 10, false},
                      PauseCase{"TimeoutBetweenLetters", "", 10, 2000, false},
                      PauseCase{"LongPauseBeforeTheFirstLetter", "", 60000, 10, false},
                      PauseCase{"ShorterTimeoutSetting", "keyhook*timeout=500\n", 10, 600, false},
                      PauseCase{"LongerTimeoutSetting", "keyhook*timeout=5000\n", 4000, 4000, true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

struct WrapCase {
  const char* name;
  ULONGLONG startTick;
  ULONGLONG pause;
  bool runs;
};

// The clock starts at the given tick; the 32-bit tick count wraps while the word is typed.
class RkHookWrapTest : public RkHookTest, public ::testing::WithParamInterface<WrapCase> {
 protected:
  RkHookWrapTest() : RkHookTest(GetParam().startTick) {}
};

TEST_P(RkHookWrapTest, PausesAreMeasuredAcrossTheTickWrap) {
  const WrapCase& c = GetParam();
  CRkHook::RegisterMagicWord(u"ZETA", OnZeta);
  Arm();
  Type("ZETA", c.pause);
  EXPECT_EQ(g_zetaCalls, c.runs ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Wraps, RkHookWrapTest,
                         ::testing::Values(WrapCase{"QuickKeysJustBeforeTheWrap", 0xFFFFFFFFull - 150, 100, true},
                                           WrapCase{"QuickKeysAtTheLastTick", 0xFFFFFFFFull, 100, true},
                                           WrapCase{"SlowKeysAcrossTheWrap", 0xFFFFFFFFull - 3000, 1900, true},
                                           WrapCase{"TooSlowAcrossTheWrap", 0xFFFFFFFFull - 1000, 2500, false}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace
