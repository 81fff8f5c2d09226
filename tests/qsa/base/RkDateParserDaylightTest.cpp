// The date parser on a machine in Europe/Berlin around the changes of daylight time: a text with a zone never moves
// with the machine's clock changes, and a local text maps as Python maps it (the first occurrence of a repeated hour,
// the offset before the change inside the spring gap).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PythonPeer.h"
#include "RkDateParserSupport.h"
#include "platform/types/WideString.h"

namespace {

using datetest::ParsedSeconds;
using datetest::Utc;

constexpr const char* kBerlin = "Europe/Berlin";

class BerlinDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!datetest::HasZoneData(kBerlin)) GTEST_SKIP() << "no zone data for " << kBerlin;
    m_zone.emplace(kBerlin);
  }
  void TearDown() override { m_zone.reset(); }

  std::optional<datetest::ScopedTimeZone> m_zone;
};

struct ZonedRow {
  const char16_t* text;
  long long utc;
};

class BerlinZonedDateTest : public BerlinDateTest, public ::testing::WithParamInterface<ZonedRow> {};

TEST_P(BerlinZonedDateTest, KeepsTheTimeTheZoneGives) { EXPECT_EQ(ParsedSeconds(GetParam().text), GetParam().utc); }

// 31 March 2024 02:00 to 03:00 does not exist in Berlin; 27 October 2024 02:00 to 03:00 happens twice.
INSTANTIATE_TEST_SUITE_P(ChangeDays, BerlinZonedDateTest,
                         ::testing::Values(ZonedRow{u"Sun, 31 Mar 2024 02:30:00 GMT", Utc(2024, 3, 31, 2, 30, 0)},
                                           ZonedRow{u"Sun, 31 Mar 2024 02:30:00 +0100", Utc(2024, 3, 31, 1, 30, 0)},
                                           ZonedRow{u"31 Mar 2024 02:30:00 +0200", Utc(2024, 3, 31, 0, 30, 0)},
                                           ZonedRow{u"So, 31 M\u00e4r 2024 02:59:59 MEZ", Utc(2024, 3, 31, 1, 59, 59)},
                                           ZonedRow{u"Sun, 31 Mar 2024 03:00:00 CET", Utc(2024, 3, 31, 2, 0, 0)},
                                           ZonedRow{u"Sun, 27 Oct 2024 02:30:00 GMT", Utc(2024, 10, 27, 2, 30, 0)},
                                           ZonedRow{u"Sun, 27 Oct 2024 02:30:00 +0200", Utc(2024, 10, 27, 0, 30, 0)},
                                           ZonedRow{u"Sunday, 27 October 2024 02:30:00 MESZ",
                                                    Utc(2024, 10, 27, 0, 30, 0)},
                                           ZonedRow{u"Sun, 28 Mar 2100 02:30:00 GMT", Utc(2100, 3, 28, 2, 30, 0)}));

TEST_F(BerlinDateTest, LocalTimesAroundTheChangesMatchPython) {
  const std::vector<std::u16string> texts = {
      u"2024-03-31 01:59:59", u"2024-03-31 02:00:00", u"2024-03-31 02:30:00", u"2024-03-31 03:00:00",
      u"2024-10-27 01:59:59", u"2024-10-27 02:30:00", u"2024-10-27 03:00:00", u"2024-07-01 12:00:00",
      u"2024-01-15 12:00:00", u"2100-03-28 02:30:00", u"9999-07-01 12:00:00"};
  const auto answers = testpeer::RunPython(
      "import datetime\n"
      "for i in range(count):\n"
      "    out(str(int(datetime.datetime.fromisoformat(arg(i)).timestamp())))\n",
      texts);
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(answers->size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(ParsedSeconds(CString(texts[i])), std::stoll(Utf16ToUtf8((*answers)[i]))) << Utf16ToUtf8(texts[i]);
  }
}

TEST_F(BerlinDateTest, GapTimeKeepsTheOffsetBeforeTheChange) {
  // 02:30 read with the winter offset: 01:30 UTC, which the clocks of that day show as 03:30.
  EXPECT_EQ(ParsedSeconds(u"2024-03-31 02:30:00"), Utc(2024, 3, 31, 1, 30, 0));
  EXPECT_EQ(ParsedSeconds(u"2024-10-27 02:30:00"), Utc(2024, 10, 27, 0, 30, 0));
  EXPECT_EQ(ParsedSeconds(u"31-03-2024"), Utc(2024, 3, 30, 23, 0, 0));
  EXPECT_EQ(ParsedSeconds(u"2024-07-01T12:00:00Z"), Utc(2024, 6, 30, 22, 0, 0));
}

}  // namespace
