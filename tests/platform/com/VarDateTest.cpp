// OLE dates: DATE and SYSTEMTIME both ways (python3's datetime as the peer for the day count), and the date text
// parser with its locale orders, taken from glibc's own locale data where the test can compile it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/VarDate.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WideString.h"

namespace {

SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return st;
}

std::string Text(const SYSTEMTIME& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return text;
}

std::string Name(const std::u16string& text) {
  std::string name;
  for (char c : Utf16ToUtf8(text)) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name.empty() ? "empty" : name;
}

// The lines python3 prints for the script, or nothing when it cannot be run.
std::optional<std::vector<std::string>> PythonLines(const std::string& script) {
  const std::string command = "python3 -c '" + script + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (pclose(pipe.release()) != 0 || lines.empty()) return std::nullopt;
  return lines;
}

struct VariantRow {
  double date;
  SYSTEMTIME time;
  int dayOfWeek;
};

class VariantTimeToSystemTimeTest : public ::testing::TestWithParam<VariantRow> {};

TEST_P(VariantTimeToSystemTimeTest, GivesTheCalendarFields) {
  SYSTEMTIME st{};
  ASSERT_TRUE(VariantTimeToSystemTime(GetParam().date, &st));
  EXPECT_EQ(Text(st), Text(GetParam().time));
  EXPECT_EQ(st.wDayOfWeek, GetParam().dayOfWeek);
  EXPECT_EQ(st.wMilliseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, VariantTimeToSystemTimeTest,
    ::testing::Values(VariantRow{0.0, Time(1899, 12, 30), 6}, VariantRow{2.0, Time(1900, 1, 1), 1},
                      VariantRow{2.5, Time(1900, 1, 1, 12), 1}, VariantRow{3.25, Time(1900, 1, 2, 6), 2},
                      // Before day 0 the fraction still counts forward from the day's start.
                      VariantRow{-1.25, Time(1899, 12, 29, 6), 5}, VariantRow{-0.5, Time(1899, 12, 30, 12), 6},
                      VariantRow{34644.0, Time(1994, 11, 6), 0},
                      VariantRow{34644.0 + 31777.0 / 86400.0, Time(1994, 11, 6, 8, 49, 37), 0},
                      // Rounded to the nearest second, into the next day when it comes to that.
                      VariantRow{0.5 + 0.4 / 86400.0, Time(1899, 12, 30, 12), 6},
                      VariantRow{0.99999999, Time(1899, 12, 31), 0}, VariantRow{-657434.0, Time(100, 1, 1), 5},
                      VariantRow{2958465.0 + 86399.0 / 86400.0, Time(9999, 12, 31, 23, 59, 59), 5}));

TEST(VariantTimeToSystemTimeLimits, RefusesDatesOutsideTheYears100To9999) {
  SYSTEMTIME st = Time(2000, 1, 1);
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(2958465.999999999, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(std::numeric_limits<double>::quiet_NaN(), &st));
  EXPECT_FALSE(VariantTimeToSystemTime(std::numeric_limits<double>::infinity(), &st));
  EXPECT_EQ(Text(st), Text(Time(2000, 1, 1)));
  EXPECT_FALSE(VariantTimeToSystemTime(1.0, nullptr));
}

TEST(SystemTimeToVariantTimeTest, MendsDaysAsWindowsDoesAndRefusesTheRest) {
  const auto date = [](SYSTEMTIME st) -> std::optional<double> {
    double value = 0;
    if (!SystemTimeToVariantTime(&st, &value)) return std::nullopt;
    return value;
  };
  EXPECT_EQ(date(Time(1899, 12, 30)), 0.0);
  EXPECT_EQ(date(Time(1900, 1, 1, 12)), 2.5);
  EXPECT_EQ(date(Time(1899, 12, 29, 6)), -1.25);
  EXPECT_EQ(date(Time(2001, 2, 29)), date(Time(2001, 3, 1)));
  EXPECT_EQ(date(Time(2001, 4, 31)), date(Time(2001, 5, 1)));
  EXPECT_EQ(date(Time(2001, 2, 0)), date(Time(2001, 1, 31)));
  SYSTEMTIME withMilliseconds = Time(1994, 11, 6, 8, 49, 37);
  withMilliseconds.wMilliseconds = 999;
  EXPECT_EQ(date(withMilliseconds), date(Time(1994, 11, 6, 8, 49, 37)));
  EXPECT_EQ(date(Time(2001, 1, 32)), std::nullopt);
  EXPECT_EQ(date(Time(2001, 0, 1)), std::nullopt);
  EXPECT_EQ(date(Time(2001, 13, 1)), std::nullopt);
  EXPECT_EQ(date(Time(2001, 1, 1, 24)), std::nullopt);
  EXPECT_EQ(date(Time(2001, 1, 1, 0, 60)), std::nullopt);
  EXPECT_EQ(date(Time(2001, 1, 1, 0, 0, 60)), std::nullopt);
  EXPECT_EQ(date(Time(99, 12, 31)), std::nullopt);
  EXPECT_EQ(date(Time(100, 1, 0)), std::nullopt);
  EXPECT_EQ(date(Time(10000, 1, 1)), std::nullopt);
  double untouched = 7.0;
  EXPECT_FALSE(SystemTimeToVariantTime(nullptr, &untouched));
  EXPECT_EQ(untouched, 7.0);
}

// Python counts the days from 1899-12-30 for dates across the whole range; both directions must agree with it.
TEST(VariantTimePeerTest, DayCountsMatchPythonsCalendar) {
  const auto lines = PythonLines(
      "import datetime, random\n"
      "random.seed(7)\n"
      "base = datetime.datetime(1899, 12, 30)\n"
      "for n in range(400):\n"
      "    d = datetime.datetime(random.randint(100, 9999), random.randint(1, 12), random.randint(1, 28),\n"
      "                          random.randint(0, 23), random.randint(0, 59), random.randint(0, 59))\n"
      "    days = (d.date() - base.date()).days\n"
      "    seconds = d.hour * 3600 + d.minute * 60 + d.second\n"
      "    print(d.year, d.month, d.day, d.hour, d.minute, d.second, days, seconds, d.isoweekday() % 7)\n");
  if (!lines) GTEST_SKIP() << "python3 is not available";
  for (const std::string& line : *lines) {
    std::istringstream in(line);
    int year, month, day, hour, minute, second, dayOfWeek;
    long long days, seconds;
    in >> year >> month >> day >> hour >> minute >> second >> days >> seconds >> dayOfWeek;
    SYSTEMTIME st = Time(year, month, day, hour, minute, second);
    double value = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &value)) << line;
    const double fraction = static_cast<double>(seconds) / 86400.0;
    EXPECT_NEAR(value, days >= 0 ? days + fraction : days - fraction, 1e-6) << line;
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(value, &back)) << line;
    EXPECT_EQ(Text(back), Text(st)) << line;
    EXPECT_EQ(back.wDayOfWeek, dayOfWeek) << line;
  }
}

