#include <gtest/gtest.h>

#include "platform/kernel/Clock.h"
#include "qsa/base/TickTimer.h"

namespace {

constexpr SYSTEMTIME kSomeDay = {2024, 4, 3, 3, 10, 20, 30, 0};

class TickTimerAt : public ::testing::TestWithParam<ULONGLONG> {
 protected:
  platform::TestClock clock{kSomeDay, GetParam()};
};

// From any start, also just before the 32-bit tick counter wraps: not passed at 999 and 1000 ms, passed at
// 1001 ms, and a new interval begins then.
TEST_P(TickTimerAt, IntervalPassesAfterMoreThanItsLength) {
  CTickTimer timer(1000);
  clock.Advance(999);
  EXPECT_FALSE(timer.IsElapsed());
  clock.Advance(1);
  EXPECT_FALSE(timer.IsElapsed());
  EXPECT_EQ(timer.GetElapsed(), 1000u);
  clock.Advance(1);
  EXPECT_TRUE(timer.IsElapsed());
  EXPECT_EQ(timer.GetElapsed(), 1001u);
  EXPECT_FALSE(timer.IsElapsed());
  clock.Advance(1001);
  EXPECT_TRUE(timer.IsElapsed());
}

INSTANTIATE_TEST_SUITE_P(Starts, TickTimerAt,
                         ::testing::Values(0ull, 123456ull, 0xFFFFFFFFull - 500, 0xFFFFFFFFull - 999, 0xFFFFFFFFull,
                                           0x100000000ull, 0x700000000ull + 17));

TEST(TickTimer, ZeroIntervalPassesAfterOneMillisecond) {
  platform::TestClock clock(kSomeDay, 0xFFFFFFFFull);
  CTickTimer timer(0);
  EXPECT_FALSE(timer.IsElapsed());
  clock.Advance(1);
  EXPECT_TRUE(timer.IsElapsed());
}

TEST(TickTimer, RestartAndSetIntervalBeginAnewFromNow) {
  platform::TestClock clock(kSomeDay, 5000);
  CTickTimer timer(100);
  clock.Advance(90);
  timer.Restart();
  clock.Advance(90);
  EXPECT_FALSE(timer.IsElapsed());
  timer.SetInterval(50);
  EXPECT_EQ(timer.GetInterval(), 50u);
  clock.Advance(50);
  EXPECT_FALSE(timer.IsElapsed());
  clock.Advance(1);
  EXPECT_TRUE(timer.IsElapsed());
}

// The difference of the 32-bit counts is the time passed; it must not turn into a huge or negative span.
TEST(TickTimer, WrapDoesNotLookLikeAgesOrLikeNoTime) {
  platform::TestClock clock(kSomeDay, 0xFFFFFF00ull);
  CTickTimer timer(60000);
  clock.Advance(0x200);
  EXPECT_FALSE(timer.IsElapsed());
  EXPECT_EQ(timer.GetElapsed(), 0x200u);
  clock.Advance(60000);
  EXPECT_TRUE(timer.IsElapsed());
}

}  // namespace
