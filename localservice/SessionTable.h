// The open sessions of the service: an unguessable id per log-in, bound to one account, that expires when it has
// not been used or refreshed for the idle time (on the service's clock).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "localservice/Clock.h"

namespace localservice {

class SessionTable {
 public:
  SessionTable(const Clock& clock, std::chrono::seconds idleTime);
  std::string Open(int64_t userId);
  // The account of a live session, whose idle time starts anew; nullopt for an unknown or expired id.
  std::optional<int64_t> Touch(const std::string& sessionId);
  void Close(const std::string& sessionId);
  size_t Count();

 private:
  struct Session {
    int64_t userId;
    std::chrono::seconds lastUse;
  };
  void DropExpired(std::chrono::seconds now);

  const Clock& m_clock;
  const std::chrono::seconds m_idleTime;
  // Guards the session map against the server's request threads.
  std::mutex m_sessionsLock;
  std::map<std::string, Session> m_sessions;
};

}  // namespace localservice
