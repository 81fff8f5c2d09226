// Messages to HWND_BROADCAST: posted or sent to every top-level window of the process, on this thread and on
// others, and to no child or message-only window.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {

// Checks which windows a message to HWND_BROADCAST reaches when it is sent, sent with a time
// limit, or posted. The fixture builds five windows for each test, four on the test's own thread
// and one on a loop thread, and the tests compare counts from the shared call log in that fixed
// order. The posted case must drain the queues before it counts, because a posted message is not
// handled by the call that posts it.
constexpr UINT kNote = WM_HOTKEY;

class Broadcast : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    first_ = uitest::MakeWindow(u"first");
    second_ = uitest::MakeWindow(u"second", WS_POPUP);
    child_ = uitest::MakeWindow(u"child", WS_CHILD, first_, 5);
    messageOnly_ = uitest::MakeWindow(u"message only", 0, HWND_MESSAGE);
    foreign_ = loop_.MakeWindow(u"other thread");
  }
  void TearDown() override {
    // Only the thread that created a window can destroy it, so this one is destroyed on its loop
    // thread.
    loop_.Run([this] { DestroyWindow(foreign_); });
    DestroyWindow(messageOnly_);
    // Destroying the parent destroys child_ too, which is why the child has no call of its own
    // here.
    DestroyWindow(first_);
    DestroyWindow(second_);
    uitest::UiTest::TearDown();
  }

  // How often each window (first, second, child, message-only, other thread's) received the note.
  std::vector<size_t> Received() const {
    std::vector<size_t> counts;
    for (HWND window : {first_, second_, child_, messageOnly_, foreign_}) {
      counts.push_back(uitest::Log().Count(window, kNote));
    }
    return counts;
  }

  uitest::LoopThread loop_;
  HWND first_ = nullptr;
  HWND second_ = nullptr;
  HWND child_ = nullptr;
  HWND messageOnly_ = nullptr;
  HWND foreign_ = nullptr;
};

TEST_F(Broadcast, ASentMessageReachesEveryTopLevelWindowOnce) {
  EXPECT_EQ(SendMessageW(HWND_BROADCAST, kNote, 2, 43), 0);
  EXPECT_EQ(Received(), (std::vector<size_t>{1, 1, 0, 0, 1}));
  const std::vector<uitest::Call> calls = uitest::Log().Calls();
  for (const uitest::Call& call : calls) {
    if (call.message != kNote) continue;
    EXPECT_EQ(call.wParam, 2u);
    EXPECT_EQ(call.lParam, 43);
    EXPECT_EQ(call.threadId, call.window == foreign_ ? loop_.Id() : GetCurrentThreadId());
  }
}

TEST_F(Broadcast, ASendWithATimeLimitAnswersZero) {
  // Starts at a value other than zero, so the check below proves that the call wrote the result.
  DWORD_PTR result = 99;
  EXPECT_NE(SendMessageTimeoutW(HWND_BROADCAST, kNote, 2, 43, SMTO_NORMAL, 5000, &result), 0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Received(), (std::vector<size_t>{1, 1, 0, 0, 1}));
}

TEST_F(Broadcast, APostedMessageWaitsInTheQueueOfEachTopLevelWindow) {
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, kNote, 2, 43));
  EXPECT_EQ(uitest::DrainMessages(first_), std::vector<UINT>{kNote});
  EXPECT_EQ(uitest::DrainMessages(second_), std::vector<UINT>{kNote});
  EXPECT_EQ(uitest::DrainMessages(), std::vector<UINT>{});
  loop_.Run([] {});
  EXPECT_EQ(uitest::Log().Count(foreign_, kNote), 1u);
  // The lParam of WM_SETTEXT points to text that need not outlive the call, so the message can be
  // sent but not posted.
  EXPECT_FALSE(PostMessageW(HWND_BROADCAST, WM_SETTEXT, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

}  // namespace
