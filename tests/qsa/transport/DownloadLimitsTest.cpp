// The download limits: what the settings give, and the speed check over its periods.
#include <gtest/gtest.h>

#include <vector>

#include "qsa/base/SettingsTestSupport.h"
#include "qsa/transport/DownloadLimits.h"
#include "support/TempRoot.h"

namespace {

// Runs each test against a settings store of its own. The root is declared before the application,
// so it is built first and destroyed last.
class DownloadLimitsSettings : public ::testing::Test {
 protected:
  // An absent value reads as -1, which keeps a default that was never written back apart from one
  // that was.
  int Stored(const char16_t* key) { return static_cast<int>(m_app.GetProfileInt(u"Internet_Settings", key, -1)); }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
};

TEST_F(DownloadLimitsSettings, DefaultsAreGenerousAndWrittenBack) {
  const CDownloadLimits limits = CDownloadLimits::FromSettings();
  // The setting counts kilobytes and the getter bytes. The LL suffix matters because four
  // gibibytes do not fit in a 32-bit int.
  EXPECT_EQ(limits.GetMaxUnsizedBytes(), 4LL * 1024 * 1024 * 1024);
  EXPECT_EQ(limits.GetLowSpeedLimit(), kDefaultLowSpeedLimit);
  EXPECT_EQ(limits.GetLowSpeedTime(), kDefaultLowSpeedTime);
  EXPECT_EQ(Stored(kMaxUnsizedDownloadKey), kDefaultMaxUnsizedDownloadKb);
  EXPECT_EQ(Stored(kLowSpeedLimitKey), kDefaultLowSpeedLimit);
  EXPECT_EQ(Stored(kLowSpeedTimeKey), kDefaultLowSpeedTime);
}

TEST_F(DownloadLimitsSettings, StoredValuesAreTaken) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", kMaxUnsizedDownloadKey, 3));
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", kLowSpeedLimitKey, 500));
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", kLowSpeedTimeKey, 7));
  const CDownloadLimits limits = CDownloadLimits::FromSettings();
  EXPECT_EQ(limits.GetMaxUnsizedBytes(), 3 * 1024);
  EXPECT_EQ(limits.GetLowSpeedLimit(), 500);
  EXPECT_EQ(limits.GetLowSpeedTime(), 7);
}

TEST(DownloadLimits, ValuesThatAreNotPositiveGiveTheDefaultsOrNoSpeedCheck) {
  // Zero for the size cap and -1 for the time fall back to their defaults, while a negative speed
  // limit becomes 0, which switches the speed check off.
  const CDownloadLimits limits(0, -5, -1);
  EXPECT_EQ(limits.GetMaxUnsizedBytes(), static_cast<INT64>(kDefaultMaxUnsizedDownloadKb) * 1024);
  EXPECT_EQ(limits.GetLowSpeedLimit(), 0);
  EXPECT_EQ(limits.GetLowSpeedTime(), kDefaultLowSpeedTime);
}

// Chunks that arrive at a tick count, and whether the download may go on after each.
struct Arrival {
  ULONGLONG at;
  DWORD bytes;
  BOOL goesOn;
};

// With limit 10, the period from tick 1000 to 6000 needs 50 bytes: 49 + 1 passes, 48 + 1 stops. A
// first arrival at 16000 spans 15 seconds and needs 150, so 100 is too few. After 60 bytes at 6000
// a new period runs to 11000, where 49 fails because the earlier surplus of 10 is not carried
// over.
struct PaceRow {
  const char* label;
  int limit;
  std::vector<Arrival> arrivals;
};

// Limit 10 bytes a second over 5 seconds, the period starting at tick 1000.
const PaceRow kPaceRows[] = {
    {"NothingWithinThePeriodIsJudged", 10, {{1000, 0, TRUE}, {5999, 0, TRUE}}},
    {"ExactlyTheLimitKeepsThePace", 10, {{3000, 49, TRUE}, {6000, 1, TRUE}}},
    {"OneByteShortStops", 10, {{3000, 48, TRUE}, {6000, 1, FALSE}}},
    {"ALongStallIsAveragedOverItsWholeLength", 10, {{16000, 100, FALSE}}},
    {"EachKeptPeriodStartsTheNext", 10, {{6000, 60, TRUE}, {10000, 0, TRUE}, {11000, 49, FALSE}}},
    {"NoLimitNeverStops", 0, {{100000, 0, TRUE}}},
};

class DownloadLimitsPace : public ::testing::TestWithParam<PaceRow> {};

TEST_P(DownloadLimitsPace, StopsOnlyWhenAWholePeriodFellShort) {
  CDownloadLimits limits(1, GetParam().limit, 5);
  limits.StartPeriod(1000);
  for (const Arrival& arrival : GetParam().arrivals) {
    // The object keeps the running byte count and period start between calls, so the arrivals must
    // be fed in rising tick order.
    EXPECT_EQ(limits.KeepsPace(arrival.at, arrival.bytes), arrival.goesOn) << "at " << arrival.at;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloadLimitsPace, ::testing::ValuesIn(kPaceRows),
                         [](const ::testing::TestParamInfo<PaceRow>& info) { return info.param.label; });

}  // namespace
