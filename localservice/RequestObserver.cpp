/*
 * Counts requests by kind under one mutex, and lets other threads hook into them or wait for them.
 */
#include "localservice/RequestObserver.h"

namespace localservice {

void RequestObserver::Taking(int requestId) {
  Hook hook;
  size_t taken = 0;
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    taken = ++m_taken[requestId];
    const auto found = m_hooks.find(requestId);
    // The hook is copied under the lock and run after its release. It may therefore block, or call
    // this object again, without a deadlock on the mutex.
    if (found != m_hooks.end()) hook = found->second;
  }
  if (hook) hook(taken);
}

void RequestObserver::Answered(int requestId) {
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    ++m_answered[requestId];
  }
  m_answeredChanged.notify_all();
}

size_t RequestObserver::Count(int requestId) const {
  const std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_answered.find(requestId);
  return found == m_answered.end() ? 0 : found->second;
}

bool RequestObserver::WaitFor(int requestId, size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> hold(m_lock);
  // Every answer of whatever kind wakes the waiters, so the condition looks up its own kind's
  // count each time.
  return m_answeredChanged.wait_for(hold, limit, [&] {
    const auto found = m_answered.find(requestId);
    return found != m_answered.end() && found->second >= count;
  });
}

void RequestObserver::OnRequest(int requestId, Hook hook) {
  const std::lock_guard<std::mutex> hold(m_lock);
  if (hook) {
    m_hooks[requestId] = std::move(hook);
  } else {
    m_hooks.erase(requestId);
  }
}

}  // namespace localservice
