#include "qsa/base/RegistryTimestamp.h"

#include <limits>
#include <optional>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/kernel/Clock.h"
#include "qsa/base/Registry.h"
#include "qsa/base/UnixFileTime.h"

namespace {

// "DD/MM/YYYY HH:MM:SS": each number has a fixed place and width.
constexpr std::u16string_view kTimestampPattern = u"00/00/0000 00:00:00";
constexpr LONGLONG kSecondsPerMinute = 60;
constexpr LONGLONG kMinutesPerHour = 60;
constexpr LONGLONG kHoursPerDay = 24;
constexpr WORD kEarliestCalendarYear = 1900;

bool IsAsciiDigit(WCHAR ch) { return ch >= u'0' && ch <= u'9'; }

int Number(std::u16string_view text, size_t start, size_t width) {
  int value = 0;
  for (size_t i = start; i < start + width; ++i) value = value * 10 + (text[i] - u'0');
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The local time a timestamp text holds; nothing when the text is not in the written form or names no real time.
std::optional<SYSTEMTIME> ParseTimestamp(std::u16string_view text) {
  if (text.size() != kTimestampPattern.size()) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digitWanted = kTimestampPattern[i] == u'0';
    if (digitWanted ? !IsAsciiDigit(text[i]) : text[i] != kTimestampPattern[i]) return std::nullopt;
  }
  const int day = Number(text, 0, 2);
  const int month = Number(text, 3, 2);
  const int year = Number(text, 6, 4);
  const int hour = Number(text, 11, 2);
  const int minute = Number(text, 14, 2);
  const int second = Number(text, 17, 2);
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  return time;
}

// Seconds since the Unix epoch of a local time; the epoch itself for years before 1900.
std::optional<LONGLONG> UnixSecondsOfLocalTime(const SYSTEMTIME& local) {
  if (local.wYear < kEarliestCalendarYear) return 0;
  SYSTEMTIME universal{};
  FILETIME fileTime{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &fileTime)) {
    return std::nullopt;
  }
  return UnixSecondsFromFileTime(fileTime);
}

LONGLONG UnixSecondsNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UnixSecondsFromFileTime(now);
}

// The span "days,hours,minutes,seconds" in seconds, read as "%d,%d,%d,%d" reads it: the numbers up to the first
// that is missing or not followed by a comma; the rest count as 0.
LONGLONG SpanSeconds(const WCHAR* span) {
  LONGLONG parts[4] = {0, 0, 0, 0};
  const WCHAR* pos = span != nullptr ? span : u"";
  for (LONGLONG& part : parts) {
    while (*pos == u' ' || *pos == u'\t') ++pos;
    const bool negative = *pos == u'-';
    if (*pos == u'-' || *pos == u'+') ++pos;
    if (!IsAsciiDigit(*pos)) break;
    LONGLONG value = 0;
    for (; IsAsciiDigit(*pos); ++pos) {
      value = std::min<LONGLONG>(value * 10 + (*pos - u'0'), std::numeric_limits<int>::max());
    }
    part = negative ? -value : value;
    if (*pos != u',') break;
    ++pos;
  }
  return ((parts[0] * kHoursPerDay + parts[1]) * kMinutesPerHour + parts[2]) * kSecondsPerMinute + parts[3];
}

}  // namespace

BOOL WriteRegistryTimestamp(LPCWSTR subKey, LPCWSTR valueName, HKEY root) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString text;
  text.Format(u"%02d/%02d/%04d %02d:%02d:%02d", now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
  return CRegistry(root).WriteString(subKey, valueName, text);
}

BOOL IsRegistryTimestampExpired(LPCWSTR subKey, LPCWSTR timeSpan, LPCWSTR valueName, HKEY root) {
  CRegistryBuffer value;
  if (!CRegistry::QueryValueEx(subKey, valueName, value, root, 0) || !value.IsString()) return TRUE;
  const CString text = value.GetText();
  const std::optional<SYSTEMTIME> stored = ParseTimestamp(std::u16string_view(text.GetString(), text.GetLength()));
  if (!stored) return TRUE;
  const std::optional<LONGLONG> storedSeconds = UnixSecondsOfLocalTime(*stored);
  if (!storedSeconds) return TRUE;
  return UnixSecondsNow() < *storedSeconds + SpanSeconds(timeSpan) ? FALSE : TRUE;
}
