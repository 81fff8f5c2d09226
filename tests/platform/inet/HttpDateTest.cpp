// Dates of HTTP headers in the three forms HTTP allows and the looser ones servers send, compared with the C
// library's own reading of the same moments.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/inet/HttpDate.h"

namespace {

// The same moment through timegm, the C library's reading of broken-down UTC.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<int64_t>(timegm(&parts));
}

struct DateCase {
  const char* text;
  int year, month, day, hour, minute, second;
  int weekday;
};

class HttpDates : public testing::TestWithParam<DateCase> {};

TEST_P(HttpDates, ReadTheMomentAndItsWeekday) {
  const DateCase& row = GetParam();
  EXPECT_EQ(platform::inet::ParseHttpDate(row.text),
            Utc(row.year, row.month, row.day, row.hour, row.minute, row.second));
  SYSTEMTIME time{};
  ASSERT_TRUE(platform::inet::HttpDateToSystemTime(row.text, &time));
  EXPECT_EQ(time.wYear, row.year);
  EXPECT_EQ(time.wMonth, row.month);
  EXPECT_EQ(time.wDay, row.day);
  EXPECT_EQ(time.wHour, row.hour);
  EXPECT_EQ(time.wMinute, row.minute);
  EXPECT_EQ(time.wSecond, row.second);
  EXPECT_EQ(time.wDayOfWeek, row.weekday);
  EXPECT_EQ(time.wMilliseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HttpDates,
    testing::Values(DateCase{"Sun, 06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
                    DateCase{"Sunday, 06-Nov-94 08:49:37 GMT", 1994, 11, 6, 8, 49, 37, 0},
                    DateCase{"Sun Nov  6 08:49:37 1994", 1994, 11, 6, 8, 49, 37, 0},
                    DateCase{"Thu, 29 Feb 2024 23:59:59 GMT", 2024, 2, 29, 23, 59, 59, 4},
                    DateCase{"Sat, 1 Jan 2000 00:00:00 GMT", 2000, 1, 1, 0, 0, 0, 6},
                    DateCase{"Tue, 15 Nov 1994 12:45:26 +0100", 1994, 11, 15, 11, 45, 26, 2}));

TEST(HttpDateErrors, TextsThatAreNoDate) {
  SYSTEMTIME time{};
  for (const char* text : {"", "no date at all", "32 Foo 1994"}) {
    EXPECT_FALSE(platform::inet::ParseHttpDate(text).has_value()) << text;
    EXPECT_FALSE(platform::inet::HttpDateToSystemTime(text, &time)) << text;
  }
  EXPECT_FALSE(platform::inet::ParseHttpDate(std::string(200, '1')).has_value());
}

}  // namespace
