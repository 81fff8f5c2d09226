// The process clock: FILETIME and SYSTEMTIME conversions against known values and glibc's calendar, the test
// clock and the tick count's wrap, and local time in fixed time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Checks the clock functions by turning times into single 64-bit counts of 100-nanosecond units
// since 1601 and comparing them with fixed values, glibc's calendar and the time zone database.
// Small helpers build, split, compare and print times for all the tests. A TestClock pins the
// current time and a ScopedTimeZone pins the zone; both act on the whole process and undo
// themselves when they go out of scope, so the tests must not run side by side in one process.
ULONGLONG ValueOf(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The reverse of ValueOf: 0x100000000 becomes a low half of 0 and a high half of 1.
FILETIME FileTimeOf(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Checks nothing, so tests can also build impossible dates such as 30 February. wDayOfWeek stays 0
// whatever the date is.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  st.wMilliseconds = ms;
  return st;
}

// Leaves out wDayOfWeek, because times made by Time() carry 0 there; tests that care about the
// weekday compare it separately.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string Text(const SYSTEMTIME& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u (dow %u)", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return text;
}

// Sets the process's time zone for one test and puts the previous one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* previous = std::getenv("TZ")) m_previous = previous;
    setenv("TZ", zone, 1);
    // The C library keeps its own parsed copy of the zone, and tzset makes it read TZ again.
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_previous) {
      setenv("TZ", m_previous->c_str(), 1);
    } else {
      // An unset TZ and an empty one mean different zones, so a variable that was not there is
      // removed and not set to an empty text.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty if TZ was not set when the object was made.
  std::optional<std::string> m_previous;
};

// One instant in both forms; dayOfWeek counts from Sunday as 0.
struct KnownTime {
  SYSTEMTIME time;
  ULONGLONG fileTime;
  WORD dayOfWeek;
};

class KnownTimes : public testing::TestWithParam<KnownTime> {};

TEST_P(KnownTimes, ConvertBothWays) {
  const KnownTime& row = GetParam();
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&row.time, &ft));
  EXPECT_EQ(ValueOf(ft), row.fileTime);
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_TRUE(SameTime(back, row.time)) << Text(back);
  EXPECT_EQ(back.wDayOfWeek, row.dayOfWeek);
}

// The rows sit on calendar edges: the first day, leap days, the day after February in 1900, which
// had no 29th, and the last full year that fits. One day is 86400 seconds times 10000000, or
// 864000000000 units. The end of 29 February 1604 is 1155 days less one millisecond, so
// 997920000000000 - 10000 = 997919999990000.
INSTANTIATE_TEST_SUITE_P(Calendar, KnownTimes,
                         testing::Values(KnownTime{Time(1601, 1, 1), 0, 1},
                                         KnownTime{Time(1601, 1, 2), 864000000000ULL, 2},
                                         KnownTime{Time(1970, 1, 1), 116444736000000000ULL, 4},
                                         KnownTime{Time(1604, 2, 29, 23, 59, 59, 999), 997919999990000ULL, 0},
                                         KnownTime{Time(1900, 3, 1), 94405824000000000ULL, 4},
                                         KnownTime{Time(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},
                                         KnownTime{Time(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ULL, 2},
                                         KnownTime{Time(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
                                         KnownTime{Time(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000ULL, 5}));

TEST(ClockConversion, AgreesWithGlibcCalendar) {
  // A fixed seed gives the same times in every run, so a failure can be repeated.
  std::mt19937_64 random(20240501);
  // The lower bound is the distance from 1970 back to 1601 in seconds, so the sum compared further
  // down never goes below zero.
  std::uniform_int_distribution<long long> seconds(-11644473600LL, 253402300799LL);  // 1601 to 9999
  for (int i = 0; i < 20000; ++i) {
    const time_t t = static_cast<time_t>(seconds(random));
    tm utc{};
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
    // from 1.
    const SYSTEMTIME st =
        Time(static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1), static_cast<WORD>(utc.tm_mday),
             static_cast<WORD>(utc.tm_hour), static_cast<WORD>(utc.tm_min), static_cast<WORD>(utc.tm_sec));
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    ASSERT_EQ(ValueOf(ft), static_cast<ULONGLONG>((t + 11644473600LL) * 10000000LL)) << Text(st);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ASSERT_TRUE(SameTime(back, st)) << Text(back);
    ASSERT_EQ(back.wDayOfWeek, utc.tm_wday) << Text(back);
  }
}

// The largest signed 64-bit value still converts, and one more, which sets the top bit, is
// refused. The result lies in 30828, a year that the opposite conversion rejects in the
// InvalidTimes rows, so this value cannot be tested as a round trip.
TEST(ClockConversion, LargestFileTimeReachesIntoYear30828) {
  const FILETIME largest = FileTimeOf(0x7FFFFFFFFFFFFFFFULL);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&largest, &st));
  EXPECT_TRUE(SameTime(st, Time(30828, 9, 14, 2, 48, 5, 477))) << Text(st);
  EXPECT_EQ(st.wDayOfWeek, 4);
  const FILETIME tooLarge = FileTimeOf(0x8000000000000000ULL);
  // Clears the last error, so the code checked below can only come from the call under test.
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

class InvalidTimes : public testing::TestWithParam<SYSTEMTIME> {};

TEST_P(InvalidTimes, AreRefused) {
  // Arbitrary marks in the output: a refused conversion must leave them as they are.
  FILETIME ft{123, 456};
  SetLastError(0);
  EXPECT_FALSE(SystemTimeToFileTime(&GetParam(), &ft)) << Text(GetParam());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ft.dwLowDateTime, 123u);
  EXPECT_EQ(ft.dwHighDateTime, 456u);
}

// Each row breaks one rule: a year outside 1601 to 30827, a month or day outside its range, or a
// time field one past its end. 1900 and 2100 are there because century years not divisible by 400
// have no leap day, and second 60 because leap seconds are not accepted.
INSTANTIATE_TEST_SUITE_P(Fields, InvalidTimes,
                         testing::Values(Time(1600, 12, 31), Time(30828, 1, 1), Time(2024, 0, 1), Time(2024, 13, 1),
                                         Time(2024, 1, 0), Time(2024, 1, 32), Time(2023, 2, 29), Time(1900, 2, 29),
                                         Time(2100, 2, 29), Time(2024, 2, 30), Time(2024, 4, 31), Time(2024, 1, 1, 24),
                                         Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 60),
                                         Time(2024, 1, 1, 0, 0, 0, 1000)));

TEST(ClockConversion, DayOfWeekOnInputIsIgnored) {
  SYSTEMTIME st = Time(2024, 5, 3);
  // A wrong weekday on purpose: 6 is Saturday, and the conversion must work it out from the date
  // instead.
  st.wDayOfWeek = 6;
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wDayOfWeek, 5);  // a Friday
}

