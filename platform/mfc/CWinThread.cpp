#include "platform/mfc/CWinThread.h"

#include <mutex>
#include <unordered_map>

#include "platform/kernel/Process.h"

namespace {

// The thread object of each thread that has one, by thread id.
class ThreadObjects {
 public:
  static ThreadObjects& Instance() {
    static ThreadObjects objects;
    return objects;
  }

  void Set(DWORD threadId, CWinThread* object) {
    std::lock_guard<std::mutex> hold(lock_);
    objects_[threadId] = object;
  }

  void Forget(const CWinThread* object) {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(objects_, [&](const auto& entry) { return entry.second == object; });
  }

  CWinThread* Of(DWORD threadId) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = objects_.find(threadId);
    return it == objects_.end() ? nullptr : it->second;
  }

 private:
  // Guards objects_.
  mutable std::mutex lock_;
  std::unordered_map<DWORD, CWinThread*> objects_;
};

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() { ThreadObjects::Instance().Forget(this); }

void CWinThread::AttachToCurrentThread() {
  m_nThreadID = GetCurrentThreadId();
  ThreadObjects::Instance().Set(m_nThreadID, this);
}

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

CWinThread* AfxGetThread() { return ThreadObjects::Instance().Of(GetCurrentThreadId()); }

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}
