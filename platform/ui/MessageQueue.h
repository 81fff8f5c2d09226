// The message queue of one thread: its posted messages, the messages other threads send to its windows, the quit
// request and its timers. Any thread may post or send to it; only its own thread takes messages out, handles sent
// messages and waits. A thread gets its queue on its first window or message call and loses it when it ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/ui/TimerList.h"
#include "platform/ui/WindowTypes.h"

namespace platform {

class MessageQueue;

// A message sent to a window of another thread, held until that thread handles it while the sender waits.
struct SentMessage {
  enum State { kQueued, kRunning, kDone, kFailed };

  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // The sender's queue, woken when the message is done.
  std::shared_ptr<MessageQueue> sender;
  std::atomic<int> state{kQueued};
  LRESULT result = 0;
};

// Which queued messages a retrieval looks at: the window (null: all of the thread, (HWND)-1: thread messages
// only, otherwise that window and the windows below it), the message range and the kinds of the PM_QS_* flags.
struct MessageFilter {
  HWND window = nullptr;
  std::vector<HWND> windows;
  UINT first = 0;
  UINT last = 0;
  bool posted = true;
  bool timers = true;
  bool sent = true;

  bool AcceptsWindow(HWND hwnd) const;
  bool AcceptsMessage(UINT message) const;
};

// What ends a wait besides its deadline.
struct WaitFor {
  bool posted = false;                 // a message posted (or quit requested) since the last retrieval looked
  bool sent = false;                   // a message sent by another thread
  bool wake = false;                   // a wake-up requested through Wake
  bool poll = false;                   // return after one short slice, so the caller can check a condition of its own
  const SentMessage* reply = nullptr;  // this message, sent by the waiting thread, done
};

class MessageQueue {
 public:
  // The most posted messages a queue holds; posting more fails with ERROR_NOT_ENOUGH_QUOTA.
  static constexpr size_t kMaxPostedMessages = 10000;
  // A thread that has neither looked at its queue nor waited on it for this long counts as hung.
  static constexpr ULONGLONG kHungAfterMs = 5000;
  static constexpr ULONGLONG kNoDeadline = TimerList::kNever;

  // The calling thread's queue, made on first use.
  static std::shared_ptr<MessageQueue> Current();
  // The queue of a running thread that has one, or null.
  static std::shared_ptr<MessageQueue> OfThread(DWORD threadId);

  explicit MessageQueue(DWORD threadId);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  DWORD ThreadId() const { return threadId_; }

  // Any thread. ERROR_SUCCESS, ERROR_NOT_ENOUGH_QUOTA or ERROR_INVALID_THREAD_ID (the thread has ended). At the
  // front, the message is the next one taken (the characters TranslateMessage makes of a key).
  DWORD Post(const MSG& message, bool atFront = false);
  void PostQuit(int exitCode);
  void Wake();
  // False when the thread has ended.
  bool Deliver(const std::shared_ptr<SentMessage>& message);
  // Takes back a sent message that the thread has not begun to handle; true when it was taken back.
  bool Withdraw(SentMessage* message);
  // Marks a message this queue's thread sent as done (or failed) and wakes the thread.
  void Complete(SentMessage* message, LRESULT result, bool handled);
  bool IsHung(ULONGLONG now) const;
  // Drops the posted messages and timers of windows being destroyed.
  void Forget(const std::vector<HWND>& windows);

  // As TimerList::Set.
  bool SetTimer(HWND window, UINT_PTR* id, UINT interval, TIMERPROC procedure);
  bool KillTimer(HWND window, UINT_PTR id);
  bool IsTimerProcedure(HWND window, UINT_PTR id, TIMERPROC procedure) const;

  // The owner thread only. Handles every message other threads have sent; true when there was one.
  bool HandleSentMessages();
  // Takes (or, without remove, copies) the first message the filter accepts: posted messages in order, then the
  // quit request (whatever the range), then a due timer. Otherwise *nextTimer (when asked) is the tick at which
  // an accepted timer falls due next, or kNoDeadline.
  bool Retrieve(const MessageFilter& filter, bool remove, MSG* message, ULONGLONG* nextTimer);
  // True when something arrived that no retrieval has looked at yet: a posted message, the quit request or a
  // timer that fell due; *nextTimer is when the next unseen timer falls due.
  bool HasUnseen(ULONGLONG* nextTimer);
  // Blocks until what says or the tick count reaches deadline: for the time that is left on the real clock, and
  // until the test moves it on a test clock.
  void Wait(const WaitFor& what, ULONGLONG deadline);
  // How often this queue's waits have woken, whatever woke them; tells a wait that blocks from one that spins.
  ULONGLONG Wakeups() const;
  // The thread has ended: sent messages fail, posted messages and timers go, waits return at once.
  void Close();
  bool IsClosed() const;

 private:
  bool ReadyLocked(const WaitFor& what) const;
  void ClockMoved();

  const DWORD threadId_;
  // Guards everything below: the posted, sent and timer lists, the quit request, the serial numbers that tell
  // waits what is new, the activity tick, and closed_.
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<MSG> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  TimerList timers_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  bool closed_ = false;
  // Counts posts and quit requests; lastSeenSerial_ is its value when a retrieval last looked.
  ULONGLONG serial_ = 0;
  ULONGLONG lastSeenSerial_ = 0;
  // The tick count when a retrieval last looked at the timers.
  ULONGLONG lastSeenTick_ = 0;
  ULONGLONG wakeSerial_ = 0;
  ULONGLONG lastSeenWake_ = 0;
  ULONGLONG lastActivityTick_ = 0;
  bool waiting_ = false;
  ULONGLONG wakeups_ = 0;
  // Outside lock_ (the clock's own lock covers its listeners). Last, so that it goes first: a move of the test clock
  // never reaches a queue being destroyed.
  ClockMoveListener clockListener_{[this] { ClockMoved(); }};
};

}  // namespace platform