TEST(ClockConversion, UnixTimesRoundTrip) {
  // The nanoseconds are a multiple of 100, the smallest step a FILETIME can hold; finer digits
  // would be lost on the way back.
  const timespec unixTime{1714694400, 123456700};
  const FILETIME ft = platform::FileTimeFromUnixTime(unixTime);
  EXPECT_EQ(ValueOf(ft), 116444736000000000ULL + 17146944001234567ULL);
  const timespec back = platform::UnixTimeFromFileTime(ft);
  EXPECT_EQ(back.tv_sec, unixTime.tv_sec);
  EXPECT_EQ(back.tv_nsec, unixTime.tv_nsec);
  // Five units are 500 nanoseconds before 1970. The nanoseconds must not be negative, so the
  // second is rounded down to -1 and the rest becomes 1000000000 - 500 = 999999500.
  const timespec beforeEpoch = platform::UnixTimeFromFileTime(FileTimeOf(116444736000000000ULL - 5));
  EXPECT_EQ(beforeEpoch.tv_sec, -1);
  EXPECT_EQ(beforeEpoch.tv_nsec, 999999500);
}

TEST(ClockConversion, CompareFileTimeOrdersAsUnsigned) {
  // The larger value has a low half of 0 and the smaller one 5, so a comparison that looked at the
  // low halves first would get the order wrong.
  const FILETIME small = FileTimeOf(5), large = FileTimeOf(0x100000000ULL), same = FileTimeOf(5);
  EXPECT_EQ(CompareFileTime(&small, &large), -1);
  EXPECT_EQ(CompareFileTime(&large, &small), 1);
  EXPECT_EQ(CompareFileTime(&small, &same), 0);
}

TEST(TestClockTest, AnswersEveryClockFunction) {
  platform::TestClock clock(Time(2024, 5, 3, 10, 20, 30, 400), 5000);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_TRUE(SameTime(now, Time(2024, 5, 3, 10, 20, 30, 400))) << Text(now);
  EXPECT_EQ(now.wDayOfWeek, 5);
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  FILETIME expected{};
  ASSERT_TRUE(SystemTimeToFileTime(&now, &expected));
  EXPECT_EQ(ValueOf(ft), ValueOf(expected));
  EXPECT_EQ(GetTickCount(), 5000u);

  // One advance moves both readings: 30.400 seconds plus 1.600 gives 32.000, and 5000 ticks become
  // 6600.
  clock.Advance(1600);
  GetSystemTime(&now);
  EXPECT_TRUE(SameTime(now, Time(2024, 5, 3, 10, 20, 32, 0))) << Text(now);
  EXPECT_EQ(GetTickCount64(), 6600u);

  // Time and ticks are set separately here; setting the count to 7 must leave the new date alone.
  clock.SetSystemTime(Time(2030, 1, 1));
  clock.SetTickCount(7);
  GetSystemTime(&now);
  EXPECT_TRUE(SameTime(now, Time(2030, 1, 1)));
  EXPECT_EQ(GetTickCount(), 7u);
}

