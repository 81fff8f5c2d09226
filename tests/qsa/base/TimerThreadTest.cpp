// The timer-driven worker on the test clock: the run at once, a run for each time the timer comes due, the end a
// task's false answer brings, and stopping a thread that waits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/kernel/Clock.h"
#include "qsa/base/TimerThread.h"

namespace {

constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};
constexpr UINT kInterval = 60000;

class TimerThreadTest : public ::testing::Test {
 protected:
  // The task: counts its runs, notes whether it saw its own thread as elsewhere, and answers false from run
  // `lastRun` on.
  bool Task() {
    const std::lock_guard<std::mutex> hold(m_lock);
    ++m_runs;
    m_sawItselfElsewhere = m_sawItselfElsewhere || m_worker.RunningElsewhere();
    m_changed.notify_all();
    return m_runs < m_lastRun;
  }
  bool Start(bool runAtOnce) {
    return m_worker.Start(kInterval, runAtOnce, [this] { return Task(); });
  }
  // Waits until the task has run count times; false when that does not come within a generous bound.
  bool WaitForRuns(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_runs >= count; });
  }
  int Runs() {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_runs;
  }

  platform::TestClock m_clock{kSomeDay, 1000};
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_runs = 0;
  int m_lastRun = 1000;
  bool m_sawItselfElsewhere = false;
  CTimerThread m_worker;
};

TEST_F(TimerThreadTest, RunsAtOnceWhenAskedThenEachTimeTheTimerComesDue) {
  ASSERT_TRUE(Start(true));
  ASSERT_TRUE(WaitForRuns(1));
  m_clock.Advance(kInterval);
  ASSERT_TRUE(WaitForRuns(2));
  m_clock.Advance(kInterval);
  ASSERT_TRUE(WaitForRuns(3));
  EXPECT_TRUE(m_worker.RunningElsewhere());
  m_worker.Stop();
  EXPECT_FALSE(m_worker.Running());
  EXPECT_EQ(Runs(), 3);
  EXPECT_FALSE(m_sawItselfElsewhere);
}

TEST_F(TimerThreadTest, WithoutRunAtOnceTheFirstRunWaitsForTheTimer) {
  ASSERT_TRUE(Start(false));
  m_clock.Advance(kInterval - 1);
  m_clock.Advance(1);
  ASSERT_TRUE(WaitForRuns(1));
  m_worker.Stop();
  EXPECT_EQ(Runs(), 1);
}

TEST_F(TimerThreadTest, AFalseAnswerEndsTheRunsAndAStoppedWorkerStartsAgain) {
  m_lastRun = 2;
  ASSERT_TRUE(Start(true));
  ASSERT_TRUE(WaitForRuns(1));
  m_clock.Advance(kInterval);
  ASSERT_TRUE(WaitForRuns(2));
  m_worker.Stop();
  EXPECT_EQ(Runs(), 2);
  m_lastRun = 1000;
  ASSERT_TRUE(Start(true));
  ASSERT_TRUE(WaitForRuns(3));
}

TEST_F(TimerThreadTest, ASecondStartIsRefusedAndStopIsHarmlessWhenStopped) {
  m_worker.Stop();
  ASSERT_TRUE(Start(false));
  EXPECT_FALSE(Start(true));
  m_worker.Stop();
  m_worker.Stop();
  EXPECT_FALSE(m_worker.Running());
  EXPECT_FALSE(m_worker.RunningElsewhere());
  EXPECT_EQ(Runs(), 0);
}

}  // namespace
