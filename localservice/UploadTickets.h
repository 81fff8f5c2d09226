// Announced uploads: the prepare-upload request leaves what it announced here under an unguessable ticket, which
// names the upload address; the upload takes the ticket once, before it expires.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "localservice/Clock.h"

namespace localservice {

struct UploadTicket {
  int64_t userId = 0;
  std::string name;
  std::string description;
  std::string mediaType;
  int64_t fileSize = 0;
};

class UploadTickets {
 public:
  UploadTickets(const Clock& clock, std::chrono::seconds lifetime);
  std::string Issue(const UploadTicket& ticket);
  // The ticket, taken out; nullopt for an unknown, used or expired one.
  std::optional<UploadTicket> Take(const std::string& token);

 private:
  struct Entry {
    UploadTicket ticket;
    std::chrono::seconds issued;
  };
  const Clock& m_clock;
  const std::chrono::seconds m_lifetime;
  // Guards the ticket map against the server's request threads.
  std::mutex m_ticketsLock;
  std::map<std::string, Entry> m_tickets;
};

}  // namespace localservice