// The SYSTEMTIME of a parsed text, or nothing when the parser refuses it.
std::optional<std::string> Parsed(const std::u16string& text, LCID lcid, ULONG flags = 0) {
  DATE date = -99.0;
  const HRESULT hr = VarDateFromStr(text.c_str(), lcid, flags, &date);
  if (FAILED(hr)) {
    EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(date, -99.0);
    return std::nullopt;
  }
  SYSTEMTIME st{};
  EXPECT_TRUE(VariantTimeToSystemTime(date, &st));
  return Text(st);
}

struct ParseRow {
  const char16_t* text;
  LCID lcid;
  std::optional<SYSTEMTIME> time;
};

// Texts without a year take 2026, the year of the test clock.
class VarDateFromStrTest : public ::testing::TestWithParam<ParseRow> {
 protected:
  platform::TestClock m_clock{Time(2026, 12, 20, 6, 20, 19)};
};

TEST_P(VarDateFromStrTest, ReadsTheTextAsWindowsDoes) {
  const ParseRow& row = GetParam();
  const auto expected = row.time ? std::optional<std::string>(Text(*row.time)) : std::nullopt;
  EXPECT_EQ(Parsed(row.text, row.lcid), expected);
}

constexpr LCID kEnglishUs = 0x0409;
constexpr LCID kGerman = 0x0407;
constexpr LCID kEnglishUk = 0x0809;
constexpr LCID kJapanese = 0x0411;
constexpr LCID kChinese = 0x0804;

