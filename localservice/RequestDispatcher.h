// Answers one posted request document: reads it, finds its kind by id and version, checks the session, runs the
// kind's handler and turns every failure into the protocol's error answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "localservice/RequestKinds.h"

namespace localservice {

class RequestDispatcher {
 public:
  explicit RequestDispatcher(ServiceParts& service);
  // The answer document for a body posted to the session URL with that session id (empty without one).
  std::string Answer(std::string_view body, const std::string& sessionId);

 private:
  std::string AnswerRequest(const XmlRequest& request, const std::string& sessionId);
  ServiceParts& m_service;
  std::vector<RequestKind> m_kinds;
};

}  // namespace localservice