TEST(TestClockTest, TickCountWrapsAt32Bits) {
  // Starts 16 ticks below the 32-bit limit. Advancing by 0x20 gives 0x100000010, of which
  // GetTickCount keeps the low 32 bits, 0x10, while GetTickCount64 shows the whole value.
  platform::TestClock clock(Time(2024, 1, 1), 0xFFFFFFF0ULL);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  clock.Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ULL);
}

// Code under test may really sleep, yet its fixed time moves only when the test says so.
TEST(TestClockTest, SleepDoesNotMoveTheTestClock) {
  platform::TestClock clock(Time(2024, 1, 1), 100);
  Sleep(0);
  Sleep(2);
  EXPECT_EQ(GetTickCount(), 100u);
}

TEST(TestClockTest, OnlyOneAtATimeAndValidTimesOnly) {
  // The refused date comes first: had the failed constructor left a clock installed, the valid one
  // on the next line would throw.
  EXPECT_THROW(platform::TestClock(Time(2024, 2, 30)), std::invalid_argument);
  platform::TestClock clock(Time(2024, 1, 1));
  EXPECT_THROW(platform::TestClock(Time(2024, 1, 1)), std::logic_error);
}

TEST(TestClockTest, RealClockRunsAgainAfterwards) {
  { platform::TestClock clock(Time(1999, 1, 1), 1); }
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // Passes only if the 1999 clock is gone, and it relies on the machine's own date being right.
  EXPECT_GE(now.wYear, 2024);
  const ULONGLONG first = GetTickCount64();
  // Two quick readings may fall within the same tick, so equal values are allowed.
  EXPECT_GE(GetTickCount64(), first);
}

TEST(LocalTime, FollowsTheProcessTimeZone) {
  const ScopedTimeZone zone("Europe/Berlin");
  platform::TestClock clock(Time(2024, 7, 1, 10, 0, 0, 250));
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_TRUE(SameTime(local, Time(2024, 7, 1, 12, 0, 0, 250))) << Text(local);
  // Half past eleven at night in UTC is already the next day in Berlin, so the date and the
  // weekday must move with the hour.
  clock.SetSystemTime(Time(2024, 1, 1, 23, 30));
  GetLocalTime(&local);
  EXPECT_TRUE(SameTime(local, Time(2024, 1, 2, 0, 30))) << Text(local);
  EXPECT_EQ(local.wDayOfWeek, 2);
}

TEST(LocalTime, FileTimeConversionsUseTodaysOffset) {
  const ScopedTimeZone zone("Europe/Berlin");
  // These two functions take the offset in force now, not the one of the converted date, so the
  // pinned July day makes a January time move by two hours.
  platform::TestClock summer(Time(2024, 7, 1));
  FILETIME winterUtc{};
  const SYSTEMTIME winter = Time(2024, 1, 15, 12);
  ASSERT_TRUE(SystemTimeToFileTime(&winter, &winterUtc));
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&winterUtc, &local));
  EXPECT_EQ(ValueOf(local) - ValueOf(winterUtc), 2ULL * 3600 * 10000000);  // summer's two hours, not winter's one
  FILETIME back{};
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(ValueOf(back), ValueOf(winterUtc));
}

TEST(LocalTime, NullZoneUsesTheOffsetOfTheDate) {
  const ScopedTimeZone zone("Europe/Berlin");
  // Unlike the file time functions, a null zone goes by the date given: noon UTC becomes 13:00 in
  // January and 14:00 in July.
  const SYSTEMTIME winter = Time(2024, 1, 15, 12), summer = Time(2024, 7, 15, 12);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  EXPECT_TRUE(SameTime(local, Time(2024, 1, 15, 13))) << Text(local);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
  EXPECT_TRUE(SameTime(local, Time(2024, 7, 15, 14))) << Text(local);
  SYSTEMTIME utc{};
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  EXPECT_TRUE(SameTime(utc, summer)) << Text(utc);
  const SYSTEMTIME invalid = Time(2024, 2, 30);
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &invalid, &local));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Biases are minutes to add to local time to reach UTC, so zones ahead of UTC are negative. Berlin
// has -60, and the daylight bias of -60 on top makes -120 in summer. StandardBias stays 0.
TIME_ZONE_INFORMATION Rules(LONG bias, SYSTEMTIME standardDate, SYSTEMTIME daylightDate) {
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = bias;
  zone.StandardDate = standardDate;
  zone.DaylightDate = daylightDate;
  zone.DaylightBias = -60;
  return zone;
}