INSTANTIATE_TEST_SUITE_P(
    Numeric, VarDateFromStrTest,
    ::testing::Values(ParseRow{u"11/06/1994", kEnglishUs, Time(1994, 11, 6)},
                      ParseRow{u"11/06/1994", kGerman, Time(1994, 6, 11)},
                      ParseRow{u"06.11.1994", kGerman, Time(1994, 11, 6)},
                      ParseRow{u"10/11/12", kEnglishUs, Time(2012, 10, 11)},
                      ParseRow{u"10/11/12", kEnglishUk, Time(2012, 11, 10)},
                      ParseRow{u"10/11/12", kJapanese, Time(2010, 11, 12)},
                      ParseRow{u"10/11/12", kChinese, Time(2010, 11, 12)},
                      ParseRow{u"10/11/12", LOCALE_INVARIANT, Time(2012, 10, 11)},
                      // A date the locale's order cannot take is read in another order.
                      ParseRow{u"13/01/2020", kEnglishUs, Time(2020, 1, 13)},
                      ParseRow{u"01/13/2020", kGerman, Time(2020, 1, 13)},
                      ParseRow{u"1994-11-06", kGerman, Time(1994, 11, 6)},
                      ParseRow{u"1994/11/6 8:49:37", kEnglishUs, Time(1994, 11, 6, 8, 49, 37)},
                      ParseRow{u"  06 11 1994  ", kGerman, Time(1994, 11, 6)},
                      ParseRow{u"11/06/94", kEnglishUs, Time(1994, 11, 6)},
                      ParseRow{u"1/1/29", kEnglishUs, Time(2029, 1, 1)},
                      ParseRow{u"1/1/30", kEnglishUs, Time(1930, 1, 1)},
                      ParseRow{u"1/1/00", kEnglishUs, Time(2000, 1, 1)},
                      ParseRow{u"11/06", kEnglishUs, Time(2026, 11, 6)},
                      ParseRow{u"11/06", kGerman, Time(2026, 6, 11)},
                      ParseRow{u"1994/11", kEnglishUs, Time(1994, 11, 1)},
                      ParseRow{u"9999-12-31 23:59:59", kEnglishUs, Time(9999, 12, 31, 23, 59, 59)},
                      ParseRow{u"0100-01-01", kEnglishUs, Time(100, 1, 1)}),
    [](const auto& info) { return Name(info.param.text) + "_" + std::to_string(info.param.lcid); });

INSTANTIATE_TEST_SUITE_P(
    Names, VarDateFromStrTest,
    ::testing::Values(ParseRow{u"Nov 6, 1994", kEnglishUs, Time(1994, 11, 6)},
                      ParseRow{u"6 November 1994", kGerman, Time(1994, 11, 6)},
                      ParseRow{u"NOV 6 1994", kEnglishUs, Time(1994, 11, 6)},
                      ParseRow{u"Sept 6 1994", kEnglishUs, Time(1994, 9, 6)},
                      ParseRow{u"1994 Nov 6", kEnglishUs, Time(1994, 11, 6)},
                      ParseRow{u"Nov 1994", kEnglishUs, Time(1994, 11, 1)},
                      ParseRow{u"Nov 6", kEnglishUs, Time(2026, 11, 6)},
                      ParseRow{u"Sunday, November 06, 1994 8:49:37 PM", kEnglishUs, Time(1994, 11, 6, 20, 49, 37)},
                      ParseRow{u"Sun Nov  6 08:49:37 1994", kEnglishUs, Time(1994, 11, 6, 8, 49, 37)},
                      ParseRow{u"Sun, 06 Nov 1994 08:49:37", kEnglishUs, Time(1994, 11, 6, 8, 49, 37)}),
    [](const auto& info) { return Name(info.param.text) + "_" + std::to_string(info.param.lcid); });

