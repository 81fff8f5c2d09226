/*
 * Answers the Windows time functions from one of two sources: the Linux clocks, or the single
 * override that a TestClock puts in place. Inside, a moment is a signed 64-bit count of 100-ns
 * units since 1601; FILETIME and SYSTEMTIME are unpacked into it and packed again at the end, so a
 * zone shift is plain addition. The override is changed under g_overrideLock, and that lock is
 * released before TellListeners runs, so a callback can read the new time without deadlock.
 */
#include "platform/kernel/Clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000;
constexpr LONGLONG kUnitsPerMillisecond = 10000;
constexpr LONGLONG kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr LONGLONG kUnitsPerDay = 24 * 60 * kUnitsPerMinute;
// 100-ns units from 1601-01-01 to 1970-01-01, both UTC.
constexpr LONGLONG kUnixEpochUnits = 116444736000000000;
// Multiplied by kUnitsPerDay this gives kUnixEpochUnits, so the two constants must agree.
constexpr int kDaysFrom1601To1970 = 134774;
// The accepted years keep a valid SYSTEMTIME inside the signed range: 1601 starts at 0, and the
// whole of 30827 ends below 2^63.
constexpr WORD kFirstYear = 1601;
constexpr WORD kLastYear = 30827;

struct ClockOverride {
  LONGLONG fileTime;
  ULONGLONG tickCount;
};
std::mutex g_overrideLock;  // guards g_override, the clock a test has put in place of the real one
std::optional<ClockOverride> g_override;
// The callbacks of the live ClockMoveListeners. Never destroyed: a thread's listener may go after the statics at the
// end of the process.
struct ClockListeners {
  // Guards callbacks; held while they are called, so that none goes away meanwhile. Never taken with
  // g_overrideLock held.
  std::mutex lock;
  // Points at the moved_ member inside each listener, so an entry has to leave the list before its
  // listener dies.
  std::vector<const std::function<void()>*> callbacks;
};

ClockListeners& Listeners() {
  static ClockListeners* const listeners = new ClockListeners;
  return *listeners;
}

// Calls the callbacks in the order they registered, with the list lock held throughout. A callback
// must therefore not create or destroy a ClockMoveListener or move the test clock: that would lock
// the same non-recursive mutex again.
void TellListeners() {
  ClockListeners& listeners = Listeners();
  std::lock_guard<std::mutex> lock(listeners.lock);
  for (const std::function<void()>* moved : listeners.callbacks) (*moved)();
}