// The wDay-th (5 = last) wDayOfWeek of a month at an hour, every year.
SYSTEMTIME Rule(WORD month, WORD dayOfWeek, WORD week, WORD hour) {
  // The year stays 0, which marks a rule that recurs yearly and not a single date. Rule(10, 0, 5,
  // 3) reads as the last Sunday of October at 03:00.
  SYSTEMTIME rule{};
  rule.wMonth = month;
  rule.wDayOfWeek = dayOfWeek;
  rule.wDay = week;
  rule.wHour = hour;
  return rule;
}

// Pairs a zone name for TZ with hand-written rules meant to describe the same zone.
struct ZoneCase {
  const char* name;
  TIME_ZONE_INFORMATION rules;
};

class ZoneRules : public testing::TestWithParam<ZoneCase> {};

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failure the
// caller may get an all-zero time.
SYSTEMTIME ByRules(const TIME_ZONE_INFORMATION& rules, ULONGLONG utcValue) {
  const FILETIME at = FileTimeOf(utcValue);
  SYSTEMTIME utc{}, local{};
  EXPECT_TRUE(FileTimeToSystemTime(&at, &utc));
  EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(&rules, &utc, &local));
  return local;
}

// Converts each instant once by the explicit rules and once through the process's zone and wants
// the same local time, then goes back to UTC by the rules.
TEST_P(ZoneRules, AgreeWithTzdataEveryHalfHour) {
  const ScopedTimeZone zone(GetParam().name);
  const TIME_ZONE_INFORMATION& rules = GetParam().rules;
  const SYSTEMTIME start = Time(2019, 1, 1);
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&start, &ft));
  const ULONGLONG hour = 3600ULL * 10000000;
  // Eight times 366 days in half hours is 140544 steps, from 1 January 2019 into the first week of
  // 2027, so the switches of eight full years are crossed in both directions.
  for (ULONGLONG value = ValueOf(ft); value < ValueOf(ft) + 8 * 366 * 24 * hour; value += hour / 2) {
    const FILETIME at = FileTimeOf(value);
    SYSTEMTIME utc{}, byTzdata{}, back{};
    ASSERT_TRUE(FileTimeToSystemTime(&at, &utc));
    const SYSTEMTIME local = ByRules(rules, value);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &byTzdata));
    ASSERT_TRUE(SameTime(local, byTzdata)) << Text(utc) << " gives " << Text(local) << " not " << Text(byTzdata);
    // Looks an hour to both sides, since the instant may be the first or the second of a pair. In
    // Berlin on 27 October 2024, 00:30 and 01:30 UTC both show 02:30. Only the way back is skipped
    // for these; the comparison above has already run.
    const bool repeated =
        SameTime(ByRules(rules, value - hour), local) || SameTime(ByRules(rules, value + hour), local);
    if (repeated) continue;  // a local time that occurs twice in the autumn has two answers
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&rules, &local, &back));
    ASSERT_TRUE(SameTime(back, utc)) << Text(local) << " gives " << Text(back);
  }
}

// Each change is given in the local time in force just before it, hence 03:00 for the end of
// summer time in Berlin and 02:00 for its start. In Sydney daylight time begins in October and
// ends in April, so it runs across the new year, and New York covers a positive bias.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneRules,
                         testing::Values(ZoneCase{"Europe/Berlin", Rules(-60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2))},
                                         ZoneCase{"Australia/Sydney", Rules(-600, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2))},
                                         ZoneCase{"America/New_York",
                                                  Rules(300, Rule(11, 0, 1, 2), Rule(3, 0, 2, 2))}));

TEST(ZoneRulesTest, ZoneWithoutDaylightTimeAndBadRules) {
  // The rule dates stay zero, and a month of 0 means that the zone has no daylight time. 20:00
  // plus five and a half hours is 01:30 on the next day.
  TIME_ZONE_INFORMATION fixed{};
  fixed.Bias = -330;  // five and a half hours ahead of UTC
  const SYSTEMTIME utc = Time(2024, 6, 1, 20, 0);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&fixed, &utc, &local));
  EXPECT_TRUE(SameTime(local, Time(2024, 6, 2, 1, 30))) << Text(local);
  // Weekdays run from 0 to 6, so a rule for weekday 7 can match no day, and the conversion has to
  // refuse the whole zone.
  TIME_ZONE_INFORMATION broken = Rules(-60, Rule(10, 7, 5, 3), Rule(3, 0, 5, 2));
  SetLastError(0);
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&broken, &utc, &local));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
