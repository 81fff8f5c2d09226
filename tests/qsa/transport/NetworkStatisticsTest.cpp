#include "qsa/transport/NetworkStatistics.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Clock.h"
#include "qsa/base/ByteSize.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

SYSTEMTIME Noon() {
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDay = 14;
  time.wHour = 12;
  return time;
}

// Every test runs on a standing test clock; statistics start at its present second.
class NetworkStatisticsTest : public ::testing::Test {
 protected:
  NetworkStatisticsTest() : m_clock(Noon(), 5000) {}

  void StartAt(INT64 total) {
    m_statistics.Start(total);
    m_statistics.SetStart(GetCurrentTime64());
  }

  platform::TestClock m_clock;
  CRkNetworkStatistics m_statistics;
};

TEST_F(NetworkStatisticsTest, CurrentTimeIsTheClocksSecondsSince1970) {
  EXPECT_EQ(GetCurrentTime64(), 1773489600);
  m_clock.Advance(1999);
  EXPECT_EQ(GetCurrentTime64(), 1773489601);
}

TEST_F(NetworkStatisticsTest, ResetClearsCountersAndTakesTickCountAndDefaultInterval) {
  StartAt(500);
  m_clock.Advance(2000);
  m_statistics.Update(100);
  ASSERT_NE(m_statistics.GetRate(), 0);
  m_statistics.Reset();
  EXPECT_EQ(m_statistics.GetStart(), 0);
  EXPECT_EQ(m_statistics.GetNow(), 0);
  EXPECT_EQ(m_statistics.GetRemaining(), 0);
  EXPECT_EQ(m_statistics.GetTotal(), 0);
  EXPECT_EQ(m_statistics.GetDone(), 0);
  EXPECT_EQ(m_statistics.GetRate(), 0);
  EXPECT_EQ(m_statistics.GetRateSum(), 0);
  EXPECT_EQ(m_statistics.GetSamples(), 0);
  EXPECT_EQ(m_statistics.GetTickCount(), 7000u);
  EXPECT_EQ(m_statistics.GetCallbackInterval(), 250);
}

TEST_F(NetworkStatisticsTest, UpdateInTheStartSecondKeepsRateAndGivesEmptyTexts) {
  StartAt(1000);
  m_clock.Advance(999);
  m_statistics.Update(400);
  EXPECT_EQ(m_statistics.GetDone(), 400);
  EXPECT_EQ(m_statistics.GetRate(), 0);
  EXPECT_EQ(m_statistics.GetRemaining(), 0);
  EXPECT_EQ(Text(m_statistics.FormatRate()), u"");
  EXPECT_EQ(Text(m_statistics.FormatRemainingTime()), u"00:00:00");
}

TEST_F(NetworkStatisticsTest, RateAndRemainingTimeAfterTenSeconds) {
  StartAt(10000000);
  m_clock.Advance(10000);
  m_statistics.Update(1000000);
  EXPECT_EQ(m_statistics.GetRate(), 100000);
  EXPECT_EQ(m_statistics.GetRemaining(), 90);
  EXPECT_EQ(m_statistics.GetSamples(), 1);
  EXPECT_EQ(m_statistics.GetRateSum(), 100000);
  EXPECT_EQ(Text(m_statistics.FormatRemainingTime()), u"00:01:30");
  EXPECT_EQ(Text(m_statistics.FormatRate()), Text(FormatByteSize(100000)) + u"/s");
}

TEST_F(NetworkStatisticsTest, RateOfZeroIsNoSampleAndKeepsSumButClearsRemaining) {
  StartAt(100);
  m_clock.Advance(2000);
  m_statistics.Update(50);
  ASSERT_EQ(m_statistics.GetRate(), 25);
  m_clock.Advance(98000);
  m_statistics.Update(50);
  EXPECT_EQ(m_statistics.GetRate(), 0);
  EXPECT_EQ(m_statistics.GetRemaining(), 0);
  EXPECT_EQ(m_statistics.GetSamples(), 1);
  EXPECT_EQ(m_statistics.GetRateSum(), 25);
}

TEST_F(NetworkStatisticsTest, UpdateInTheSameSecondAgainKeepsThePreviousRate) {
  StartAt(1000);
  m_clock.Advance(1000);
  m_statistics.Update(200);
  ASSERT_EQ(m_statistics.GetRate(), 200);
  m_statistics.SetStart(GetCurrentTime64());
  m_statistics.Update(300);
  EXPECT_EQ(m_statistics.GetRate(), 200);
  EXPECT_EQ(m_statistics.GetRemaining(), 0);
  EXPECT_EQ(m_statistics.GetSamples(), 1);
}

struct RemainingCase {
  INT64 total;
  INT64 seconds;
  const char16_t* text;
};

class RemainingTimeText : public NetworkStatisticsTest, public ::testing::WithParamInterface<RemainingCase> {};

// A rate of 1 byte a second makes the remaining seconds equal the bytes still to come.
TEST_P(RemainingTimeText, FormatsHoursMinutesSeconds) {
  const RemainingCase& row = GetParam();
  StartAt(row.total);
  m_clock.Advance(static_cast<ULONGLONG>(row.seconds) * 1000);
  m_statistics.Update(row.seconds);
  ASSERT_EQ(m_statistics.GetRate(), 1);
  EXPECT_EQ(Text(m_statistics.FormatRemainingTime()), row.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemainingTimeText,
                         ::testing::Values(RemainingCase{3726, 1, u"01:02:05"}, RemainingCase{360001, 1, u"100:00:00"},
                                           RemainingCase{60, 1, u"00:00:59"}, RemainingCase{61, 1, u"00:01:00"},
                                           RemainingCase{4, 4, u"00:00:00"},
                                           RemainingCase{1, 2, u"00:00:-1"}));

}  // namespace
