#include "platform/com/VarDate.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/Clock.h"

namespace {

// Longer texts are no date: the cap keeps the work on a text from outside bounded.
constexpr size_t kMaxDateTextChars = 255;
// A number with more digits is no date field.
constexpr int kMaxNumberDigits = 9;
constexpr int kMaxDateNumbers = 3;
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
// Two-digit years up to this one are read as 20xx, the others as 19xx.
constexpr int kTwoDigitYearLimit = 29;
constexpr LONGLONG kSecondsPerDay = 86400;
// DATE values of 0100-01-01 and of 9999-12-31, the first and the last day a DATE may name.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958465.0;

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr LONGLONG DaysFromCivil(LONGLONG year, int month, int day) {
  year -= month <= 2;
  const LONGLONG era = (year >= 0 ? year : year - 399) / 400;
  const LONGLONG yearOfEra = year - era * 400;
  const LONGLONG dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

void CivilFromDays(LONGLONG days, LONGLONG* year, int* month, int* day) {
  days += 719468;
  const LONGLONG era = (days >= 0 ? days : days - 146096) / 146097;
  const LONGLONG dayOfEra = days - era * 146097;
  const LONGLONG yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const LONGLONG dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const LONGLONG mp = (5 * dayOfYear + 2) / 153;
  *day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yearOfEra + era * 400 + (*month <= 2);
}

// Day 0 of a DATE, counted like DaysFromCivil.
constexpr LONGLONG kDateEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// The DATE of a day (counted from the DATE epoch) and a time of day in seconds.
DATE DateOf(LONGLONG days, LONGLONG secondsOfDay) {
  const double fraction = static_cast<double>(secondsOfDay) / static_cast<double>(kSecondsPerDay);
  const auto whole = static_cast<double>(days);
  return days >= 0 ? whole + fraction : whole - fraction;
}

struct LocaleHandle {
  explicit LocaleHandle(locale_t handle) : value(handle) {}
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  ~LocaleHandle() {
    if (value != static_cast<locale_t>(0)) freelocale(value);
  }
  locale_t value;
};

// The order of day, month and year in a strftime date format such as "%m/%d/%y"; month-day-year when it names none.
DateOrder OrderOfDateFormat(std::string_view format) {
  std::string order;
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    const char c = format[++i];
    char part = 0;
    if (c == 'd' || c == 'e') part = 'D';
    if (c == 'm' || c == 'b' || c == 'B' || c == 'h') part = 'M';
    if (c == 'y' || c == 'Y' || c == 'C' || c == 'G') part = 'Y';
    if (c == 'D') return DateOrder::MonthDayYear;
    if (c == 'F') return DateOrder::YearMonthDay;
    if (part != 0 && order.find(part) == std::string::npos) order.push_back(part);
  }
  if (order.empty()) return DateOrder::MonthDayYear;
  if (order[0] == 'Y') return DateOrder::YearMonthDay;
  return order[0] == 'D' ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
}

// The user's locale is the one the environment names for LC_TIME; the C locale where that cannot be made.
DateOrder OrderOfEnvironment() {
  LocaleHandle user(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0)));
  if (user.value == static_cast<locale_t>(0)) return DateOrder::MonthDayYear;
  return OrderOfDateFormat(nl_langinfo_l(D_FMT, user.value));
}

DateOrder OrderOfLanguage(LCID lcid) {
  constexpr LCID kEnglishUnitedStates = 0x0409;
  constexpr LCID kEnglishPhilippines = 0x3409;
  const LANGID language = LOWORD(lcid);
  if (language == kEnglishUnitedStates || language == kEnglishPhilippines) return DateOrder::MonthDayYear;
  // Chinese, Hungarian, Japanese, Korean, Swedish, Lithuanian, Afrikaans, Mongolian.
  static constexpr std::array<WORD, 8> kYearFirst = {0x04, 0x0E, 0x11, 0x12, 0x1D, 0x27, 0x36, 0x50};
  for (WORD primary : kYearFirst) {
    if (PRIMARYLANGID(language) == primary) return DateOrder::YearMonthDay;
  }
  return DateOrder::DayMonthYear;
}

DateOrder OrderOfLcid(LCID lcid) {
  const LCID locale = lcid & 0xFFFF;
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL) {
    return OrderOfEnvironment();
  }
  return locale == LOCALE_INVARIANT ? DateOrder::MonthDayYear : OrderOfLanguage(locale);
}

