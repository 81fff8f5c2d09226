// A worker thread with a message queue of its own that runs a task each time a timer of the platform clock comes
// due, until the task answers false or the owner stops it: the shape of the component's keep-alive refreshes.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/types/BaseTypes.h"

class CTimerThread {
 public:
  CTimerThread() = default;
  CTimerThread(const CTimerThread&) = delete;
  CTimerThread& operator=(const CTimerThread&) = delete;
  // Stop.
  ~CTimerThread();

  // Starts the thread and returns once its timer is set; with runAtOnce the task runs once right then, also when
  // Stop follows at once. False when a thread already runs or the thread or its timer cannot be made.
  bool Start(UINT intervalMs, bool runAtOnce, std::function<bool()> task);
  // Ends the wait at once; a task already running finishes first. Joins the thread. Harmless when stopped.
  void Stop();
  bool Running() const { return m_thread.joinable(); }
  // A thread runs and the caller is not that thread.
  bool RunningElsewhere() const;

 private:
  void Run(UINT intervalMs, bool runAtOnce, std::promise<DWORD>* started);

  std::function<bool()> m_task;
  std::thread m_thread;
  // The worker's thread id, to which Stop posts its quit message; 0 while no thread runs.
  DWORD m_threadId = 0;
  // Set by Stop before it posts the quit message, so that a quit a message pump inside the task takes still ends
  // the loop.
  std::atomic<bool> m_stopping{false};
};