// A FILETIME with its top bit set comes out negative, which is how the conversions recognise a
// value they must refuse.
LONGLONG ValueOf(const FILETIME& ft) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FileTimeOf(LONGLONG value) {
  const auto u = static_cast<ULONGLONG>(value);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to be 1 to 12, as it indexes the table; the validity checks test
// it first.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1601-01-01 of a date of the proleptic Gregorian calendar.
LONGLONG DaysFromCivil(LONGLONG year, int month, int day) {
  // Years are counted from 1 March here, which puts the leap day at the very end of a year.
  // January and February therefore belong to the year before.
  year -= month <= 2;
  const LONGLONG era = (year >= 0 ? year : year - 399) / 400;
  const LONGLONG yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April (m
  // = 1), 61 for May (m = 2).
  const LONGLONG dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const LONGLONG dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1601-01-01 the year becomes 1600, era 4, day of era
  // 306: 584388 + 306 - 719468 + 134774 = 0.
  return era * 146097 + dayOfEra - 719468 + kDaysFrom1601To1970;
}

struct CivilDate {
  LONGLONG year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, by the same eras and March-based years. Day 0 becomes 584694,
// which is era 4 and day of era 306; that gives year of era 0, mp 10 and day 1, and so 1601-01-01.
CivilDate CivilFromDays(LONGLONG days) {
  days += 719468 - kDaysFrom1601To1970;
  const LONGLONG era = (days >= 0 ? days : days - 146096) / 146097;
  const LONGLONG dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
  // count as the start of the next.
  const LONGLONG yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const LONGLONG dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const LONGLONG mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 close the March-based year, so the calendar year is one higher.
  return CivilDate{yearOfEra + era * 400 + (month <= 2), month, day};
}

// 1601-01-01 was a Monday; Sunday is 0 as in SYSTEMTIME.
int DayOfWeek(LONGLONG days) { return static_cast<int>(((days % 7) + 8) % 7); }

// wDayOfWeek is not looked at, and the conversion to a value ignores it as well. The month is
// tested before DaysInMonth uses it as an index.
bool IsValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= kFirstYear && st.wYear <= kLastYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

LONGLONG ValueOfSystemTime(const SYSTEMTIME& st) {
  const LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  const LONGLONG seconds = (st.wHour * 60 + st.wMinute) * 60 + st.wSecond;
  return days * kUnitsPerDay + seconds * kUnitsPerSecond + st.wMilliseconds * kUnitsPerMillisecond;
}

// The value must not be negative.
SYSTEMTIME SystemTimeOfValue(LONGLONG value) {
  // Division rounds towards zero, so a negative value would leave a negative rest and wrong clock
  // fields; hence the precondition.
  const LONGLONG days = value / kUnitsPerDay;
  const LONGLONG rest = value % kUnitsPerDay;
  const CivilDate date = CivilFromDays(days);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(days));
  st.wHour = static_cast<WORD>(rest / (60 * kUnitsPerMinute));
  st.wMinute = static_cast<WORD>(rest / kUnitsPerMinute % 60);
  st.wSecond = static_cast<WORD>(rest / kUnitsPerSecond % 60);
  // Whatever is below a millisecond is dropped: 12345 units become 1 ms.
  st.wMilliseconds = static_cast<WORD>(rest / kUnitsPerMillisecond % 1000);
  return st;
}

// Windows converts every FILETIME below 2^63, which reaches into the year 30828.
bool IsSystemTimeValue(LONGLONG value) { return value >= 0; }

LONGLONG RealFileTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ValueOf(platform::FileTimeFromUnixTime(now));
}

// Milliseconds since boot, sleep included, as the Windows tick count counts them.
ULONGLONG RealTickCount() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

LONGLONG FileTimeNow() {
  {
    // The test for an override and the read of its time share one hold of the lock, so the
    // TestClock cannot be removed between them.
    std::lock_guard<std::mutex> lock(g_overrideLock);
    if (g_override) return g_override->fileTime;
  }
  return RealFileTimeNow();
}

time_t UnixSecondsOf(LONGLONG value) {
  const LONGLONG units = value - kUnixEpochUnits;
  // Rounds down on both sides of 1970, where plain division would round towards zero: one unit
  // before the epoch gives -((1 + 9999999) / 10000000) = -1, not 0.
  return static_cast<time_t>(units >= 0 ? units / kUnitsPerSecond
                                        : -((-units + kUnitsPerSecond - 1) / kUnitsPerSecond));
}

// Re-reads the zone rules only when TZ changed: tzset() stats the zone file on every call, which would cost
// every log line a file-system lookup.
void RefreshTimeZone() {
  static std::mutex zoneLock;  // guards the remembered TZ text
  // Tells the first call from later ones. With TZ unset, lastTz and current would already be equal
  // on the first call, and tzset() would be skipped.
  static bool known = false;
  static std::optional<std::string> lastTz;
  const char* tz = getenv("TZ");
  const std::optional<std::string> current = tz ? std::optional<std::string>(tz) : std::nullopt;
  std::lock_guard<std::mutex> lock(zoneLock);
  if (known && lastTz == current) return;
  known = true;
  lastTz = current;
  tzset();
}

// The offset of the process's time zone (local minus UTC) in force at a moment, in 100-ns units.
LONGLONG LocalOffsetAt(LONGLONG utcValue) {
  // localtime_r is not obliged to look at TZ itself, so the zone rules must be brought up to date
  // first.
  RefreshTimeZone();
  const time_t seconds = UnixSecondsOf(utcValue);
  tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff is in seconds and positive east of Greenwich: an hour ahead of UTC is 3600, or
  // 36000000000 units.
  return static_cast<LONGLONG>(local.tm_gmtoff) * kUnitsPerSecond;
}

// The UTC moment of a local time of the process's time zone; a time inside a spring gap moves forward.
LONGLONG UtcOfProcessLocal(LONGLONG localValue) {
  RefreshTimeZone();
  const SYSTEMTIME st = SystemTimeOfValue(localValue);
  tm fields{};
  fields.tm_year = st.wYear - 1900;
  fields.tm_mon = st.wMonth - 1;
  fields.tm_mday = st.wDay;
  fields.tm_hour = st.wHour;
  fields.tm_min = st.wMinute;
  fields.tm_sec = st.wSecond;
  // A negative value makes mktime work out from the zone rules whether daylight time applies; 0 or
  // 1 would assert it.
  fields.tm_isdst = -1;
  const time_t seconds = mktime(&fields);
  // A tm holds whole seconds only, so the fraction of the local time is added back here.
  return static_cast<LONGLONG>(seconds) * kUnitsPerSecond + kUnixEpochUnits + localValue % kUnitsPerSecond;
}

bool IsValidRule(const SYSTEMTIME& rule) {
  if (rule.wMonth < 1 || rule.wMonth > 12 || rule.wHour >= 24 || rule.wMinute >= 60 || rule.wSecond >= 60 ||
      rule.wMilliseconds >= 1000) {
    return false;
  }
  // With a year the rule is a calendar date, so wDay is a day of the month; without one wDay is a
  // week number from 1 to 5. The month has been checked above, before DaysInMonth needs it.
  if (rule.wYear != 0) return rule.wDay >= 1 && rule.wDay <= DaysInMonth(rule.wYear, rule.wMonth);
  return rule.wDay >= 1 && rule.wDay <= 5 && rule.wDayOfWeek <= 6;
}

// Both dates must be given. If either month is 0, the zone conversions use the standard offset all
// year.
bool KeepsDaylightTime(const TIME_ZONE_INFORMATION& zone) {
  return zone.StandardDate.wMonth != 0 && zone.DaylightDate.wMonth != 0;
}

// The rules of a zone without daylight time are accepted unchecked, because the conversions do not
// read them.
bool IsValidZone(const TIME_ZONE_INFORMATION& zone) {
  return !KeepsDaylightTime(zone) || (IsValidRule(zone.StandardDate) && IsValidRule(zone.DaylightDate));
}

// When a transition rule takes effect in a year, on the clock in force just before it.
LONGLONG TransitionOf(const SYSTEMTIME& rule, LONGLONG year) {
  int day = rule.wDay;
  if (rule.wYear == 0) {
    const int firstDayOfWeek = DayOfWeek(DaysFromCivil(year, rule.wMonth, 1));
    // Finds the first wanted weekday of the month, then adds whole weeks; the fifth may not exist,
    // so the loop steps back to the last. For the last Sunday of October 2024, whose 1st is a
    // Tuesday (2), this gives 1 + 5 + 28 = 34, and then 27.
    day = 1 + (rule.wDayOfWeek - firstDayOfWeek + 7) % 7 + 7 * (rule.wDay - 1);
    while (day > DaysInMonth(static_cast<int>(year), rule.wMonth)) day -= 7;
  }
  const LONGLONG seconds = (rule.wHour * 60 + rule.wMinute) * 60 + rule.wSecond;
  return DaysFromCivil(year, rule.wMonth, day) * kUnitsPerDay + seconds * kUnitsPerSecond +
         rule.wMilliseconds * kUnitsPerMillisecond;
}

// The start is included and the end is not. When the start comes later in the year than the end,
// as in southern zones, the period runs over New Year, and a value belongs to it if it lies on
// either side.
bool IsWithin(LONGLONG value, LONGLONG start, LONGLONG end) {
  return start < end ? value >= start && value < end : value >= start || value < end;
}

LONGLONG Minutes(LONG minutes) { return static_cast<LONGLONG>(minutes) * kUnitsPerMinute; }

LONGLONG ZoneLocalOfUtc(const TIME_ZONE_INFORMATION& zone, LONGLONG utc) {
  if (!KeepsDaylightTime(zone)) return utc - Minutes(zone.Bias + zone.StandardBias);
  // The transitions must be those of the local year, which can differ from the UTC one: with a
  // Bias of 300, 02:00 UTC on 1 January is still 21:00 on 31 December.
  const LONGLONG year = CivilFromDays((utc - Minutes(zone.Bias)) / kUnitsPerDay).year;
  // A rule is given on the clock in force just before it, so daylight time starts on the standard
  // clock and ends on the daylight clock. With biases 300, 0 and -60, a start at 02:00 is 07:00
  // UTC and an end at 02:00 is 06:00 UTC.
  const LONGLONG start = TransitionOf(zone.DaylightDate, year) + Minutes(zone.Bias + zone.StandardBias);
  const LONGLONG end = TransitionOf(zone.StandardDate, year) + Minutes(zone.Bias + zone.DaylightBias);
  return utc - Minutes(zone.Bias + (IsWithin(utc, start, end) ? zone.DaylightBias : zone.StandardBias));
}

LONGLONG ZoneUtcOfLocal(const TIME_ZONE_INFORMATION& zone, LONGLONG local) {
  if (!KeepsDaylightTime(zone)) return local + Minutes(zone.Bias + zone.StandardBias);
  const LONGLONG year = CivilFromDays(local / kUnitsPerDay).year;
  // Both rules and the value are wall-clock times, so they compare without a shift. An hour that
  // occurs twice in autumn is read as daylight time: 01:30 comes before an end at 02:00.
  const bool daylight = IsWithin(local, TransitionOf(zone.DaylightDate, year), TransitionOf(zone.StandardDate, year));
  return local + Minutes(zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias));
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Converts a SYSTEMTIME in one frame to one in another; a result outside the SYSTEMTIME range fails.
template <typename Convert>
BOOL ConvertSystemTime(const SYSTEMTIME* in, LPSYSTEMTIME out, Convert convert) {
  // The input is turned into a value before the output is written, so both pointers may name the
  // same SYSTEMTIME.
  if (in == nullptr || out == nullptr || !IsValidSystemTime(*in)) return Fail(ERROR_INVALID_PARAMETER);
  const LONGLONG converted = convert(ValueOfSystemTime(*in));
  // A zone behind UTC can push the first hours of 1601 below 0, which SystemTimeOfValue cannot
  // take.
  if (!IsSystemTimeValue(converted)) return Fail(ERROR_INVALID_PARAMETER);
  *out = SystemTimeOfValue(converted);
  return TRUE;
}

BOOL ShiftFileTime(const FILETIME* in, LPFILETIME out, LONGLONG shift) {
  if (in == nullptr || out == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  LONGLONG shifted = 0;
  // Input and result must both lie from 0 to 2^63 - 1. The builtin catches a sum beyond that,
  // which would be undefined as plain signed addition. On failure the output stays untouched.
  if (ValueOf(*in) < 0 || __builtin_add_overflow(ValueOf(*in), shift, &shifted) || shifted < 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *out = FileTimeOf(shifted);
  return TRUE;
}

}  // namespace

ULONGLONG GetTickCount64() { return platform::ReadTickCount().tickCount; }

// Keeps the low 32 bits, so the count starts again from 0 about every 49.7 days. An unsigned
// difference still holds across the wrap: 5 - 0xFFFFFFFB is 10.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFu); }

void GetSystemTimeAsFileTime(LPFILETIME fileTime) { *fileTime = FileTimeOf(FileTimeNow()); }

void GetSystemTime(LPSYSTEMTIME systemTime) { *systemTime = SystemTimeOfValue(FileTimeNow()); }

void GetLocalTime(LPSYSTEMTIME localTime) {
  // Read once, so that the time and the offset added to it belong to the same moment.
  const LONGLONG now = FileTimeNow();
  *localTime = SystemTimeOfValue(now + LocalOffsetAt(now));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (systemTime == nullptr || fileTime == nullptr || !IsValidSystemTime(*systemTime)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *fileTime = FileTimeOf(ValueOfSystemTime(*systemTime));
  return TRUE;
}

// Loses what is below a millisecond, so converting back with SystemTimeToFileTime need not give
// the same FILETIME.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (fileTime == nullptr || systemTime == nullptr || !IsSystemTimeValue(ValueOf(*fileTime))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *systemTime = SystemTimeOfValue(ValueOf(*fileTime));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  return ShiftFileTime(fileTime, localFileTime, LocalOffsetAt(FileTimeNow()));
}

// Undoes FileTimeToLocalFileTime only while the present offset stays the same; a change to or from
// daylight time between the two calls leaves a difference.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  return ShiftFileTime(localFileTime, fileTime, -LocalOffsetAt(FileTimeNow()));
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime) {
  // The rules must be valid before the conversion, since TransitionOf uses their months without
  // checking them.
  if (timeZone != nullptr && !IsValidZone(*timeZone)) return Fail(ERROR_INVALID_PARAMETER);
  return ConvertSystemTime(universalTime, localTime, [timeZone](LONGLONG utc) {
    return timeZone != nullptr ? ZoneLocalOfUtc(*timeZone, utc) : utc + LocalOffsetAt(utc);
  });
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime) {
  if (timeZone != nullptr && !IsValidZone(*timeZone)) return Fail(ERROR_INVALID_PARAMETER);
  return ConvertSystemTime(localTime, universalTime, [timeZone](LONGLONG local) {
    return timeZone != nullptr ? ZoneUtcOfLocal(*timeZone, local) : UtcOfProcessLocal(local);
  });
}

// Compares unsigned, so a value with its top bit set ranks as the latest rather than as negative.
// Neither pointer may be null.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const auto a = static_cast<ULONGLONG>(ValueOf(*first));
  const auto b = static_cast<ULONGLONG>(ValueOf(*second));
  return a < b ? -1 : (a > b ? 1 : 0);
}