struct Lexeme {
  enum class Kind { Number, Word, Separator };
  Kind kind = Kind::Separator;
  int value = 0;             // a number's value
  int digits = 0;            // a number's digit count
  std::u16string word;       // a word in lower case
  WCHAR separator = 0;       // one of " /-.,:"
};

bool IsAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool Lex(std::u16string_view text, std::vector<Lexeme>* lexemes) {
  for (size_t i = 0; i < text.size();) {
    const WCHAR c = text[i];
    Lexeme lexeme;
    if (IsBlank(c)) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      lexeme.separator = u' ';
    } else if (IsDigit(c)) {
      for (; i < text.size() && IsDigit(text[i]); ++i, ++lexeme.digits) {
        if (lexeme.digits == kMaxNumberDigits) return false;
        lexeme.value = lexeme.value * 10 + (text[i] - u'0');
      }
      lexeme.kind = Lexeme::Kind::Number;
    } else if (IsAsciiLetter(c)) {
      for (; i < text.size() && IsAsciiLetter(text[i]); ++i) {
        lexeme.word.push_back(text[i] <= u'Z' ? static_cast<WCHAR>(text[i] + (u'a' - u'A')) : text[i]);
      }
      lexeme.kind = Lexeme::Kind::Word;
    } else if (std::u16string_view(u"/-.,:").find(c) != std::u16string_view::npos) {
      lexeme.separator = c;
      ++i;
    } else {
      return false;
    }
    lexemes->push_back(lexeme);
  }
  return true;
}

constexpr std::array<std::u16string_view, 12> kMonthNames = {
    u"january", u"february", u"march",     u"april",   u"may",      u"june",
    u"july",    u"august",   u"september", u"october", u"november", u"december"};
constexpr std::array<std::u16string_view, 7> kWeekdayNames = {u"sunday",   u"monday", u"tuesday", u"wednesday",
                                                              u"thursday", u"friday", u"saturday"};

// The full name or its first three letters ("sept" as well).
bool NamesWord(std::u16string_view name, std::u16string_view word) {
  return word == name || word == name.substr(0, 3) || (name == u"september" && word == u"sept");
}

