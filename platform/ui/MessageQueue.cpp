#include "platform/ui/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowTable.h"

namespace platform {

namespace {

// How long a wait that polls blocks at most before its caller checks a condition of its own.
constexpr ULONGLONG kPollSliceMs = 5;

// Guards g_queues, the queues of the running threads that have one.
std::mutex g_queuesLock;
std::unordered_map<DWORD, std::weak_ptr<MessageQueue>> g_queues;

// Set once the calling thread's queue owner is gone; plain, so it outlives the owner.
thread_local bool t_queueEnded = false;

// Owns the calling thread's queue; when the thread ends, its queue closes and its windows go.
class ThreadQueueOwner {
 public:
  ~ThreadQueueOwner() {
    t_queueEnded = true;
    if (queue_ == nullptr) return;
    {
      std::lock_guard<std::mutex> hold(g_queuesLock);
      g_queues.erase(queue_->ThreadId());
    }
    queue_->Close();
    WindowTable::Instance().RemoveWindowsOfThread(queue_->ThreadId());
  }

  const std::shared_ptr<MessageQueue>& Get() {
    if (queue_ == nullptr) {
      queue_ = std::make_shared<MessageQueue>(GetCurrentThreadId());
      std::lock_guard<std::mutex> hold(g_queuesLock);
      g_queues[queue_->ThreadId()] = queue_;
    }
    return queue_;
  }

 private:
  std::shared_ptr<MessageQueue> queue_;
};

thread_local ThreadQueueOwner t_queueOwner;

bool Contains(const std::vector<HWND>& windows, HWND window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

bool MessageFilter::AcceptsWindow(HWND hwnd) const {
  if (window == nullptr) return true;
  if (window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return hwnd == nullptr;
  return hwnd != nullptr && Contains(windows, hwnd);
}

bool MessageFilter::AcceptsMessage(UINT message) const {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

std::shared_ptr<MessageQueue> MessageQueue::Current() {
  if (!t_queueEnded) return t_queueOwner.Get();
  // Code that runs after the thread's queue went (destructors at thread or process end) gets a closed queue of
  // its own, which takes no messages and never blocks.
  auto closed = std::make_shared<MessageQueue>(GetCurrentThreadId());
  closed->Close();
  return closed;
}

bool MessageQueue::IsClosed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return closed_;
}

std::shared_ptr<MessageQueue> MessageQueue::OfThread(DWORD threadId) {
  std::lock_guard<std::mutex> hold(g_queuesLock);
  auto it = g_queues.find(threadId);
  return it == g_queues.end() ? nullptr : it->second.lock();
}

MessageQueue::MessageQueue(DWORD threadId) : threadId_(threadId), lastActivityTick_(GetTickCount64()) {}

DWORD MessageQueue::Post(const MSG& message, bool atFront) {
  std::lock_guard<std::mutex> hold(lock_);
  if (closed_) return ERROR_INVALID_THREAD_ID;
  if (posted_.size() >= kMaxPostedMessages) return ERROR_NOT_ENOUGH_QUOTA;
  if (atFront) {
    posted_.push_front(message);
  } else {
    posted_.push_back(message);
  }
  ++serial_;
  changed_.notify_all();
  return ERROR_SUCCESS;
}

void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard<std::mutex> hold(lock_);
  quitPending_ = true;
  quitCode_ = exitCode;
  ++serial_;
  changed_.notify_all();
}

void MessageQueue::Wake() {
  std::lock_guard<std::mutex> hold(lock_);
  ++wakeSerial_;
  changed_.notify_all();
}

bool MessageQueue::Deliver(const std::shared_ptr<SentMessage>& message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (closed_) return false;
  sent_.push_back(message);
  changed_.notify_all();
  return true;
}

bool MessageQueue::Withdraw(SentMessage* message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (message->state != SentMessage::kQueued) return false;
  std::erase_if(sent_, [&](const std::shared_ptr<SentMessage>& m) { return m.get() == message; });
  message->state = SentMessage::kFailed;
  return true;
}

void MessageQueue::Complete(SentMessage* message, LRESULT result, bool handled) {
  std::lock_guard<std::mutex> hold(lock_);
  message->result = result;
  message->state = handled ? SentMessage::kDone : SentMessage::kFailed;
  changed_.notify_all();
}

bool MessageQueue::IsHung(ULONGLONG now) const {
  std::lock_guard<std::mutex> hold(lock_);
  return !waiting_ && now >= lastActivityTick_ + kHungAfterMs;
}

void MessageQueue::Forget(const std::vector<HWND>& windows) {
  std::lock_guard<std::mutex> hold(lock_);
  std::erase_if(posted_, [&](const MSG& m) { return m.hwnd != nullptr && Contains(windows, m.hwnd); });
  timers_.KillAll(windows);
}

bool MessageQueue::SetTimer(HWND window, UINT_PTR* id, UINT interval, TIMERPROC procedure) {
  const ULONGLONG now = GetTickCount64();
  std::lock_guard<std::mutex> hold(lock_);
  const bool set = timers_.Set(window, id, interval, procedure, now);
  changed_.notify_all();
  return set;
}

bool MessageQueue::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> hold(lock_);
  return timers_.Kill(window, id);
}

bool MessageQueue::IsTimerProcedure(HWND window, UINT_PTR id, TIMERPROC procedure) const {
  std::lock_guard<std::mutex> hold(lock_);
  return timers_.Has(window, id, procedure);
}

bool MessageQueue::HandleSentMessages() {
  bool handledAny = false;
  for (;;) {
    std::shared_ptr<SentMessage> message;
    {
      std::lock_guard<std::mutex> hold(lock_);
      lastActivityTick_ = GetTickCount64();
      if (sent_.empty()) break;
      message = sent_.front();
      sent_.pop_front();
      message->state = SentMessage::kRunning;
    }
    handledAny = true;
    LRESULT result = 0;
    const bool handled = InvokeWindowProc(message->window, message->message, message->wParam, message->lParam, &result);
    message->sender->Complete(message.get(), result, handled);
  }
  return handledAny;
}

bool MessageQueue::Retrieve(const MessageFilter& filter, bool remove, MSG* message, ULONGLONG* nextTimer) {
  const ULONGLONG now = GetTickCount64();
  const auto acceptsWindow = [&](HWND hwnd) { return filter.AcceptsWindow(hwnd); };
  std::lock_guard<std::mutex> hold(lock_);
  lastActivityTick_ = now;
  lastSeenSerial_ = serial_;
  lastSeenTick_ = now;
  if (nextTimer) *nextTimer = kNoDeadline;
  if (filter.posted) {
    auto it = std::find_if(posted_.begin(), posted_.end(), [&](const MSG& m) {
      return filter.AcceptsWindow(m.hwnd) && filter.AcceptsMessage(m.message);
    });
    if (it != posted_.end()) {
      *message = *it;
      if (remove) posted_.erase(it);
      return true;
    }
    if (quitPending_) {
      *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, static_cast<DWORD>(now), {0, 0}};
      if (remove) quitPending_ = false;
      return true;
    }
  }
  if (!filter.timers || !filter.AcceptsMessage(WM_TIMER)) return false;
  if (TimerEntry* timer = timers_.FirstDue(now, acceptsWindow)) {
    *message = MSG{timer->window,           WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->procedure),
                   static_cast<DWORD>(now), {0, 0}};
    if (remove) TimerList::Rearm(timer, now);
    return true;
  }
  if (nextTimer) *nextTimer = timers_.EarliestDueAfter(now, acceptsWindow);
  return false;
}

