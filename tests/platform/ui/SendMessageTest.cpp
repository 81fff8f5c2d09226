// Sent messages: called at once on the window's own thread, answered by another thread while it pumps or waits,
// sends back and forth without deadlock, time limits on the platform clock, hung receivers and receivers that end.
#include <atomic>
#include <memory>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/MessageQueue.h"

namespace uitest {
namespace {

constexpr UINT kAskThread = WM_APP + 10;
constexpr UINT kAskBack = WM_APP + 11;
constexpr UINT kPing = WM_APP + 12;

class SendMessageTest : public UiTest {};

// A thread that made a window and then blocks without looking at its queue until released; then it looks at its
// queue once (handling what was sent to it) or ends without looking.
class BusyThread {
 public:
  BusyThread() {
    std::promise<HWND> made;
    thread_ = std::thread([this, &made] {
      made.set_value(MakeWindow());
      if (release_.get_future().get()) DrainMessages();
    });
    window_ = made.get_future().get();
  }
  ~BusyThread() {
    if (thread_.joinable()) Finish(true);
  }
  HWND Window() const { return window_; }
  void Finish(bool lookAtQueue) {
    release_.set_value(lookAtQueue);
    thread_.join();
  }

 private:
  std::thread thread_;
  std::promise<bool> release_;
  HWND window_ = nullptr;
};

TEST_F(SendMessageTest, OwnWindowIsCalledAtOnceAndAnswers) {
  OnFreshThread([] {
    HWND window = MakeWindow();
    SetHandler([](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
      if (m != kPing) return false;
      *result = static_cast<LRESULT>(wp) + lp;
      return true;
    });
    EXPECT_EQ(SendMessageW(window, kPing, 40, 2), 42);
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(window, kPing, 1, 2, SMTO_NORMAL, 0, &answer), 1);
    EXPECT_EQ(answer, 3u);
    EXPECT_EQ(Log().Count(window, kPing), 2u);
    DestroyWindow(window);
  });
}

TEST_F(SendMessageTest, UnknownWindowAnswersZeroWithError) {
  SetLastError(0);
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7777770)), kPing, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(SendMessageTest, OtherThreadAnswersWhileItPumps) {
  LoopThread loop;
  HWND window = loop.MakeWindow();
  SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
    if (m != kAskThread) return false;
    *result = static_cast<LRESULT>(GetCurrentThreadId());
    return true;
  });
  OnFreshThread([&] {
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(window, kAskThread, 0, 0)), loop.Id());
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(window, kAskThread, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 60000, &answer), 1);
    EXPECT_EQ(static_cast<DWORD>(answer), loop.Id());
  });
  for (const Call& call : Log().Calls()) {
    if (call.message == kAskThread) {
      EXPECT_EQ(call.threadId, loop.Id());
    }
  }
}

TEST_F(SendMessageTest, SendsBackToTheWaitingSenderDoNotDeadlock) {
  LoopThread loop;
  HWND remote = loop.MakeWindow();
  OnFreshThread([&] {
    HWND local = MakeWindow();
    SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
      if (w == remote && m == kAskBack) {
        *result = SendMessageW(local, kPing, wp, 0) + 1;
        return true;
      }
      if (w == local && m == kPing) {
        *result = static_cast<LRESULT>(wp) * 10;
        return true;
      }
      return false;
    });
    EXPECT_EQ(SendMessageW(remote, kAskBack, 4, 0), 41);
    const auto pings = Log().Calls();
    for (const Call& call : pings) {
      if (call.window == local && call.message == kPing) {
        EXPECT_EQ(call.threadId, GetCurrentThreadId());
      }
    }
    EXPECT_EQ(Log().Count(local, kPing), 1u);
    DestroyWindow(local);
  });
}

TEST_F(SendMessageTest, BlockingSenderHandlesNoSendsMeanwhile) {
  LoopThread loop;
  HWND remote = loop.MakeWindow();
  OnFreshThread([&] {
    HWND local = MakeWindow();
    std::atomic<bool> answeredWhileBlocked{false};
    SetHandler([&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* result) {
      if (w == remote && m == kAskBack) {
        // Posting instead of sending: a send would wait for the blocked caller forever.
        PostMessageW(local, kPing, 0, 0);
        *result = 5;
        return true;
      }
      if (w == local && m == kPing) answeredWhileBlocked = true;
      return false;
    });
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(remote, kAskBack, 0, 0, SMTO_BLOCK, 60000, &answer), 1);
    EXPECT_EQ(answer, 5u);
    EXPECT_FALSE(answeredWhileBlocked);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, local, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, kPing);
    DestroyWindow(local);
  });
}

TEST_F(SendMessageTest, TimeLimitRunsOnThePlatformClockAndTakesTheMessageBack) {
  ClockAtStart start;
  BusyThread busy;
  std::atomic<bool> finished{false};
  LRESULT sent = -1;
  DWORD error = 0;
  std::thread sender([&] {
    DWORD_PTR answer = 0;
    sent = SendMessageTimeoutW(busy.Window(), kPing, 0, 0, SMTO_NORMAL, 1000, &answer);
    error = GetLastError();
    finished = true;
  });
  AdvanceUntil(start.Clock(), [&] { return finished.load(); });
  sender.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
  busy.Finish(true);
  EXPECT_EQ(Log().Count(busy.Window(), kPing), 0u) << "a message that timed out was still handled";
}

TEST_F(SendMessageTest, HungReceiverIsGivenUpAtOnce) {
  ClockAtStart start;
  BusyThread busy;
  start.Clock().Advance(platform::MessageQueue::kHungAfterMs + 1);
  SetLastError(0);
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeoutW(busy.Window(), kPing, 0, 0, SMTO_ABORTIFHUNG, 60000, &answer), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST_F(SendMessageTest, ReceiverWaitingForMessagesIsNotHung) {
  ClockAtStart start;
  LoopThread loop;
  HWND window = loop.MakeWindow();
  // The loop thread goes back to its wait after making the window; only a thread that waits is never hung.
  const std::shared_ptr<platform::MessageQueue> queue = platform::MessageQueue::OfThread(loop.Id());
  ASSERT_NE(queue, nullptr);
  const ULONGLONG later = GetTickCount64() + platform::MessageQueue::kHungAfterMs * 10;
  AwaitQueueWait(loop.Id());
  ASSERT_FALSE(queue->IsHung(later));
  start.Clock().Advance(platform::MessageQueue::kHungAfterMs * 3);
  OnFreshThread([&] {
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(window, kPing, 0, 0, SMTO_ABORTIFHUNG, 60000, &answer), 1);
  });
  EXPECT_EQ(Log().Count(window, kPing), 1u);
}

TEST_F(SendMessageTest, ReceiverThatEndsFailsTheSend) {
  BusyThread busy;
  LRESULT sent = -1;
  DWORD error = 0;
  std::promise<DWORD> senderId;
  std::thread sender([&] {
    senderId.set_value(GetCurrentThreadId());
    SetLastError(0);
    sent = SendMessageW(busy.Window(), kPing, 0, 0);
    error = GetLastError();
  });
  // The sender waits for its answer only once the message is in the receiver's queue; the thread ends then.
  EXPECT_TRUE(AwaitQueueWait(senderId.get_future().get()));
  busy.Finish(false);
  sender.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(Log().Count(busy.Window(), kPing), 0u);
  EXPECT_FALSE(IsWindow(busy.Window()));
}

}  // namespace
}  // namespace uitest
