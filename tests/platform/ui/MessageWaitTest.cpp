// Waits on a message queue block on what they wait for: a timer of the test clock fires as soon as the test moves
// the clock, however far, and a wait for a timer of the real clock wakes when it falls due, not in slices before.
#include <future>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Timers.h"

namespace uitest {
namespace {

constexpr UINT kTenMinutesMs = 10 * 60 * 1000;

// What a thread saw while it waited in GetMessage for its one timer.
struct TimerWait {
  UINT message = 0;
  ULONGLONG wakeups = 0;
};

// Sets a thread timer, reports the thread's id, then waits in GetMessage until the timer's WM_TIMER comes.
TimerWait WaitForTimer(UINT interval, std::promise<DWORD>* ready) {
  const std::shared_ptr<platform::MessageQueue> queue = platform::MessageQueue::Current();
  const UINT_PTR id = SetTimer(nullptr, 0, interval, nullptr);
  const ULONGLONG before = queue->Wakeups();
  if (ready != nullptr) ready->set_value(GetCurrentThreadId());
  MSG message{};
  GetMessageW(&message, nullptr, 0, 0);
  KillTimer(nullptr, id);
  return {message.message, queue->Wakeups() - before};
}

TEST(MessageWait, ATimerOfTheTestClockFiresWhenTheClockIsMovedPastIt) {
  ClockAtStart start;
  std::promise<DWORD> ready;
  std::future<DWORD> waiterId = ready.get_future();
  std::future<TimerWait> seen = std::async(std::launch::async, [&] { return WaitForTimer(kTenMinutesMs, &ready); });
  ASSERT_TRUE(AwaitQueueWait(waiterId.get()));
  start.Clock().Advance(kTenMinutesMs);
  const TimerWait wait = seen.get();
  EXPECT_EQ(wait.message, static_cast<UINT>(WM_TIMER));
  EXPECT_GE(wait.wakeups, 1u);
}

TEST(MessageWait, AWaitForARealTimerWakesWhenItFallsDueNotBefore) {
  constexpr UINT kIntervalMs = 150;
  const TimerWait wait = std::async(std::launch::async, [] { return WaitForTimer(kIntervalMs, nullptr); }).get();
  EXPECT_EQ(wait.message, static_cast<UINT>(WM_TIMER));
  // One wake-up when the timer falls due; a second allows for a spurious one. A wait that read the clock in slices
  // would have woken about 30 times.
  EXPECT_LE(wait.wakeups, 2u);
}

}  // namespace
}  // namespace uitest
