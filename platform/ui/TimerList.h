// The timers of one thread: window timers keyed by window and id, and thread timers (null window) with ids of
// their own. A due timer yields one WM_TIMER however long it was overdue; its next time keeps the timer's phase.
// Not locked itself: the thread's message queue holds its lock around every call.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/WindowTypes.h"

namespace platform {

struct TimerEntry {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC procedure = nullptr;
  ULONGLONG due = 0;
  // Breaks ties between timers due at the same tick: the one set first fires first.
  ULONGLONG order = 0;
};

class TimerList {
 public:
  // The most timers one thread may hold.
  static constexpr size_t kMaxTimers = 10000;

  // Sets or replaces a timer due interval ms from now; the interval is brought into USER_TIMER_MINIMUM ..
  // USER_TIMER_MAXIMUM. A thread timer whose *id is not in use gets a new id in *id. False when the thread
  // already holds kMaxTimers.
  bool Set(HWND window, UINT_PTR* id, UINT interval, TIMERPROC procedure, ULONGLONG now);
  bool Kill(HWND window, UINT_PTR id);
  void KillAll(const std::vector<HWND>& windows);
  void Clear();
  bool Has(HWND window, UINT_PTR id, TIMERPROC procedure) const;

  // The accepted timer due at now that fires first, or null.
  TimerEntry* FirstDue(ULONGLONG now, const std::function<bool(HWND)>& accepts);
  // Moves a timer that has fired to its next due time after now.
  static void Rearm(TimerEntry* timer, ULONGLONG now);
  // The earliest due time of an accepted timer that is due after `after`, or kNever.
  ULONGLONG EarliestDueAfter(ULONGLONG after, const std::function<bool(HWND)>& accepts) const;

  static constexpr ULONGLONG kNever = ~0ull;

 private:
  TimerEntry* Find(HWND window, UINT_PTR id);
  UINT_PTR NewThreadTimerId();

  std::vector<TimerEntry> timers_;
  ULONGLONG nextOrder_ = 0;
  UINT_PTR nextThreadTimerId_ = 1;
};

}  // namespace platform
