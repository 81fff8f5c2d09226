/*
 * Holds each announced upload with its issue time in a map behind one mutex. Expired entries are
 * swept out only when a new ticket is issued, so taking one checks the age itself.
 */
#include "localservice/UploadTickets.h"

#include "localservice/Credentials.h"

namespace localservice {

using Lock = std::lock_guard<std::mutex>;

UploadTickets::UploadTickets(const Clock& clock, std::chrono::seconds lifetime)
    : m_clock(clock), m_lifetime(lifetime) {}

std::string UploadTickets::Issue(const UploadTicket& ticket) {
  std::string token = RandomToken();
  const Lock lock(m_ticketsLock);
  const auto now = m_clock.Now();
  std::erase_if(m_tickets, [&](const auto& entry) { return now - entry.second.issued >= m_lifetime; });
  m_tickets[token] = Entry{ticket, now};
  return token;
}

std::optional<UploadTicket> UploadTickets::Take(const std::string& token) {
  const Lock lock(m_ticketsLock);
  const auto found = m_tickets.find(token);
  if (found == m_tickets.end()) return std::nullopt;
  // Copied first, as the erase destroys the entry. Erasing before the age test removes an expired
  // ticket too.
  const Entry entry = found->second;
  m_tickets.erase(found);
  if (m_clock.Now() - entry.issued >= m_lifetime) return std::nullopt;
  return entry.ticket;
}

}  // namespace localservice
