#include "platform/ui/TimerList.h"

#include <algorithm>

#include "platform/ui/WindowMessages.h"

namespace platform {

TimerEntry* TimerList::Find(HWND window, UINT_PTR id) {
  for (TimerEntry& timer : timers_) {
    if (timer.window == window && timer.id == id) return &timer;
  }
  return nullptr;
}

UINT_PTR TimerList::NewThreadTimerId() {
  while (nextThreadTimerId_ == 0 || Find(nullptr, nextThreadTimerId_) != nullptr) ++nextThreadTimerId_;
  return nextThreadTimerId_++;
}

bool TimerList::Set(HWND window, UINT_PTR* id, UINT interval, TIMERPROC procedure, ULONGLONG now) {
  interval = std::clamp(interval, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  TimerEntry* timer = Find(window, *id);
  if (timer == nullptr) {
    if (timers_.size() >= kMaxTimers) return false;
    if (window == nullptr) *id = NewThreadTimerId();
    timers_.push_back(TimerEntry{window, *id, 0, nullptr, 0, 0});
    timer = &timers_.back();
  }
  timer->interval = interval;
  timer->procedure = procedure;
  timer->due = now + interval;
  timer->order = nextOrder_++;
  return true;
}

bool TimerList::Kill(HWND window, UINT_PTR id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const TimerEntry& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void TimerList::KillAll(const std::vector<HWND>& windows) {
  std::erase_if(timers_, [&](const TimerEntry& t) {
    return t.window != nullptr && std::find(windows.begin(), windows.end(), t.window) != windows.end();
  });
}

void TimerList::Clear() { timers_.clear(); }

bool TimerList::Has(HWND window, UINT_PTR id, TIMERPROC procedure) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const TimerEntry& t) { return t.window == window && t.id == id && t.procedure == procedure; });
}

TimerEntry* TimerList::FirstDue(ULONGLONG now, const std::function<bool(HWND)>& accepts) {
  TimerEntry* first = nullptr;
  for (TimerEntry& timer : timers_) {
    if (timer.due > now || !accepts(timer.window)) continue;
    if (first == nullptr || timer.due < first->due || (timer.due == first->due && timer.order < first->order)) {
      first = &timer;
    }
  }
  return first;
}

void TimerList::Rearm(TimerEntry* timer, ULONGLONG now) {
  const ULONGLONG periods = (now - timer->due) / timer->interval + 1;
  timer->due += periods * timer->interval;
}

ULONGLONG TimerList::EarliestDueAfter(ULONGLONG after, const std::function<bool(HWND)>& accepts) const {
  ULONGLONG earliest = kNever;
  for (const TimerEntry& timer : timers_) {
    if (timer.due > after && timer.due < earliest && accepts(timer.window)) earliest = timer.due;
  }
  return earliest;
}

}  // namespace platform
