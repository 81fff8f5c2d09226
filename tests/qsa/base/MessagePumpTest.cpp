#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/MessagePump.h"

namespace {

std::vector<UINT> g_handled;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_KEYDOWN) g_handled.push_back(message);
  return DefWindowProcW(window, message, wParam, lParam);
}

class MessagePumpTest : public ::testing::Test {
 protected:
  MessagePumpTest() {
    g_handled.clear();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordingProcedure;
    windowClass.lpszClassName = u"OrvekPumpTest";
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, u"OrvekPumpTest", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  }
  ~MessagePumpTest() override { DestroyWindow(window); }

  static bool Waiting() {
    MSG message{};
    return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
  }

  HWND window = nullptr;
};

TEST_F(MessagePumpTest, DispatchesTheRangeAndLeavesTheRest) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(window, WM_USER + 5, 0, 0));
  ASSERT_TRUE(PostMessageW(window, WM_APP + 2, 0, 0));
  PumpMessages(WM_APP, WM_APP + 10);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  EXPECT_TRUE(Waiting());
  PumpMessages(0, 0);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_USER + 5}));
  EXPECT_FALSE(Waiting());
}

TEST_F(MessagePumpTest, ReturnsAtOnceWhenNothingWaitsAndTranslatesKeys) {
  PumpMessages(0, 0);
  EXPECT_TRUE(g_handled.empty());
  ASSERT_TRUE(PostMessageW(window, WM_KEYDOWN, 'A', 0));
  PumpMessages(0, 0);
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
}

}  // namespace
