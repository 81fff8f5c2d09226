// A polling interval timer on the system's 32-bit tick count: callers ask IsElapsed from their loops or timers.
#pragma once

#include "platform/types/BaseTypes.h"

class CTickTimer {
 public:
  // Starts an interval of the given milliseconds now.
  explicit CTickTimer(ULONGLONG interval);

  void Restart();
  void SetInterval(ULONGLONG interval);
  // TRUE, and a new interval begun, once more than the interval has passed since the start. The time passed is
  // the unsigned 32-bit difference of the tick counts, right across the counter's wrap after 49.7 days; an interval
  // of 2^32 ms or more therefore never passes.
  BOOL IsElapsed();

  ULONGLONG GetInterval() const { return m_interval; }
  // The time measured by the last IsElapsed.
  ULONGLONG GetElapsed() const { return m_elapsed; }

 private:
  ULONGLONG m_start;
  ULONGLONG m_interval;
  ULONGLONG m_elapsed = 0;
};