INSTANTIATE_TEST_SUITE_P(
    Times, VarDateFromStrTest,
    ::testing::Values(ParseRow{u"08:49:37", kEnglishUs, Time(1899, 12, 30, 8, 49, 37)},
                      ParseRow{u"12:00 AM", kEnglishUs, Time(1899, 12, 30)},
                      ParseRow{u"12:30 pm", kEnglishUs, Time(1899, 12, 30, 12, 30)},
                      ParseRow{u"8PM", kEnglishUs, Time(1899, 12, 30, 20)},
                      ParseRow{u"08:49:37 1994-11-06", kEnglishUs, Time(1994, 11, 6, 8, 49, 37)}),
    [](const auto& info) { return Name(info.param.text) + "_" + std::to_string(info.param.lcid); });

INSTANTIATE_TEST_SUITE_P(
    Refused, VarDateFromStrTest,
    ::testing::Values(ParseRow{u"", kEnglishUs, std::nullopt}, ParseRow{u"   ", kEnglishUs, std::nullopt},
                      ParseRow{u"GMT", kEnglishUs, std::nullopt},
                      ParseRow{u"Sun, 06 Nov 1994 08:49:37 GMT", kEnglishUs, std::nullopt},
                      ParseRow{u"1994-11-06T08:49:37", kEnglishUs, std::nullopt},
                      ParseRow{u"1994-11-06 08:49:37Z", kEnglishUs, std::nullopt},
                      ParseRow{u"08:49:37 +0100", kEnglishUs, std::nullopt},
                      ParseRow{u"1994-11-06 08:49:37.5", kEnglishUs, std::nullopt},
                      ParseRow{u"25:00", kEnglishUs, std::nullopt}, ParseRow{u"12:60", kEnglishUs, std::nullopt},
                      ParseRow{u"13 PM", kEnglishUs, std::nullopt}, ParseRow{u"PM", kEnglishUs, std::nullopt},
                      ParseRow{u"8:49 9:00", kEnglishUs, std::nullopt}, ParseRow{u"1/2/3/4", kEnglishUs, std::nullopt},
                      ParseRow{u"2/30/2001", kEnglishUs, std::nullopt},
                      ParseRow{u"10000-01-01", kEnglishUs, std::nullopt},
                      ParseRow{u"0099-01-01", kEnglishUs, std::nullopt}, ParseRow{u"1994", kEnglishUs, std::nullopt},
                      ParseRow{u"Nov", kEnglishUs, std::nullopt}, ParseRow{u"Monday", kEnglishUs, std::nullopt},
                      ParseRow{u"6 Foo 1994", kEnglishUs, std::nullopt},
                      ParseRow{u"Mon Tue 6 Nov 1994", kEnglishUs, std::nullopt},
                      ParseRow{u"Nov Dec 6 1994", kEnglishUs, std::nullopt},
                      ParseRow{u"06.11.1994 \u00fcber", kGerman, std::nullopt},
                      ParseRow{u"\u0661\u0669\u0669\u0664-11-06", kEnglishUs, std::nullopt},
                      ParseRow{u"1234567890/1/1", kEnglishUs, std::nullopt}),
    [](const auto& info) { return Name(info.param.text) + "_" + std::to_string(info.param.lcid); });

TEST(VarDateFromStrFlags, DateOrTimeAloneOnRequest) {
  EXPECT_EQ(Parsed(u"1994-11-06 08:49:37", kEnglishUs, VAR_DATEVALUEONLY), Text(Time(1994, 11, 6)));
  EXPECT_EQ(Parsed(u"1994-11-06 08:49:37", kEnglishUs, VAR_TIMEVALUEONLY), Text(Time(1899, 12, 30, 8, 49, 37)));
  EXPECT_EQ(Parsed(u"1994-11-06 08:49:37", kEnglishUs, LOCALE_NOUSEROVERRIDE), Text(Time(1994, 11, 6, 8, 49, 37)));
}

TEST(VarDateFromStrValues, DaysBeforeDayZeroCountTheirTimeForward) {
  DATE date = 0;
  ASSERT_EQ(VarDateFromStr(u"1899-12-29 06:00", kEnglishUs, 0, &date), S_OK);
  EXPECT_EQ(date, -1.25);
  ASSERT_EQ(VarDateFromStr(u"1900-01-01 12:00", kEnglishUs, 0, &date), S_OK);
  EXPECT_EQ(date, 2.5);
}

