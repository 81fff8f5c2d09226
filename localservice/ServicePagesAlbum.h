// The album pages of an engaged session: the album page, which lists the engaged albums and carries the commands
// that size the browser (when asked to), upload every file, store the service's album ids, wait a moment and close; and the page shown when every
// file has come. Both want the session's page token.
#pragma once

#include <string>

#include "localservice/EngageRequests.h"
#include "localservice/EngageSessions.h"
#include "localservice/RoadOptions.h"

namespace localservice {

class AlbumPages {
 public:
  // How long the album page's `wait` lasts before its `close`.
  static constexpr int kWaitBeforeCloseMs = 200;

  AlbumPages(EngageSessions& sessions, std::string tokenSalt, const RoadOptions& road);

  // 404 for an unknown session, 403 for a missing or wrong token.
  HttpAnswer AlbumPage(const std::string& sessionId, const std::string& token, const std::string& baseUrl);
  HttpAnswer DonePage(const std::string& sessionId, const std::string& token);
  // The address of the done page with the session's token.
  std::string DoneUrl(const EngageRecord& record, const std::string& baseUrl) const;

 private:
  // The session when the token is its own; else the error page in refusal.
  std::optional<EngageRecord> Checked(const std::string& sessionId, const std::string& token, HttpAnswer& refusal);
  std::string Token(const EngageRecord& record) const;

  EngageSessions& m_sessions;
  const std::string m_tokenSalt;
  // Width and height of the album page's resize command; 0 for none.
  const int m_pageWidth;
  const int m_pageHeight;
};

}  // namespace localservice
