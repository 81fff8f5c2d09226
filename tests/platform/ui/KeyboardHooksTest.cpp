// Keyboard hooks of a thread: called as key messages leave the queue (not for a look without removal, nor for
// other messages), newest first through CallNextHookEx, a nonzero answer dropping the message, the keyboard state
// moved before the hooks run, and hooks that stay with their own thread.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/KeyState.h"

namespace {

struct HookCall {
  int hook;
  int code;
  WPARAM key;
  LPARAM flags;
  bool controlDown;  // the asynchronous state of VK_LCONTROL while the hook ran
};

std::vector<HookCall> g_calls;
HHOOK g_first = nullptr;
HHOOK g_second = nullptr;
// The first hook's answer for a key it does not pass on; 0 passes it on.
LRESULT g_firstAnswer = 0;

void Record(int hook, int code, WPARAM key, LPARAM flags) {
  g_calls.push_back({hook, code, key, flags, GetAsyncKeyState(VK_LCONTROL) < 0});
}

LRESULT CALLBACK FirstHook(int code, WPARAM key, LPARAM flags) {
  Record(1, code, key, flags);
  if (g_firstAnswer != 0 && key == 'X') return g_firstAnswer;
  return CallNextHookEx(g_first, code, key, flags);
}

LRESULT CALLBACK SecondHook(int code, WPARAM key, LPARAM flags) {
  Record(2, code, key, flags);
  return CallNextHookEx(g_second, code, key, flags);
}

class KeyboardHooks : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::ResetKeyState();
    g_calls.clear();
    g_firstAnswer = 0;
    g_second = SetWindowsHookExW(WH_KEYBOARD, SecondHook, nullptr, 0);
    g_first = SetWindowsHookExW(WH_KEYBOARD, FirstHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_first, nullptr);
    ASSERT_NE(g_second, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_first);
    UnhookWindowsHookEx(g_second);
    platform::ResetKeyState();
    uitest::UiTest::TearDown();
  }
  static void Post(UINT message, WPARAM key, LPARAM flags) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, key, flags));
  }
  // What PeekMessageW with PM_REMOVE takes out, in order, until the queue is empty.
  static std::vector<WPARAM> TakeAll() {
    std::vector<WPARAM> taken;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message.wParam);
    return taken;
  }
};

TEST_F(KeyboardHooks, RunNewestFirstForEveryKeyMessageTaken) {
  Post(WM_KEYDOWN, 'A', 0x001E0001);
  Post(WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u));
  Post(WM_SYSKEYDOWN, VK_MENU, 0x20380001);
  Post(WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0380001u));
  Post(WM_APP, 7, 0);
  EXPECT_EQ(TakeAll(), (std::vector<WPARAM>{'A', 'A', VK_MENU, VK_MENU, 7}));
  ASSERT_EQ(g_calls.size(), 8u);
  for (size_t i = 0; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].hook, i % 2 == 0 ? 1 : 2);
    EXPECT_EQ(g_calls[i].code, HC_ACTION);
  }
  EXPECT_EQ(g_calls[0].key, static_cast<WPARAM>('A'));
  EXPECT_EQ(g_calls[0].flags, 0x001E0001);
  EXPECT_EQ(g_calls[2].flags, static_cast<LPARAM>(0xC01E0001u));
  EXPECT_EQ(g_calls[4].key, static_cast<WPARAM>(VK_MENU));
}

TEST_F(KeyboardHooks, LookingWithoutRemovingCallsNoHook) {
  Post(WM_KEYDOWN, 'A', 1);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(g_calls.empty());
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(KeyboardHooks, NonzeroAnswerDropsTheKeyAndStopsTheChain) {
  g_firstAnswer = 1;
  Post(WM_KEYDOWN, 'X', 1);
  Post(WM_KEYDOWN, 'Y', 1);
  EXPECT_EQ(TakeAll(), std::vector<WPARAM>{'Y'});
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].key, static_cast<WPARAM>('X'));
  EXPECT_EQ(g_calls[1].key, static_cast<WPARAM>('Y'));
}

TEST_F(KeyboardHooks, DroppedKeysAreSkippedByGetMessageAndThePump) {
  g_firstAnswer = 1;
  Post(WM_KEYDOWN, 'X', 1);
  Post(WM_APP, 1, 0);
  MSG message{};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_APP));
  Post(WM_KEYDOWN, 'X', 1);
  const platform::PumpResult pumped = platform::PumpMessagesWhile([] { return g_calls.size() < 2; }, INFINITE);
  EXPECT_EQ(pumped, platform::PumpResult::kConditionMet);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

struct SideCase {
  const char* name;
  WPARAM key;
  LPARAM flags;
  int downKey;  // the side that is down after the press
  int upKey;    // the other side, still up
};

class KeyboardStateFromMessages : public KeyboardHooks, public ::testing::WithParamInterface<SideCase> {};

TEST_P(KeyboardStateFromMessages, PressMovesTheStateBeforeTheHooksRunAndReleaseUndoesIt) {
  const SideCase& c = GetParam();
  Post(WM_KEYDOWN, c.key, c.flags | 1);
  TakeAll();
  EXPECT_LT(GetAsyncKeyState(c.downKey), 0);
  EXPECT_EQ(GetAsyncKeyState(c.upKey), 0);
  Post(WM_KEYUP, c.key, c.flags | static_cast<LPARAM>(0xC0000001u));
  TakeAll();
  EXPECT_EQ(GetAsyncKeyState(c.downKey), 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, KeyboardStateFromMessages,
                         ::testing::Values(SideCase{"LeftControl", VK_CONTROL, 0x001D0000, VK_LCONTROL, VK_RCONTROL},
                                           SideCase{"RightControl", VK_CONTROL, 0x011D0000, VK_RCONTROL, VK_LCONTROL},
                                           SideCase{"LeftAlt", VK_MENU, 0x00380000, VK_LMENU, VK_RMENU},
                                           SideCase{"RightAlt", VK_MENU, 0x01380000, VK_RMENU, VK_LMENU},
                                           SideCase{"LeftShift", VK_SHIFT, 0x002A0000, VK_LSHIFT, VK_RSHIFT},
                                           SideCase{"RightShift", VK_SHIFT, 0x00360000, VK_RSHIFT, VK_LSHIFT},
                                           SideCase{"SidedKeyItself", VK_LCONTROL, 0, VK_LCONTROL, VK_RCONTROL},
                                           SideCase{"Escape", VK_ESCAPE, 0x00010000, VK_ESCAPE, 'A'}),
                         [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardHooks, HookSeesTheStateOfItsOwnKey) {
  Post(WM_KEYDOWN, VK_CONTROL, 0x001D0001);
  Post(WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC01D0001u));
  TakeAll();
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_TRUE(g_calls[0].controlDown);
  EXPECT_FALSE(g_calls[2].controlDown);
}

TEST_F(KeyboardHooks, AnotherThreadsKeysDoNotReachTheHooks) {
  uitest::OnFreshThread([] {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, 'A', 1));
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(UnhookWindowsHookEx(g_first));
  });
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(KeyboardHooks, UnhookedHookIsSkipped) {
  ASSERT_TRUE(UnhookWindowsHookEx(g_second));
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  Post(WM_KEYDOWN, 'A', 1);
  TakeAll();
  ASSERT_EQ(g_calls.size(), 1u);
}

}  // namespace