void Sleep(DWORD milliseconds) {
  // Taken as a number of milliseconds, INFINITE would end after some 49.7 days, so it gets a loop
  // that never returns.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform {

FILETIME FileTimeFromUnixTime(const timespec& unixTime) {
  const LONGLONG value =
      static_cast<LONGLONG>(unixTime.tv_sec) * kUnitsPerSecond + unixTime.tv_nsec / 100 + kUnixEpochUnits;
  // Moments before 1601 cannot be expressed and become 0.
  return FileTimeOf(value < 0 ? 0 : value);
}

timespec UnixTimeFromFileTime(const FILETIME& fileTime) {
  const LONGLONG units = ValueOf(fileTime) - kUnixEpochUnits;
  LONGLONG seconds = units / kUnitsPerSecond;
  LONGLONG rest = units % kUnitsPerSecond;
  // A timespec needs nanoseconds from 0 up, but the remainder takes the sign of the dividend. One
  // unit before 1970 gives 0 seconds and rest -1, corrected to -1 seconds and 999999900 ns.
  if (rest < 0) {
    rest += kUnitsPerSecond;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

TickReading ReadTickCount() {
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    // Count and flag come from the same hold of the lock, so a test count is never reported as a
    // real one.
    if (g_override) return {g_override->tickCount, true};
  }
  return {RealTickCount(), false};
}

ClockMoveListener::ClockMoveListener(std::function<void()> moved) : moved_(std::move(moved)) {
  ClockListeners& listeners = Listeners();
  std::lock_guard<std::mutex> lock(listeners.lock);
  listeners.callbacks.push_back(&moved_);
}

// Waits for a round of callbacks in progress, as TellListeners holds the same lock. Once the entry
// is gone, moved_ can be destroyed without a later call reaching it.
ClockMoveListener::~ClockMoveListener() {
  ClockListeners& listeners = Listeners();
  std::lock_guard<std::mutex> lock(listeners.lock);
  std::erase(listeners.callbacks, &moved_);
}

TestClock::TestClock(const SYSTEMTIME& universalTime, ULONGLONG tickCount) {
  if (!IsValidSystemTime(universalTime)) throw std::invalid_argument("TestClock: invalid system time");
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    // A constructor that throws runs no destructor, so the clock already set stays in force.
    if (g_override) throw std::logic_error("TestClock: a test clock is already set");
    g_override = ClockOverride{ValueOfSystemTime(universalTime), tickCount};
  }
  TellListeners();
}

TestClock::~TestClock() {
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_override.reset();
  }
  // Listeners are told of the removal too, so that a wait blocked on the test clock can go back to
  // real time.
  TellListeners();
}

// Leaves the tick count alone. The date is checked before the lock is taken, so a bad one changes
// nothing.
void TestClock::SetSystemTime(const SYSTEMTIME& universalTime) {
  if (!IsValidSystemTime(universalTime)) throw std::invalid_argument("TestClock: invalid system time");
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_override->fileTime = ValueOfSystemTime(universalTime);
  }
  TellListeners();
}

void TestClock::SetTickCount(ULONGLONG tickCount) {
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_override->tickCount = tickCount;
  }
  TellListeners();
}

void TestClock::Advance(ULONGLONG milliseconds) {
  {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    // Moves both under one lock, so no reader sees one without the other: 1500 ms adds 1500 ticks
    // and 15000000 units.
    g_override->tickCount += milliseconds;
    g_override->fileTime += static_cast<LONGLONG>(milliseconds) * kUnitsPerMillisecond;
  }
  TellListeners();
}

}  // namespace platform
