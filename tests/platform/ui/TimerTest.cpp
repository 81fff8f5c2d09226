// Timers on the test clock: when and in which order they fire, one WM_TIMER however late, their phase, replacing
// and killing them, timer procedures, thread timers, and waits that wake for timers and time-outs.
#include <atomic>

#include "UiTestSupport.h"
#include "platform/ui/Timers.h"

namespace uitest {
namespace {

class TimerTest : public UiTest {
 protected:
  ClockAtStart start_;
  platform::TestClock& clock() { return start_.Clock(); }
};

// The WM_TIMERs waiting now, as (window, id), taken out in order.
std::vector<std::pair<HWND, UINT_PTR>> DueTimers() {
  std::vector<std::pair<HWND, UINT_PTR>> due;
  MSG message{};
  while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) due.emplace_back(message.hwnd, message.wParam);
  return due;
}

std::atomic<int> g_procCalls{0};
std::atomic<DWORD> g_procTick{0};
std::atomic<UINT_PTR> g_procId{0};

void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD tick) {
  EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
  g_procId = id;
  g_procTick = tick;
  ++g_procCalls;
}

using Timers = std::vector<std::pair<HWND, UINT_PTR>>;

TEST_F(TimerTest, TimersFireInDueOrderOncePerLapse) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_EQ(SetTimer(window, 1, 100, nullptr), 1u);
    ASSERT_EQ(SetTimer(window, 2, 250, nullptr), 2u);
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 300, nullptr);
    ASSERT_NE(threadTimer, 0u);
    clock().Advance(99);
    EXPECT_TRUE(DueTimers().empty());
    clock().Advance(1);
    EXPECT_EQ(DueTimers(), (Timers{{window, 1}}));
    clock().Advance(250);  // timer 1 was due again at 200 and 300: one message for both
    EXPECT_EQ(DueTimers(), (Timers{{window, 1}, {window, 2}, {nullptr, threadTimer}}));
    clock().Advance(49);
    EXPECT_TRUE(DueTimers().empty());
    clock().Advance(1);  // the phase is kept: timer 1 is due at 400, not 100 ms after it was taken at 350
    EXPECT_EQ(DueTimers(), (Timers{{window, 1}}));
    clock().Advance(100);
    EXPECT_EQ(DueTimers(), (Timers{{window, 1}, {window, 2}}));
    DestroyWindow(window);
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  });
}

TEST_F(TimerTest, PostedMessagesComeBeforeTimersAndNoRemoveKeepsTheTimer) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_NE(SetTimer(window, 7, 50, nullptr), 0u);
    clock().Advance(50);
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.time, 1000050u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE)) << "the range leaves out WM_TIMER";
    EXPECT_EQ(DueTimers(), (Timers{{window, 7}}));
    DestroyWindow(window);
  });
}

TEST_F(TimerTest, ReplacingResetsAndKillingStops) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_NE(SetTimer(window, 1, 100, nullptr), 0u);
    clock().Advance(80);
    ASSERT_NE(SetTimer(window, 1, 100, nullptr), 0u);  // due again 100 ms from now
    clock().Advance(80);
    EXPECT_TRUE(DueTimers().empty());
    clock().Advance(20);
    EXPECT_EQ(DueTimers(), (Timers{{window, 1}}));
    EXPECT_TRUE(KillTimer(window, 1));
    clock().Advance(1000);
    EXPECT_TRUE(DueTimers().empty());
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DestroyWindow(window);
  });
}

TEST_F(TimerTest, IntervalIsKeptWithinTheWindowsRange) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_NE(SetTimer(window, 3, 0, nullptr), 0u);
    clock().Advance(USER_TIMER_MINIMUM - 1);
    EXPECT_TRUE(DueTimers().empty());
    clock().Advance(1);
    EXPECT_EQ(DueTimers(), (Timers{{window, 3}}));
    DestroyWindow(window);
  });
}

TEST_F(TimerTest, DispatchCallsTheTimerProcedureInsteadOfTheWindow) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    g_procCalls = 0;
    ASSERT_NE(SetTimer(window, 4, 30, CountingTimerProc), 0u);
    clock().Advance(30);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(CountingTimerProc));
    clock().Advance(5);
    DispatchMessageW(&message);
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_EQ(g_procId, 4u);
    EXPECT_EQ(g_procTick, 1000035u);
    EXPECT_EQ(Log().Count(window, WM_TIMER), 0u);
    // A WM_TIMER naming a procedure that is no timer's goes to the window.
    MSG forged = message;
    forged.wParam = 99;
    DispatchMessageW(&forged);
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_EQ(Log().Count(window, WM_TIMER), 1u);
    DestroyWindow(window);
  });
}

