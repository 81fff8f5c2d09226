// Support of the window and message tests: a window class whose procedure records every call and lets a test
// answer messages, threads with fresh message queues, and a message loop thread to send and post to.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"

namespace uitest {

inline constexpr char16_t kRecordingClass[] = u"UiTestRecordingWindow";
// Extra bytes of the recording class's windows.
inline constexpr int kExtraBytes = 24;

struct Call {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// Answers a message in place of the default procedure when it returns true.
using Handler = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;

// Every call of the recording procedure, from any thread.
class CallLog {
 public:
  void Add(const Call& call);
  std::vector<Call> Calls() const;
  // The messages one window received, in order, leaving out those not in `only` when it is not empty.
  std::vector<UINT> MessagesOf(HWND window, const std::vector<UINT>& only = {}) const;
  // (window, message) pairs of the given messages, in order.
  std::vector<std::pair<HWND, UINT>> Sequence(const std::vector<UINT>& only) const;
  size_t Count(HWND window, UINT message) const;
  void Clear();

 private:
  mutable std::mutex lock_;  // guards calls_
  std::vector<Call> calls_;
};

CallLog& Log();
void SetHandler(Handler handler);
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the recording class for each test and checks at the end that no window of it is left.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Makes a recording window on the calling thread; the id is a child's control id.
HWND MakeWindow(LPCWSTR title = u"", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, int id = 0,
                RECT place = RECT{10, 20, 110, 70});

// Runs the function on a new thread (with a queue of its own) and waits for it.
void OnFreshThread(const std::function<void()>& body);

// A thread running a GetMessage loop until it is told to quit; Run executes code on it between messages.
class LoopThread {
 public:
  LoopThread();
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  DWORD Id() const { return threadId_; }
  void Run(const std::function<void()>& work);
  // Makes a recording window that belongs to the loop thread.
  HWND MakeWindow(LPCWSTR title = u"");

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
};

// The test clock at a fixed start; tick count 1000000.
class ClockAtStart {
 public:
  ClockAtStart();
  platform::TestClock& Clock() { return clock_; }

 private:
  platform::TestClock clock_;
};

// Keeps moving the test clock forward until done() holds; for waits that end only when time passes.
void AdvanceUntil(platform::TestClock& clock, const std::function<bool()>& done, ULONGLONG step = 100);

// Returns true once the thread is blocked in a wait on its message queue; false when stop() holds first or the thread
// has not waited within a generous limit.
bool AwaitQueueWait(DWORD threadId, const std::function<bool()>& stop = nullptr);

// Takes every waiting message out of the calling thread's queue and returns their numbers.
std::vector<UINT> DrainMessages(HWND filter = nullptr, UINT first = 0, UINT last = 0);

}  // namespace uitest
