// Listeners of the test clock: told of every move after the new time is in force, with the tick count read
// together with whether a test clock gives it, and no longer told once they are gone.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/Clock.h"

namespace {

SYSTEMTIME Noon() {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 1;
  st.wHour = 12;
  return st;
}

TEST(ClockMoveListener, IsToldOfEveryMoveAfterItTookEffect) {
  std::vector<platform::TickReading> seen;
  platform::ClockMoveListener listener([&] { seen.push_back(platform::ReadTickCount()); });
  {
    platform::TestClock clock(Noon(), 500);
    clock.Advance(600000);
    clock.SetTickCount(42);
    SYSTEMTIME later = Noon();
    later.wHour = 13;
    clock.SetSystemTime(later);
  }
  ASSERT_EQ(seen.size(), 5u);
  const ULONGLONG ticks[] = {500, 600500, 42, 42};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(seen[i].testClock) << i;
    EXPECT_EQ(seen[i].tickCount, ticks[i]) << i;
  }
  EXPECT_FALSE(seen[4].testClock) << "told after the test clock was removed";
}

TEST(ClockMoveListener, IsNotToldOnceGone) {
  int told = 0;
  platform::TestClock clock(Noon());
  {
    platform::ClockMoveListener listener([&] { ++told; });
    clock.Advance(1);
  }
  clock.Advance(1);
  EXPECT_EQ(told, 1);
}

}  // namespace