TEST(VarDateFromStrArguments, NullPointersAndOverlongTexts) {
  DATE date = 0;
  EXPECT_EQ(VarDateFromStr(nullptr, kEnglishUs, 0, &date), E_INVALIDARG);
  EXPECT_EQ(VarDateFromStr(u"1994-11-06", kEnglishUs, 0, nullptr), E_INVALIDARG);
  const std::u16string padded = u"1994-11-06" + std::u16string(300, u' ');
  EXPECT_EQ(VarDateFromStr(padded.c_str(), kEnglishUs, 0, &date), DISP_E_TYPEMISMATCH);
}

// Makes the environment name a locale for the user's default while it lives: LC_ALL, and LOCPATH for one compiled
// by the test.
class ScopedEnvironmentLocale {
 public:
  ScopedEnvironmentLocale(const std::string& name, const std::string& path) {
    Remember("LC_ALL", &m_lcAll);
    Remember("LOCPATH", &m_locPath);
    setenv("LC_ALL", name.c_str(), 1);
    if (!path.empty()) setenv("LOCPATH", path.c_str(), 1);
  }
  ScopedEnvironmentLocale(const ScopedEnvironmentLocale&) = delete;
  ScopedEnvironmentLocale& operator=(const ScopedEnvironmentLocale&) = delete;
  ~ScopedEnvironmentLocale() {
    Restore("LC_ALL", m_lcAll);
    Restore("LOCPATH", m_locPath);
  }

 private:
  static void Remember(const char* name, std::optional<std::string>* value) {
    if (const char* current = std::getenv(name)) *value = current;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> m_lcAll;
  std::optional<std::string> m_locPath;
};

// Locales compiled with localedef into one temporary folder, removed when the program ends.
class CompiledLocales {
 public:
  ~CompiledLocales() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  // The folder holding the compiled locale named source.UTF-8, or nothing when it cannot be made.
  std::optional<std::string> Folder(const std::string& source) {
    if (m_folder.empty()) {
      std::error_code error;
      std::string pattern = (std::filesystem::temp_directory_path(error) / "orvek-vardate-XXXXXX").string();
      if (error || mkdtemp(pattern.data()) == nullptr) return std::nullopt;
      m_folder = pattern;
    }
    const std::string target = (m_folder / (source + ".UTF-8")).string();
    const std::string command = "localedef -i " + source + " -f UTF-8 '" + target + "' >/dev/null 2>&1";
    if (!std::filesystem::exists(target) && std::system(command.c_str()) != 0) return std::nullopt;
    return m_folder.string();
  }

 private:
  std::filesystem::path m_folder;
};

CompiledLocales g_compiledLocales;

struct EnvironmentRow {
  const char* source;  // localedef input; empty for the C locale
  SYSTEMTIME time;     // of "10/11/12"
};

class UserDefaultOrderTest : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(UserDefaultOrderTest, FollowsTheEnvironmentsDateFormat) {
  const std::string source = GetParam().source;
  std::optional<std::string> folder = std::string();
  if (!source.empty()) folder = g_compiledLocales.Folder(source);
  if (!folder) GTEST_SKIP() << "cannot compile the locale " << source;
  ScopedEnvironmentLocale locale(source.empty() ? "C" : source + ".UTF-8", *folder);
  EXPECT_EQ(Parsed(u"10/11/12", LOCALE_USER_DEFAULT), Text(GetParam().time));
  EXPECT_EQ(Parsed(u"10/11/12", LOCALE_SYSTEM_DEFAULT), Text(GetParam().time));
}

INSTANTIATE_TEST_SUITE_P(Locales, UserDefaultOrderTest,
                         ::testing::Values(EnvironmentRow{"", Time(2012, 10, 11)},
                                           EnvironmentRow{"de_DE", Time(2012, 11, 10)},
                                           EnvironmentRow{"ja_JP", Time(2010, 11, 12)}),
                         [](const auto& info) {
                           return std::string(*info.param.source ? info.param.source : "C");
                         });

TEST(UserDefaultOrderFallback, UnknownLocaleReadsAsTheCLocale) {
  ScopedEnvironmentLocale locale("xx_NOWHERE.UTF-8", "");
  EXPECT_EQ(Parsed(u"10/11/12", LOCALE_USER_DEFAULT), Text(Time(2012, 10, 11)));
}

}  // namespace
