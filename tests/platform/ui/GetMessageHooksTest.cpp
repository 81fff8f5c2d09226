// Message hooks of a thread: called for every message GetMessageW and PeekMessageW with PM_REMOVE take out (not for
// a look without removal), newest first through CallNextHookEx, what they leave in the message being what the
// thread receives, and hooks that stay with their own thread.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Hooks.h"

namespace {

struct Seen {
  int hook;
  WPARAM removal;
  UINT message;
};

std::vector<Seen> g_seen;
HHOOK g_newer = nullptr;
HHOOK g_older = nullptr;
// Messages to this window are emptied by the newer hook, as a host empties the keys a control has translated.
HWND g_emptied = nullptr;

LRESULT CALLBACK NewerHook(int code, WPARAM removal, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  g_seen.push_back({1, removal, message->message});
  if (code == HC_ACTION && message->hwnd == g_emptied && g_emptied) *message = MSG{};
  return CallNextHookEx(g_newer, code, removal, lParam);
}

LRESULT CALLBACK OlderHook(int code, WPARAM removal, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  g_seen.push_back({2, removal, message->message});
  if (message->message == WM_USER + 1) message->wParam *= 10;
  return CallNextHookEx(g_older, code, removal, lParam);
}

class GetMessageHooks : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    g_seen.clear();
    g_emptied = nullptr;
    g_older = SetWindowsHookExW(WH_GETMESSAGE, OlderHook, nullptr, 0);
    g_newer = SetWindowsHookExW(WH_GETMESSAGE, NewerHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_older, nullptr);
    ASSERT_NE(g_newer, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_newer);
    UnhookWindowsHookEx(g_older);
    uitest::UiTest::TearDown();
  }
};

TEST_F(GetMessageHooks, EachRemovedMessageGoesThroughTheChainAndArrivesAsTheHooksLeftIt) {
  const HWND window = uitest::MakeWindow(u"hooked");
  PostMessageW(window, WM_USER + 1, 4, 0);
  MSG message{};
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER + 1);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.wParam, 40u);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hook, 1);
  EXPECT_EQ(g_seen[1].hook, 2);
  EXPECT_EQ(g_seen[0].removal, static_cast<WPARAM>(PM_REMOVE));

  g_emptied = window;
  PostMessageW(window, WM_USER + 2, 7, 8);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_NULL);
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(message.lParam, 0);
  DestroyWindow(window);
}

TEST_F(GetMessageHooks, ALookWithoutRemovalCallsNoHook) {
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(g_seen.empty());
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(GetMessageHooks, AnUnhookedHookIsNoLongerCalled) {
  ASSERT_TRUE(UnhookWindowsHookEx(g_older));
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 4, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 4u);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].hook, 1);
  g_older = SetWindowsHookExW(WH_GETMESSAGE, OlderHook, nullptr, 0);
}

TEST_F(GetMessageHooks, AnotherThreadsMessagesPassNoHookOfThisThread) {
  uitest::OnFreshThread([] {
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 4, 0);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4u);
    EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE, OlderHook, nullptr, GetCurrentThreadId() + 1), nullptr);
  });
  EXPECT_TRUE(g_seen.empty());
}

}  // namespace
