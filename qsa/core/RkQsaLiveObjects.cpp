// The process-wide list of live central objects and their count, under the global lock. The lock is a plain mutex
// that writes no log line: the host log output takes it while the log's own lock is held.
#include <mutex>

#include "qsa/core/RkQsa.h"

namespace {

// Guards g_firstLive, g_lastLive, g_liveCount and every object's m_pPrevLive and m_pNextLive. Built without code,
// so it stands before any object of the process is made and after the last is gone.
constinit std::mutex g_liveObjectsLock;
constinit CRkQsa* g_firstLive = nullptr;
constinit CRkQsa* g_lastLive = nullptr;
constinit LONG g_liveCount = 0;

}  // namespace

LONG CRkQsa::JoinLiveObjects() {
  std::lock_guard<std::mutex> hold(g_liveObjectsLock);
  ++g_liveCount;
  m_pPrevLive = g_lastLive;
  m_pNextLive = nullptr;
  (g_lastLive != nullptr ? g_lastLive->m_pNextLive : g_firstLive) = this;
  g_lastLive = this;
  m_RefCount = 1;
  return g_liveCount;
}

LONG CRkQsa::LeaveLiveObjects() {
  std::lock_guard<std::mutex> hold(g_liveObjectsLock);
  (m_pPrevLive != nullptr ? m_pPrevLive->m_pNextLive : g_firstLive) = m_pNextLive;
  (m_pNextLive != nullptr ? m_pNextLive->m_pPrevLive : g_lastLive) = m_pPrevLive;
  m_pPrevLive = m_pNextLive = nullptr;
  return --g_liveCount;
}

LONG CRkQsa::GetInstanceCount() {
  std::lock_guard<std::mutex> hold(g_liveObjectsLock);
  return g_liveCount;
}

bool CRkQsa::VisitLiveObjects(const std::function<bool(CRkQsa&)>& visit) {
  std::lock_guard<std::mutex> hold(g_liveObjectsLock);
  for (CRkQsa* object = g_firstLive; object != nullptr; object = object->m_pNextLive) {
    if (visit(*object)) return true;
  }
  return false;
}
