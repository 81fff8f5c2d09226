// The time part of the log's prefix: the local time of day to the millisecond and the time since the previous timed
// line. The date and the time down to the second are converted and formatted only when the second changes.
#pragma once

#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogPrefix.h"

class C_BasicLog_LineClock {
 public:
  // The width of the time-difference field, the blank behind it included.
  static constexpr size_t kDiffFieldChars = 7;

  // Appends "DD.MM.YYYY hh:mm:ss.mmm ", the difference field and a blank, and makes now the previous timed line;
  // returns where the difference field starts.
  size_t Append(C_BasicLog_Prefix& prefix);

 private:
  // Converts and formats the second the UTC time falls in.
  void EnterSecond(ULONGLONG utc);

  // Local time of the previous timed line, in 100-nanosecond units since 1601.
  ULONGLONG m_lastLineTime = 0;
  // The UTC second (since 1601) that the fields below describe; none at start.
  ULONGLONG m_utcSecond = ~0ull;
  // Local time minus UTC in that second, in 100-nanosecond units (zones are whole seconds off UTC).
  LONGLONG m_localOffset = 0;
  // "DD.MM.YYYY hh:mm:ss." of that second (the year may take five digits).
  WCHAR m_secondText[24];
  size_t m_secondChars = 0;
};
