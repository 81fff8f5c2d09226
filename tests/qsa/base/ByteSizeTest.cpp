/*
 * Byte counts are formatted as text with a unit and parsed back, first against tables of exact
 * results and then as round trips with a tolerance for the digits that formatting drops. The
 * fixture fixes the user locale to one with a decimal dot, while the comma tests set their own
 * locale and are skipped where none is installed. Parsing rewrites the text it is given, so each
 * case hands it a fresh copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "UserLocaleEnvironment.h"
#include "qsa/base/ByteSize.h"

namespace {

// Byte sizes in a user locale whose decimal separator is ".".
class ByteSizeTest : public ::testing::Test {
 protected:
  testlocale::ScopedUserLocale m_locale{"C"};
};

struct FormatCase {
  INT64 count;
  const char16_t* text;
};

class FormatByteSizeCases : public ByteSizeTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatByteSizeCases, Formats) {
  EXPECT_EQ(std::u16string(FormatByteSize(GetParam().count).GetString()), GetParam().text);
}

// Typed as 64-bit, since GB * KB and everything above it does not fit into 32 bits.
constexpr INT64 KB = 1024;
constexpr INT64 MB = KB * KB;
constexpr INT64 GB = MB * KB;
constexpr INT64 TB = GB * KB;

// A unit is used only above its own size: 1024 stays a plain number, 1025 becomes "1 KB", and
// 1048576 is still "1024 KB". Kilobytes have no decimals and larger units have two, so 1572864 /
// 1048576 gives "1.50 MB". Negative counts are written plainly, and anything above 1024 TB gives
// an empty text.
INSTANTIATE_TEST_SUITE_P(Table, FormatByteSizeCases,
                         ::testing::Values(FormatCase{0, u"0"}, FormatCase{1024, u"1024"}, FormatCase{-5, u"-5"},
                                           FormatCase{1025, u"1 KB"}, FormatCase{1048576, u"1024 KB"},
                                           FormatCase{1572864, u"1.50 MB"}, FormatCase{MB + 1, u"1.00 MB"},
                                           FormatCase{3 * GB / 2, u"1.50 GB"}, FormatCase{5 * TB, u"5.00 TB"},
                                           FormatCase{1024 * TB, u"1024.00 TB"}, FormatCase{1024 * TB + 1, u""}));

struct ParseCase {
  const char16_t* text;
  INT64 count;
};

class ParseByteSizeCases : public ByteSizeTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseByteSizeCases, Parses) {
  CString text(GetParam().text);
  EXPECT_EQ(ParseByteSize(text), GetParam().count);
}

// A lone separator is a decimal one even with three digits behind it: "1,024 KB" is 1.024 * 1024 =
// 1048.576, cut to 1048. Unknown units count as bytes. Results that do not fit give 0: 8388608 TB
// is 2^63, one past the largest value, while 8388607 TB still fits. "1e30 TB" is no exponent;
// reading stops at the "e" and leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseByteSizeCases,
    ::testing::Values(ParseCase{u"", 0}, ParseCase{u"500", 500}, ParseCase{u"1.50 MB", 1572864},
                      ParseCase{u"1.5 MB", 1572864}, ParseCase{u"12.34 GB", 13249974272},
                      ParseCase{u"1024 KB", 1048576}, ParseCase{u"1 KB", 1024}, ParseCase{u"2 tb", 2 * TB},
                      ParseCase{u"3 ko", 3072}, ParseCase{u"3 Mo", 3 * MB}, ParseCase{u"1,024 KB", 1048},
                      ParseCase{u"  7KB", 7168}, ParseCase{u"7 XB", 7}, ParseCase{u"0.5 KB", 512},
                      ParseCase{u".5 KB", 512}, ParseCase{u"abc", 0}, ParseCase{u"-", 0}, ParseCase{u".", 0},
                      ParseCase{u"-3", -3}, ParseCase{u"9223372036854775807", INT64_MAX},
                      ParseCase{u"9223372036854775808", 0}, ParseCase{u"99999999999 TB", 0},
                      ParseCase{u"8388608 TB", 0}, ParseCase{u"8388607 TB", 8388607 * TB}, ParseCase{u"1e30 TB", 1}));

TEST_F(ByteSizeTest, ParseLeavesTheSeparatorsPlain) {
  // The grouping comma is removed from the caller's text, while the decimal dot, the space and the
  // unit stay. The value is 1024.5 * 1024 = 1049088.
  CString text(u"1,024.5 KB");
  EXPECT_EQ(ParseByteSize(text), 1049088);
  EXPECT_EQ(std::u16string(text.GetString()), u"1024.5 KB");
}

// Whether parsing what the formatter wrote gives the count back to the formatter's precision.
void ExpectRoundTrip(INT64 count) {
  CString text = FormatByteSize(count);
  const INT64 parsed = ParseByteSize(text);
  double unit = 1;
  double decimals = 0;
  // The comparisons are strict like the formatter's: exactly one TB is written in GB, so its
  // tolerance has to be the one for GB.
  if (count > TB) {
    unit = static_cast<double>(TB), decimals = 2;
  } else if (count > GB) {
    unit = static_cast<double>(GB), decimals = 2;
  } else if (count > MB) {
    unit = static_cast<double>(MB), decimals = 2;
  } else if (count > KB) {
    unit = static_cast<double>(KB);
  }
  // Half of the last written digit, plus a relative share for limited precision in parsing. For
  // megabytes the first part is 0.005 * 1048576, about 5243 bytes. The second part is needed
  // because "12.34 GB" parses to 13249974272, while exact arithmetic gives about 13249974108.
  // Plain byte counts must match exactly.
  const double tolerance = unit == 1 ? 0 : 0.5 * std::pow(10.0, -decimals) * unit + static_cast<double>(count) * 1e-6;
  EXPECT_LE(std::fabs(static_cast<double>(parsed - count)), tolerance)
      << count << " -> " << std::string(text.GetString(), text.GetString() + text.GetLength());
}

TEST_F(ByteSizeTest, ParseOfFormatRoundTrips) {
  for (INT64 count : std::initializer_list<INT64>{0, 1, 1023, KB, KB + 1, 1536, MB, MB + 1, 1572864, 5 * MB / 4, GB,
                                                  GB + 1, 13249974272, TB, 7 * TB / 3, 1024 * TB}) {
    ExpectRoundTrip(count);
  }
  // The fixed seed repeats the same counts on each run, and the remainder keeps them below 1024
  // TB, beyond which the formatter writes nothing that could be parsed.
  std::mt19937_64 random(20240229);
  for (int i = 0; i < 2000; ++i) ExpectRoundTrip(static_cast<INT64>(random() % (1024 * TB)));
}

// Both decimal notations, whatever the user's locale.
const ParseCase kEitherNotation[] = {
    {u"1,50 MB", 1572864},      {u"1.50 MB", 1572864},     {u"1,5 MB", 1572864},     {u"1.5 MB", 1572864},
    {u"12,5 MB", 13107200},     {u"12.5 MB", 13107200},    {u"500 KB", 512000},      {u"500", 500},
    {u"2 GB", 2 * GB},          {u"1.024,5 KB", 1049088},  {u"1,024.5 KB", 1049088}, {u"1.024,50 MB", 1074266112},
    {u"12,34 GB", 13249974272}, {u"12.34 GB", 13249974272}, {u"0,5 KB", 512},         {u",5 KB", 512},
    {u"1,024 KB", 1048},        {u"1.024 KB", 1048},       {u"7,25", 7},             {u"-1,5 KB", -1536},
};

void ExpectEitherNotation() {
  for (const ParseCase& row : kEitherNotation) {
    CString text(row.text);
    EXPECT_EQ(ParseByteSize(text), row.count) << std::string(text.GetString(), text.GetString() + text.GetLength());
  }
}

TEST_F(ByteSizeTest, EitherDecimalNotationInADotLocale) { ExpectEitherNotation(); }

// Not built on the fixture, which would set the dot locale first.
TEST(ByteSizeCommaLocaleTest, EitherDecimalNotationInACommaLocale) {
  const auto comma = testlocale::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  const testlocale::ScopedUserLocale user(*comma);
  ExpectEitherNotation();
}

TEST(ByteSizeCommaLocaleTest, TheUsersDecimalSeparatorBothWays) {
  const auto comma = testlocale::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  const testlocale::ScopedUserLocale user(*comma);
  EXPECT_EQ(std::u16string(FormatByteSize(1572864).GetString()), u"1,50 MB");
  for (const char16_t* text : {u"1,50 MB", u"1,5 MB"}) {
    CString copy(text);
    EXPECT_EQ(ParseByteSize(copy), 1572864);
  }
  CString grouped(u"1.024,5 KB");
  EXPECT_EQ(ParseByteSize(grouped), 1049088) << "a dot in second place with a comma behind it groups thousands";
  // Here the formatter writes a decimal comma, so the round trip shows that the parser reads the
  // formatter's own output in this locale too.
  for (INT64 count : std::initializer_list<INT64>{1000, 1536, 1572864, 13249974272, 3 * TB + 17}) {
    ExpectRoundTrip(count);
  }
}

}  // namespace
