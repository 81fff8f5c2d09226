// The date parser as its callers see it: the two stages, the held time, and the log blocks it writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RkDateParserSupport.h"
#include "qsa_helper/LogTestSupport.h"

namespace {

using datetest::ParsedSeconds;
using datetest::Utc;

// A log that records every line, the clock stopped at 20.12.2026 06:20:19 UTC and the machine at UTC+05:30.
class DateParserLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousLog = g_pBasicLog;
    g_pBasicLog = &m_log;
  }
  void TearDown() override { g_pBasicLog = m_previousLog; }

  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (const auto& line : m_output.lines) {
      const auto fields = logtest::ParseLine(line.text);
      EXPECT_TRUE(fields.has_value());
      EXPECT_EQ(line.level, LOG_DEBUG);
      if (fields) texts.push_back(std::u16string(fields->tabs - 1, u'\t') + fields->text);
    }
    return texts;
  }

  datetest::ScopedTimeZone m_zone{datetest::kHalfHourZone};
  platform::TestClock m_clock{logtest::StartTime()};
  logtest::RecordingOutput m_output;
  C_BasicLog_Log m_log{&m_output};
  C_BasicLog_Log* m_previousLog = nullptr;
};

TEST_F(DateParserLogTest, FirstStageLogsTheTextTheStoredDateAndToday) {
  EXPECT_EQ(ParsedSeconds(u"1994-11-06 08:49:37"), Utc(1994, 11, 6, 3, 19, 37));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rfind(u"LOG_WRITE[File: RkDateParser, Line: ", 0), 0u);
  EXPECT_EQ(texts[0].back(), u']');
  // The carriage return of the message shows as a blank.
  EXPECT_EQ(texts[1], u"CRkDateParser::ParseDate(1994-11-06 08:49:37) => 06.11.1994  ");
  EXPECT_EQ(texts[2], u"\tcurrent: 20.12.2026");
}

TEST_F(DateParserLogTest, StoredDateIsReadBackInLocalTime) {
  // 23:00 UTC on 5 November is 04:30 on 6 November at UTC+05:30.
  EXPECT_EQ(ParsedSeconds(u"1994-11-06 04:30"), Utc(1994, 11, 5, 23, 0, 0));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], u"CRkDateParser::ParseDate(1994-11-06 04:30) => 06.11.1994  ");
}

TEST_F(DateParserLogTest, SecondStageLogsOnlyWhenNoFormFits) {
  EXPECT_EQ(ParsedSeconds(u"Sun, 06 Nov 1994 08:49:37 GMT"), Utc(1994, 11, 6, 8, 49, 37));
  EXPECT_EQ(ParsedSeconds(u"Sun, 06 Nov 94 08:49:37 GMT"), std::nullopt);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(ParsedSeconds(u"no date at all"), std::nullopt);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind(u"LOG_WRITE[File: RkDateParser, Line: ", 0), 0u);
  EXPECT_EQ(texts[1], u"CRkDateParser::ParseDate(failed)");
}

TEST_F(DateParserLogTest, EmptyTextReturnsZeroAndLogsNothing) {
  CRkDateParser parser;
  EXPECT_EQ(parser.ParseDate(CString()), 0);
  EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(DateParserLogTest, NothingIsFormattedBelowTheOutputsLevel) {
  m_output.SetLevel(LOG_ERR);
  EXPECT_EQ(ParsedSeconds(u"1994-11-06 08:49:37"), Utc(1994, 11, 6, 3, 19, 37));
  EXPECT_EQ(ParsedSeconds(u"no date"), std::nullopt);
  EXPECT_TRUE(m_output.lines.empty());
}

TEST(DateParserTest, NewParserHoldsNoTime) {
  CRkDateParser parser;
  FILETIME untouched{0x1234, 0x5678};
  EXPECT_FALSE(parser.GetFileTime(&untouched));
  EXPECT_EQ(untouched.dwLowDateTime, 0x1234u);
  EXPECT_EQ(untouched.dwHighDateTime, 0x5678u);
  EXPECT_FALSE(parser.GetFileTime(nullptr));
}

TEST(DateParserTest, FailedParseKeepsTheTimeHeldBefore) {
  datetest::ScopedTimeZone zone("UTC0");
  CRkDateParser parser;
  ASSERT_EQ(parser.ParseDate(u"Sun, 06 Nov 1994 08:49:37 GMT"), 1);
  EXPECT_EQ(parser.ParseDate(u"not a date"), 0);
  EXPECT_EQ(parser.ParseDate(u"Sun, 06 Nov 1960 08:49:37 GMT"), 0);
  FILETIME held{};
  ASSERT_TRUE(parser.GetFileTime(&held));
  EXPECT_EQ(datetest::UnixSeconds(held), Utc(1994, 11, 6, 8, 49, 37));
  ASSERT_EQ(parser.ParseDate(u"Sun, 06 Nov 2044 08:49:37 +0100"), 1);
  ASSERT_TRUE(parser.GetFileTime(&held));
  EXPECT_EQ(datetest::UnixSeconds(held), Utc(2044, 11, 6, 7, 49, 37));
}

TEST(DateParserTest, WorksWithoutALog) {
  datetest::ScopedTimeZone zone("UTC0");
  C_BasicLog_Log* previous = g_pBasicLog;
  g_pBasicLog = nullptr;
  EXPECT_EQ(ParsedSeconds(u"1994-11-06 08:49:37"), Utc(1994, 11, 6, 8, 49, 37));
  EXPECT_EQ(ParsedSeconds(u"nothing"), std::nullopt);
  g_pBasicLog = previous;
}

// Both stages take years from 1970 to 9999, in and beyond the range of 32-bit time.
TEST(DateParserTest, FirstStageTakesTheYearsOfTheSecond) {
  datetest::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(ParsedSeconds(u"1970-01-01 00:00:00"), 0);
  EXPECT_EQ(ParsedSeconds(u"2038-01-19 03:14:08"), Utc(2038, 1, 19, 3, 14, 8));
  EXPECT_EQ(ParsedSeconds(u"3001-06-01 12:00"), Utc(3001, 6, 1, 12, 0, 0));
  EXPECT_EQ(ParsedSeconds(u"December 31, 9999 11:59:59 PM"), Utc(9999, 12, 31, 23, 59, 59));
  EXPECT_EQ(ParsedSeconds(u"1969-12-31 23:59:59"), std::nullopt);
  EXPECT_EQ(ParsedSeconds(u"12/31/1899"), std::nullopt);
  // A time alone names 30 December 1899 and then no form takes it.
  EXPECT_EQ(ParsedSeconds(u"08:49:37"), std::nullopt);
}

TEST(DateParserTest, LongTextsAreBoundedWork) {
  datetest::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(ParsedSeconds(CString(u'x', 100000)), std::nullopt);
  EXPECT_EQ(ParsedSeconds(CString(u"1994-11-06") + CString(u' ', 100000)), Utc(1994, 11, 6));
  EXPECT_EQ(ParsedSeconds(CString(u"6 Nov 1994 08:49:37 GMT ") + CString(u'9', 100000)), Utc(1994, 11, 6, 8, 49, 37));
}

}  // namespace
