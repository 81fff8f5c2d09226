/*
 * Keeps the sessions in a map behind one mutex. No timer runs: opening, touching and counting
 * first sweep out the sessions idle for too long, while closing just erases an id, known or not.
 */
#include "localservice/SessionTable.h"

#include "localservice/Credentials.h"

namespace localservice {

using Lock = std::lock_guard<std::mutex>;

SessionTable::SessionTable(const Clock& clock, std::chrono::seconds idleTime) : m_clock(clock), m_idleTime(idleTime) {}

// The caller must hold m_sessionsLock. With an idle time of 600 s, a session last used at 1000
// lives at 1599 and goes at 1600.
void SessionTable::DropExpired(std::chrono::seconds now) {
  std::erase_if(m_sessions, [&](const auto& entry) { return now - entry.second.lastUse >= m_idleTime; });
}

std::string SessionTable::Open(int64_t userId) {
  std::string id = RandomToken();
  const Lock lock(m_sessionsLock);
  const auto now = m_clock.Now();
  DropExpired(now);
  m_sessions[id] = Session{userId, now};
  return id;
}

std::optional<int64_t> SessionTable::Touch(const std::string& sessionId) {
  const Lock lock(m_sessionsLock);
  const auto now = m_clock.Now();
  // The sweep comes before the lookup, or an expired session would be revived.
  DropExpired(now);
  const auto found = m_sessions.find(sessionId);
  if (found == m_sessions.end()) return std::nullopt;
  found->second.lastUse = now;
  return found->second.userId;
}

void SessionTable::Close(const std::string& sessionId) {
  const Lock lock(m_sessionsLock);
  m_sessions.erase(sessionId);
}

size_t SessionTable::Count() {
  const Lock lock(m_sessionsLock);
  DropExpired(m_clock.Now());
  return m_sessions.size();
}

}  // namespace localservice
