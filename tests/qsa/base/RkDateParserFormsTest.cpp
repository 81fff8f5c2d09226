// The fixed forms of the date parser: which form a text takes, the zone table with whole-token names, the field
// readers with their zones converted to UTC, and the field range errors.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "RkDateParserSupport.h"
#include "platform/types/WideString.h"

namespace {

using datetest::OpenDateParser;
using datetest::Utc;

std::string Name(const std::u16string& text) {
  std::string name;
  for (char c : Utf16ToUtf8(text)) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name.empty() ? "empty" : name;
}

struct FormRow {
  const char16_t* text;
  int form;
};

class DetectFormatTest : public ::testing::TestWithParam<FormRow> {};

TEST_P(DetectFormatTest, PicksTheFormOfTheFirstTestThatHolds) {
  OpenDateParser parser;
  EXPECT_EQ(parser.DetectFormat(GetParam().text), GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DetectFormatTest,
    ::testing::Values(FormRow{u"Tuesday, 15 November 1994 08:12:31 GMT", 3},
                      // 32 characters with a comma wins over the comma at index 3.
                      FormRow{u"Sun, 06 Nov 1994 08:49:37 GMT  x", 3}, FormRow{u"Sun, 06 Nov 1994", 5},
                      FormRow{u"Sun, 06 Nov 1994 08:49:37 GMT", 2}, FormRow{u"So, 06 Nov 1994 08:49:37 GMT", 6},
                      FormRow{u"11/06/1994", 1}, FormRow{u"a,b/c", 1}, FormRow{u"06-11-1994", 4},
                      FormRow{u"1-1", 4}, FormRow{u"1994-11-06T08:49:37Z", 8}, FormRow{u"6 Nov 1994 08:49:37 GMT", 7},
                      FormRow{u"6 Nov 1994 08:49:37 -0100", 7}, FormRow{u"6 Nov 1994 08:49:37", 0},
                      FormRow{u"12345-1", 0}, FormRow{u"hello", 0}, FormRow{u"", 0}),
    [](const auto& info) { return Name(info.param.text); });

struct ZoneRow {
  const char16_t* text;
  int zone;
};

class FindTimeZoneTest : public ::testing::TestWithParam<ZoneRow> {};

TEST_P(FindTimeZoneTest, MatchesWholeTokensInTableOrder) {
  OpenDateParser parser;
  EXPECT_EQ(parser.FindTimeZone(GetParam().text), GetParam().zone);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindTimeZoneTest,
    ::testing::Values(ZoneRow{u"GMT", 1}, ZoneRow{u"UT", 2}, ZoneRow{u"08:49:37 UTC", 2}, ZoneRow{u"08:49:37 EST", 4},
                      // Inside a longer name a shorter one is no match.
                      ZoneRow{u"10:00 AEST", 39}, ZoneRow{u"HADT", 61}, ZoneRow{u"SAST", 37}, ZoneRow{u"CEST", 0},
                      ZoneRow{u"ESTX", 0}, ZoneRow{u"Sun, 06 Oct 1994", 0}, ZoneRow{u"x O y", 49},
                      ZoneRow{u"(PST)", 10}, ZoneRow{u"GMT.", 1}, ZoneRow{u"BA.T", 23}, ZoneRow{u"MESZ", 19},
                      ZoneRow{u"NZST", 45}, ZoneRow{u"LOCAL", 13}, ZoneRow{u"-0500", 13}, ZoneRow{u"gmt", 0},
                      ZoneRow{u"", 0}),
    [](const auto& info) { return Name(info.param.text); });

TEST(TokenizeDateTest, AssignsTheTokensInOrderAcrossRunsOfSeparators) {
  OpenDateParser parser;
  OpenDateParser::TDateTokens tokens;
  ASSERT_TRUE(parser.TokenizeDate(u"  6,,Nov\t1994\n08:49::37   +0100 extra", &tokens));
  EXPECT_EQ(tokens.fields.day, 6);
  EXPECT_EQ(tokens.fields.month, 11);
  EXPECT_EQ(tokens.fields.year, 1994);
  EXPECT_EQ(tokens.fields.hour, 8);
  EXPECT_EQ(tokens.fields.minute, 49);
  EXPECT_EQ(tokens.fields.second, 37);
  EXPECT_EQ(tokens.zone, CString(u"+0100"));
}

TEST(TokenizeDateTest, RefusesMissingZonesAndFieldsThatFailTheChecks) {
  OpenDateParser parser;
  OpenDateParser::TDateTokens tokens;
  EXPECT_FALSE(parser.TokenizeDate(u"6 Nov 1994 08:49:37", &tokens));
  EXPECT_FALSE(parser.TokenizeDate(u"6 Nov 1994 08:49:37 CEST", &tokens));
  EXPECT_FALSE(parser.TokenizeDate(u"6 Nov 1969 08:49:37 GMT", &tokens));
  EXPECT_FALSE(parser.TokenizeDate(u"0 Nov 1994 08:49:37 GMT", &tokens));
  EXPECT_FALSE(parser.TokenizeDate(u"6 13 1994 08:49:37 GMT", &tokens));
  EXPECT_TRUE(parser.IsTokenDate(u"6 11 1994 08:49:37 GMT"));
}

// A result of a second-stage reading: the UTC moment, or nothing for 0.
struct ReadRow {
  const char16_t* text;
  std::optional<long long> utc;
};

// Texts without a zone are local time of a machine at UTC+05:30.
class FixedFormTest : public ::testing::TestWithParam<ReadRow> {
 protected:
  datetest::ScopedTimeZone m_zone{datetest::kHalfHourZone};
};

TEST_P(FixedFormTest, StoresTheUtcMomentOfTheText) {
  OpenDateParser parser;
  const int result = parser.ParseDetectedForm(GetParam().text);
  FILETIME stored{};
  ASSERT_EQ(result, GetParam().utc ? 1 : 0);
  ASSERT_EQ(parser.GetFileTime(&stored), GetParam().utc ? TRUE : FALSE);
  if (GetParam().utc) {
    EXPECT_EQ(datetest::UnixSeconds(stored), *GetParam().utc);
  }
}

constexpr long long kLocalShift = (5 * 60 + 30) * 60;

INSTANTIATE_TEST_SUITE_P(
    Zoned, FixedFormTest,
    ::testing::Values(ReadRow{u"Sun, 06 Nov 1994 08:49:37 GMT", Utc(1994, 11, 6, 8, 49, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 +0100", Utc(1994, 11, 6, 7, 49, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 -0500", Utc(1994, 11, 6, 13, 49, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 +0530", Utc(1994, 11, 6, 3, 19, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 EST", Utc(1994, 11, 6, 13, 49, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 AEST", Utc(1994, 11, 5, 22, 49, 37)},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 UTC", Utc(1994, 11, 6, 8, 49, 37)},
                      ReadRow{u"6 Nov 1994 08:49:37 GMT", Utc(1994, 11, 6, 8, 49, 37)},
                      ReadRow{u"6 November 1994 08:49:37 +0100", Utc(1994, 11, 6, 7, 49, 37)},
                      ReadRow{u"06 Nov 1994 08:49:37 -0330", Utc(1994, 11, 6, 12, 19, 37)},
                      ReadRow{u"Tuesday, 15 November 1994 08:12:31 GMT", Utc(1994, 11, 15, 8, 12, 31)},
                      ReadRow{u"Tuesday, 15 November 1994 08:12:31 +0200", Utc(1994, 11, 15, 6, 12, 31)},
                      ReadRow{u"Tuesday, 15 Nov 1994 08:12:31 PST", Utc(1994, 11, 15, 16, 12, 31)},
                      ReadRow{u"Mo, 06 M\u00e4r 1995 10:00:00 MEZ", Utc(1995, 3, 6, 9, 0, 0)},
                      ReadRow{u"So, 06 Okt 1996 23:30:00 +0200", Utc(1996, 10, 6, 21, 30, 0)},
                      ReadRow{u"Di, 31 Dez 2052 23:30:00 -0100", Utc(2053, 1, 1, 0, 30, 0)},
                      ReadRow{u"Tue, 19 Jan 2038 03:14:08 GMT", Utc(2038, 1, 19, 3, 14, 8)},
                      ReadRow{u"Sun, 06 Nov 2044 08:49:37 GMT", Utc(2044, 11, 6, 8, 49, 37)},
                      ReadRow{u"Fri, 31 Dec 9999 23:59:59 GMT", Utc(9999, 12, 31, 23, 59, 59)},
                      ReadRow{u"Fri, 31 Dec 9999 23:59:59 -0100", Utc(10000, 1, 1, 0, 59, 59)}),
    [](const auto& info) { return Name(info.param.text); });

INSTANTIATE_TEST_SUITE_P(
    Local, FixedFormTest,
    ::testing::Values(ReadRow{u"Sun, 06 Nov 1994", Utc(1994, 11, 6) - kLocalShift},
                      ReadRow{u"11/06/1994", Utc(1994, 11, 6) - kLocalShift},
                      ReadRow{u"06-11-1994", Utc(1994, 11, 6) - kLocalShift},
                      ReadRow{u"1994-11-06T08:49:37Z", Utc(1994, 11, 6) - kLocalShift},
                      ReadRow{u"2044-07-01T23:30:00+05:00", Utc(2044, 7, 1) - kLocalShift},
                      // A day beyond the month's last runs into the next month.
                      ReadRow{u"31-11-1994", Utc(1994, 12, 1) - kLocalShift},
                      // An unknown zone in a 30-character HTTP date leaves the time local.
                      ReadRow{u"Sun, 06 Oct 1994 08:49:37 CEST", Utc(1994, 10, 6, 8, 49, 37) - kLocalShift}),
    [](const auto& info) { return Name(info.param.text); });

INSTANTIATE_TEST_SUITE_P(
    Refused, FixedFormTest,
    ::testing::Values(ReadRow{u"Sun, 06 Nov 1969 23:59:59 GMT", std::nullopt}, ReadRow{u"12/31/1969", std::nullopt},
                      ReadRow{u"1969-12-31", std::nullopt}, ReadRow{u"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
                      ReadRow{u"11/06/94", std::nullopt}, ReadRow{u"11/06/1994 10:00", std::nullopt},
                      ReadRow{u"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
                      ReadRow{u"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt}, ReadRow{u"13/06/1994", std::nullopt},
                      ReadRow{u"-6/06/1994", std::nullopt},
                      // The letter O of the month is no zone, and a 29-character HTTP date needs one.
                      ReadRow{u"Sun, 06 Oct 1994 08:49:37 XYZ", std::nullopt},
                      ReadRow{u"Sun, 06 Nov 1994 08:49:37 UT", std::nullopt},
                      ReadRow{u"Mo, 06 Mar 1995 10:00:00 MEZ", std::nullopt},
                      ReadRow{u"Tuesday, 15 November 1994 08:12:31 CEST", std::nullopt},
                      ReadRow{u"Tuesday, 15 November 1994 08:12:31 -01", std::nullopt},
                      ReadRow{u"6 Nov 1994 08:49:37 +01", std::nullopt}, ReadRow{u"10:00 AEST", std::nullopt},
                      ReadRow{u"hello", std::nullopt}),
    [](const auto& info) { return Name(info.param.text); });

class FieldRangeTest : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(FieldRangeTest, RaisesAnExceptionCarryingEFailAndKeepsTheTime) {
  CRkDateParser parser;
  ASSERT_EQ(parser.ParseDate(u"Sun, 06 Nov 1994 08:49:37 GMT"), 1);
  FILETIME before{};
  ASSERT_TRUE(parser.GetFileTime(&before));
  bool raised = false;
  try {
    parser.ParseDate(GetParam());
  } catch (CException* e) {
    raised = true;
    auto* field = dynamic_cast<CRkDateFieldException*>(e);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_sc, E_FAIL);
    WCHAR message[128] = {};
    EXPECT_TRUE(e->GetErrorMessage(message, 128));
    EXPECT_NE(message[0], 0);
    e->Delete();
  }
  EXPECT_TRUE(raised);
  FILETIME after{};
  ASSERT_TRUE(parser.GetFileTime(&after));
  EXPECT_EQ(datetest::UnixSeconds(after), datetest::UnixSeconds(before));
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldRangeTest,
                         ::testing::Values(u"Sun, 06 Nov 1994 24:00:00 GMT", u"Sun, 06 Nov 1994 08:60:00 GMT",
                                           u"Sun, 06 Nov 1994 08:49:60 GMT", u"Sun, 32 Nov 1994 08:49:37 GMT",
                                           u"Tuesday, 15 November 1994 99:12:31 GMT",
                                           u"So, 06 Nov 1994 25:49:37 GMT", u"32-11-1994",
                                           u"6 Nov 1994 25:00:00 GMT"),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
