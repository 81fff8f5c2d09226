// The start of the album pages' road: the start document (which is also the redirect document naming where the
// engage request goes) and the engage request, which opens an album session and answers with the first page's
// address (its "#" the page token), the server id and the refresh address; and the refresh request that keeps the
// session alive.
#pragma once

#include <string>
#include <string_view>

#include "localservice/EngageSessions.h"
#include "localservice/RoadOptions.h"

namespace localservice {

// An HTTP status with the document that goes with it.
struct HttpAnswer {
  int status = 200;
  std::string body;
};

// Addresses below a session: baseUrl + "/album/" + session + what.
std::string SessionUrl(const std::string& baseUrl, const std::string& sessionId, std::string_view what);

class EngageRequests {
 public:
  static constexpr char kStartPath[] = "/service/start_zem/retail_info.xml";
  static constexpr char kEngagePath[] = "/engage";

  EngageRequests(EngageSessions& sessions, const RoadOptions& road) : m_sessions(sessions), m_road(road) {}

  // `zem/redirect/@url` names baseUrl + kEngagePath.
  static std::string StartDocument(const std::string& baseUrl);
  // 200 with status 0 for an engage request it could read (the session is recorded), asking for thumbnails when
  // the road's options do; 400 with status 1 and an error text for a body that is no XML, declares entities, is too
  // large or is no engage request; 200 with status 1 when the road's fault refuses every engage request.
  HttpAnswer Answer(std::string_view body, const std::string& baseUrl);
  // The keep-alive request of a session: 200 with status 0, counted; 404 with status 2 for an unknown session, 400
  // with status 1 for a body that is no refresh request.
  HttpAnswer Refresh(const std::string& sessionId, std::string_view body);

 private:
  EngageSessions& m_sessions;
  const RoadOptions m_road;
};

// The answer documents of the album pages' exchange: `zem/response` with a status, and an error text unless 0.
std::string StatusDocument(int status, std::string_view error = {});

}  // namespace localservice
