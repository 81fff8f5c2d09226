#include "qsa/base/TimerThread.h"

#include <system_error>
#include <utility>

#include "platform/com/ClassTable.h"
#include "platform/kernel/Process.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Set on the worker's thread when its timer came due. The timer has a procedure, so that a tick the message pump of
// a running task dispatches is kept for the loop rather than lost.
thread_local bool t_taskDue = false;

void CALLBACK MarkTaskDue(HWND, UINT, UINT_PTR, DWORD) { t_taskDue = true; }

}  // namespace

CTimerThread::~CTimerThread() { Stop(); }

bool CTimerThread::Start(UINT intervalMs, bool runAtOnce, std::function<bool()> task) {
  if (m_thread.joinable()) return false;
  m_task = std::move(task);
  m_stopping = false;
  std::promise<DWORD> started;
  std::future<DWORD> threadId = started.get_future();
  try {
    m_thread = std::thread(&CTimerThread::Run, this, intervalMs, runAtOnce, &started);
  } catch (const std::system_error&) {
    return false;
  }
  m_threadId = threadId.get();
  if (m_threadId != 0) return true;
  m_thread.join();
  return false;
}

void CTimerThread::Stop() {
  if (!m_thread.joinable()) return;
  m_stopping = true;
  PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
  m_thread.join();
  m_threadId = 0;
}

bool CTimerThread::RunningElsewhere() const {
  return m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id();
}

void CTimerThread::Run(UINT intervalMs, bool runAtOnce, std::promise<DWORD>* started) {
  CoInitialize(nullptr);
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  const UINT_PTR timer = SetTimer(nullptr, 0, intervalMs, &MarkTaskDue);
  started->set_value(timer != 0 ? GetCurrentThreadId() : 0);
  if (timer != 0) {
    bool going = !runAtOnce || m_task();
    while (going && !m_stopping) {
      if (t_taskDue) {
        t_taskDue = false;
        going = m_task();
      } else {
        going = GetMessageW(&message, nullptr, 0, 0) > 0;
        if (going) DispatchMessageW(&message);
      }
    }
    KillTimer(nullptr, timer);
  }
  CoUninitialize();
}