int MonthOfWord(std::u16string_view word) {
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    if (NamesWord(kMonthNames[i], word)) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsWeekday(std::u16string_view word) {
  for (std::u16string_view name : kWeekdayNames) {
    if (NamesWord(name, word)) return true;
  }
  return false;
}

struct DateNumber {
  int value;
  int digits;
};

struct DateParts {
  std::vector<DateNumber> numbers;
  int month = 0;  // from a month name; 0 without one
  bool weekday = false;
  bool hasTime = false;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

const Lexeme* LexemeAt(const std::vector<Lexeme>& lexemes, size_t index) {
  return index < lexemes.size() ? &lexemes[index] : nullptr;
}

bool IsSeparator(const Lexeme* lexeme, WCHAR separator) {
  return lexeme != nullptr && lexeme->kind == Lexeme::Kind::Separator && lexeme->separator == separator;
}

bool IsNumber(const Lexeme* lexeme) { return lexeme != nullptr && lexeme->kind == Lexeme::Kind::Number; }

// The index of an AM or PM word at index or behind one blank there; 0 when there is none.
size_t MeridiemAt(const std::vector<Lexeme>& lexemes, size_t index) {
  if (IsSeparator(LexemeAt(lexemes, index), u' ')) ++index;
  const Lexeme* word = LexemeAt(lexemes, index);
  if (word == nullptr || word->kind != Lexeme::Kind::Word) return 0;
  return word->word == u"am" || word->word == u"pm" ? index : 0;
}

bool ApplyMeridiem(const Lexeme& word, int* hour) {
  if (*hour < 1 || *hour > 12) return false;
  if (word.word == u"am") {
    if (*hour == 12) *hour = 0;
  } else if (*hour != 12) {
    *hour += 12;
  }
  return true;
}

// Reads "h:mm[:ss] [AM|PM]" or "h AM|PM" starting at the hour; index ends on the time's last lexeme.
bool ReadTime(const std::vector<Lexeme>& lexemes, size_t* index, DateParts* parts) {
  if (parts->hasTime) return false;
  size_t i = *index;
  parts->hasTime = true;
  parts->hour = lexemes[i].value;
  if (IsSeparator(LexemeAt(lexemes, i + 1), u':')) {
    if (!IsNumber(LexemeAt(lexemes, i + 2))) return false;
    parts->minute = lexemes[i + 2].value;
    i += 2;
    if (IsSeparator(LexemeAt(lexemes, i + 1), u':')) {
      if (!IsNumber(LexemeAt(lexemes, i + 2))) return false;
      parts->second = lexemes[i + 2].value;
      i += 2;
    }
  }
  const size_t meridiem = MeridiemAt(lexemes, i + 1);
  if (meridiem != 0) {
    if (!ApplyMeridiem(lexemes[meridiem], &parts->hour)) return false;
    i = meridiem;
  }
  *index = i;
  const Lexeme* next = LexemeAt(lexemes, i + 1);
  if (next != nullptr && !IsSeparator(next, u' ') && !IsSeparator(next, u',')) return false;
  return parts->hour <= 23 && parts->minute <= 59 && parts->second <= 59;
}

bool ReadWord(const Lexeme& lexeme, DateParts* parts) {
  const int month = MonthOfWord(lexeme.word);
  if (month != 0) {
    if (parts->month != 0) return false;
    parts->month = month;
    return true;
  }
  if (!IsWeekday(lexeme.word) || parts->weekday) return false;
  parts->weekday = true;
  return true;
}

bool Interpret(const std::vector<Lexeme>& lexemes, DateParts* parts) {
  for (size_t i = 0; i < lexemes.size(); ++i) {
    const Lexeme& lexeme = lexemes[i];
    if (lexeme.kind == Lexeme::Kind::Separator) {
      if (lexeme.separator == u':') return false;
    } else if (lexeme.kind == Lexeme::Kind::Word) {
      if (!ReadWord(lexeme, parts)) return false;
    } else if (IsSeparator(LexemeAt(lexemes, i + 1), u':') || MeridiemAt(lexemes, i + 1) != 0) {
      if (!ReadTime(lexemes, &i, parts)) return false;
    } else {
      if (parts->numbers.size() == kMaxDateNumbers) return false;
      parts->numbers.push_back({lexeme.value, lexeme.digits});
    }
  }
  return true;
}

struct CalendarDate {
  int year;
  int month;
  int day;
};

bool LooksLikeYear(const DateNumber& number) { return number.digits >= 3 || number.value > 31; }

int YearOf(const DateNumber& number) {
  if (number.digits > 2) return number.value;
  return number.value + (number.value <= kTwoDigitYearLimit ? 2000 : 1900);
}

int CurrentYear() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wYear;
}

bool Accept(const CalendarDate& candidate, CalendarDate* date) {
  if (!IsValidDate(candidate.year, candidate.month, candidate.day)) return false;
  *date = candidate;
  return true;
}

CalendarDate InOrder(const std::vector<DateNumber>& n, DateOrder order) {
  switch (order) {
    case DateOrder::MonthDayYear:
      return {YearOf(n[2]), n[0].value, n[1].value};
    case DateOrder::DayMonthYear:
      return {YearOf(n[2]), n[1].value, n[0].value};
    case DateOrder::YearMonthDay:
      break;
  }
  return {YearOf(n[0]), n[1].value, n[2].value};
}

// Three numbers: the locale's order first, then the others, as Windows does for a date the locale cannot take.
bool DateOfThreeNumbers(const std::vector<DateNumber>& n, DateOrder order, CalendarDate* date) {
  if (LooksLikeYear(n[0])) return Accept(InOrder(n, DateOrder::YearMonthDay), date);
  for (DateOrder candidate :
       {order, DateOrder::MonthDayYear, DateOrder::DayMonthYear, DateOrder::YearMonthDay}) {
    if (Accept(InOrder(n, candidate), date)) return true;
  }
  return false;
}

bool DateOfTwoNumbers(const std::vector<DateNumber>& n, DateOrder order, CalendarDate* date) {
  if (LooksLikeYear(n[0])) return Accept({YearOf(n[0]), n[1].value, 1}, date);
  if (LooksLikeYear(n[1])) return Accept({YearOf(n[1]), n[0].value, 1}, date);
  const int year = CurrentYear();
  const bool dayFirst = order == DateOrder::DayMonthYear;
  const int first = n[0].value;
  const int second = n[1].value;
  return Accept({year, dayFirst ? second : first, dayFirst ? first : second}, date) ||
         Accept({year, dayFirst ? first : second, dayFirst ? second : first}, date);
}

bool DateWithMonthName(const DateParts& parts, CalendarDate* date) {
  const std::vector<DateNumber>& n = parts.numbers;
  if (n.size() == 1) {
    if (LooksLikeYear(n[0])) return Accept({YearOf(n[0]), parts.month, 1}, date);
    return Accept({CurrentYear(), parts.month, n[0].value}, date);
  }
  if (n.size() != 2) return false;
  if (LooksLikeYear(n[0])) return Accept({YearOf(n[0]), parts.month, n[1].value}, date);
  return Accept({YearOf(n[1]), parts.month, n[0].value}, date);
}

// The date of the parts; false for a text that names none or an impossible one.
bool DateOfParts(const DateParts& parts, DateOrder order, CalendarDate* date) {
  if (parts.month != 0) return DateWithMonthName(parts, date);
  if (parts.numbers.size() == 3) return DateOfThreeNumbers(parts.numbers, order, date);
  if (parts.numbers.size() == 2) return DateOfTwoNumbers(parts.numbers, order, date);
  return false;
}

}  // namespace

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut) {
  if (strIn == nullptr || pdateOut == nullptr) return E_INVALIDARG;
  size_t length = 0;
  while (strIn[length] != 0) {
    if (++length > kMaxDateTextChars) return DISP_E_TYPEMISMATCH;
  }
  std::vector<Lexeme> lexemes;
  DateParts parts;
  if (!Lex(std::u16string_view(strIn, length), &lexemes) || !Interpret(lexemes, &parts)) return DISP_E_TYPEMISMATCH;
  LONGLONG days = 0;
  if (parts.month != 0 || !parts.numbers.empty()) {
    CalendarDate date{};
    if (!DateOfParts(parts, OrderOfLcid(lcid), &date)) return DISP_E_TYPEMISMATCH;
    days = DaysFromCivil(date.year, date.month, date.day) - kDateEpochDays;
  } else if (!parts.hasTime) {
    return DISP_E_TYPEMISMATCH;
  }
  LONGLONG seconds = (parts.hour * 60LL + parts.minute) * 60 + parts.second;
  if (dwFlags & VAR_TIMEVALUEONLY) days = 0;
  if (dwFlags & VAR_DATEVALUEONLY) seconds = 0;
  *pdateOut = DateOf(days, seconds);
  return S_OK;
}

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr || !(vtime > kFirstDate - 1.0 && vtime < kLastDate + 1.0)) return FALSE;
  const double whole = std::trunc(vtime);
  const LONGLONG secondsOfDay = std::llround(std::fabs(vtime - whole) * static_cast<double>(kSecondsPerDay));
  const LONGLONG total = static_cast<LONGLONG>(whole) * kSecondsPerDay + secondsOfDay;
  const LONGLONG days = (total >= 0 ? total : total - (kSecondsPerDay - 1)) / kSecondsPerDay;
  const LONGLONG rest = total - days * kSecondsPerDay;
  LONGLONG year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days + kDateEpochDays, &year, &month, &day);
  if (year > kLastYear) return FALSE;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  // 1899-12-30, day 0, was a Saturday.
  st.wDayOfWeek = static_cast<WORD>(((days + 6) % 7 + 7) % 7);
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest / 60 % 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  *lpSystemTime = st;
  return TRUE;
}

INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime) {
  if (lpSystemTime == nullptr || pvtime == nullptr) return FALSE;
  const SYSTEMTIME& st = *lpSystemTime;
  if (st.wYear < kFirstYear || st.wYear > kLastYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay > 31 ||
      st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59) {
    return FALSE;
  }
  const LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, 1) + st.wDay - 1;
  LONGLONG year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, &year, &month, &day);
  if (year < kFirstYear || year > kLastYear) return FALSE;
  *pvtime = DateOf(days - kDateEpochDays, (st.wHour * 60LL + st.wMinute) * 60 + st.wSecond);
  return TRUE;
}