bool MessageQueue::HasUnseen(ULONGLONG* nextTimer) {
  const ULONGLONG now = GetTickCount64();
  const auto any = [](HWND) { return true; };
  std::lock_guard<std::mutex> hold(lock_);
  *nextTimer = timers_.EarliestDueAfter(lastSeenTick_, any);
  return serial_ != lastSeenSerial_ || *nextTimer <= now;
}

bool MessageQueue::ReadyLocked(const WaitFor& what) const {
  return closed_ || (what.posted && serial_ != lastSeenSerial_) || (what.sent && !sent_.empty()) ||
         (what.wake && wakeSerial_ != lastSeenWake_) ||
         (what.reply != nullptr && what.reply->state >= SentMessage::kDone);
}

void MessageQueue::Wait(const WaitFor& what, ULONGLONG deadline) {
  std::unique_lock<std::mutex> hold(lock_);
  waiting_ = true;
  while (!ReadyLocked(what)) {
    // Read under the queue's lock: a test clock moved after this can tell the queue only once the wait below has
    // let the lock go, so no move is missed.
    const TickReading clock = ReadTickCount();
    if (deadline != kNoDeadline && clock.tickCount >= deadline) break;
    ULONGLONG blockMs = deadline == kNoDeadline || clock.testClock ? kNoDeadline : deadline - clock.tickCount;
    if (what.poll) blockMs = std::min(blockMs, kPollSliceMs);
    if (blockMs == kNoDeadline) {
      changed_.wait(hold);
    } else {
      changed_.wait_for(hold, std::chrono::milliseconds(blockMs));
    }
    ++wakeups_;
    if (what.poll) break;
  }
  if (what.wake) lastSeenWake_ = wakeSerial_;
  waiting_ = false;
  lastActivityTick_ = GetTickCount64();
}

ULONGLONG MessageQueue::Wakeups() const {
  std::lock_guard<std::mutex> hold(lock_);
  return wakeups_;
}

void MessageQueue::ClockMoved() {
  std::lock_guard<std::mutex> hold(lock_);
  changed_.notify_all();
}

void MessageQueue::Close() {
  std::deque<std::shared_ptr<SentMessage>> abandoned;
  {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    abandoned.swap(sent_);
    posted_.clear();
    timers_.Clear();
  }
  for (const auto& message : abandoned) message->sender->Complete(message.get(), 0, false);
}

}  // namespace platform
