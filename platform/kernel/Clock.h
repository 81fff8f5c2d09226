// The one clock of the process: tick count, system and local time and the FILETIME conversions. Tests replace it
// with platform::TestClock, so timers and time-outs are tested without waiting.
#pragma once

#include <ctime>
#include <functional>

#include "platform/types/BaseTypes.h"

// A time zone given by its rules: UTC = local time + Bias + (StandardBias or DaylightBias), in minutes. A transition
// date with wYear 0 names the wDay-th (5 = last) wDayOfWeek of wMonth; wMonth 0 means the zone keeps no daylight time.
struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME localTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Both use the zone's offset of the present moment, daylight time included, whatever date the value holds.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// A null zone is the process's time zone; the offset is the one in force on the given date.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime);
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
// Sleeps for real even while a TestClock is set: only the test moves its clock.
void Sleep(DWORD milliseconds);

namespace platform {

// While it lives, every function of the clock answers from this time and tick count, which stand still until the
// test sets or advances them. One at a time per process.
class TestClock {
 public:
  explicit TestClock(const SYSTEMTIME& universalTime, ULONGLONG tickCount = 0);
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void SetSystemTime(const SYSTEMTIME& universalTime);
  void SetTickCount(ULONGLONG tickCount);
  // Moves both the tick count and the system time forward.
  void Advance(ULONGLONG milliseconds);
};

// The tick count, and whether a TestClock gives it, read at one moment. A wait for a tick of the test clock ends only
// when the test moves the clock, so it blocks until a ClockMoveListener is told rather than for the time that is left.
struct TickReading {
  ULONGLONG tickCount;
  bool testClock;
};
TickReading ReadTickCount();

// While it lives, `moved` is called on the thread that moves the clock, after the new time is in force, whenever a
// TestClock is put in place, set, advanced or removed. The callback may take locks of its own, so a listener must
// not be destroyed by a thread that holds one of them.
class ClockMoveListener {
 public:
  explicit ClockMoveListener(std::function<void()> moved);
  ~ClockMoveListener();
  ClockMoveListener(const ClockMoveListener&) = delete;
  ClockMoveListener& operator=(const ClockMoveListener&) = delete;

 private:
  const std::function<void()> moved_;
};

// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
FILETIME FileTimeFromUnixTime(const timespec& unixTime);
timespec UnixTimeFromFileTime(const FILETIME& fileTime);

}  // namespace platform