TEST_F(TimerTest, ThreadTimersGetIdsOfTheirOwnAndCanBeReplaced) {
  OnFreshThread([&] {
    const UINT_PTR first = SetTimer(nullptr, 0, 100, nullptr);
    const UINT_PTR second = SetTimer(nullptr, 0, 100, nullptr);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    const UINT_PTR unknown = second + 1000;
    const UINT_PTR fresh = SetTimer(nullptr, unknown, 100, nullptr);
    EXPECT_NE(fresh, unknown) << "an id that names no timer is ignored";
    EXPECT_EQ(SetTimer(nullptr, first, 500, nullptr), first);
    clock().Advance(100);
    EXPECT_EQ(DueTimers(), (Timers{{nullptr, second}, {nullptr, fresh}}));
    clock().Advance(400);  // the two short timers have waited since 200, the replaced one fell due just now
    EXPECT_EQ(DueTimers(), (Timers{{nullptr, second}, {nullptr, fresh}, {nullptr, first}}));
    for (UINT_PTR id : {first, second, fresh}) EXPECT_TRUE(KillTimer(nullptr, id));
  });
}

TEST_F(TimerTest, DestroyingTheWindowKillsItsTimers) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_NE(SetTimer(window, 1, 10, nullptr), 0u);
    clock().Advance(10);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(DueTimers().empty());
  });
}

TEST_F(TimerTest, OnlyTheWindowsThreadSetsItsTimers) {
  LoopThread loop;
  HWND foreign = loop.MakeWindow();
  OnFreshThread([&] {
    SetLastError(0);
    EXPECT_EQ(SetTimer(foreign, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_OF_OTHER_THREAD));
    SetLastError(0);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7777770)), 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  });
}

TEST_F(TimerTest, GetMessageWakesWhenTheClockReachesATimer) {
  LoopThread loop;
  HWND window = loop.MakeWindow();
  loop.Run([&] { ASSERT_NE(SetTimer(window, 9, 1000, nullptr), 0u); });
  AdvanceUntil(
      clock(), [&] { return Log().Count(window, WM_TIMER) > 0; }, 250);
  const std::vector<Call> calls = Log().Calls();
  const auto timer = std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.message == WM_TIMER; });
  ASSERT_NE(timer, calls.end());
  EXPECT_EQ(timer->wParam, 9u);
  EXPECT_EQ(timer->threadId, loop.Id());
}

TEST_F(TimerTest, PumpRunsTimersUntilTheConditionHolds) {
  OnFreshThread([&] {
    g_procCalls = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 100, CountingTimerProc);
    clock().Advance(100);
    EXPECT_EQ(platform::PumpMessagesWhile([] { return g_procCalls == 0; }, INFINITE),
              platform::PumpResult::kConditionMet);
    EXPECT_EQ(g_procCalls, 1);
    KillTimer(nullptr, id);
  });
}

TEST_F(TimerTest, PumpTimesOutOnThePlatformClock) {
  std::atomic<bool> finished{false};
  platform::PumpResult result = platform::PumpResult::kConditionMet;
  std::thread waiter([&] {
    result = platform::PumpMessagesWhile([] { return true; }, 5000);
    finished = true;
  });
  AdvanceUntil(
      clock(), [&] { return finished.load(); }, 500);
  waiter.join();
  EXPECT_EQ(result, platform::PumpResult::kTimedOut);
}

TEST_F(TimerTest, PumpDispatchesPostedMessagesAndStopsAtQuit) {
  OnFreshThread([&] {
    HWND window = MakeWindow();
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 0, 0));
    EXPECT_EQ(platform::PumpMessagesWhile([] { return true; }, INFINITE), platform::PumpResult::kQuit);
    EXPECT_EQ(Log().MessagesOf(window, {WM_APP, WM_APP + 1}), (std::vector<UINT>{WM_APP, WM_APP + 1}));
    MSG message{};
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 0) << "the quit request is kept for the thread's own loop";
    EXPECT_EQ(message.wParam, 3u);
    DestroyWindow(window);
  });
}

TEST_F(TimerTest, PumpNoticesAConditionSetByAnotherThread) {
  std::promise<DWORD> started;
  std::atomic<bool> done{false};
  platform::PumpResult result = platform::PumpResult::kTimedOut;
  std::thread waiter([&] {
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    started.set_value(GetCurrentThreadId());
    result = platform::PumpMessagesWhile([&] { return !done; }, INFINITE);
  });
  const DWORD waiterId = started.get_future().get();
  done = true;
  platform::WakeMessageWait(waiterId);
  waiter.join();
  EXPECT_EQ(result, platform::PumpResult::kConditionMet);
}

TEST_F(TimerTest, WaitMessageReturnsForATimerThatFellDue) {
  std::atomic<bool> finished{false};
  std::thread waiter([&] {
    const UINT_PTR id = SetTimer(nullptr, 0, 200, nullptr);
    EXPECT_TRUE(WaitMessage());
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    KillTimer(nullptr, id);
    finished = true;
  });
  AdvanceUntil(
      clock(), [&] { return finished.load(); }, 50);
  waiter.join();
}

}  // namespace
}  // namespace uitest
