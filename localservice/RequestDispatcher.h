// Answers one posted request document: reads it, finds its kind by id and version, checks the session, runs the
// kind's handler and turns every failure into the protocol's error answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "localservice/RequestKinds.h"
#include "localservice/RequestObserver.h"

namespace localservice {

class RequestDispatcher {
 public:
  // The observer, when there is one, is told of every request it could read, before and after answering it.
  RequestDispatcher(ServiceParts& service, RequestObserver* observer);
  // The answer document for a body posted to the session URL with that session id (empty without one).
  std::string Answer(std::string_view body, const std::string& sessionId);

 private:
  std::string AnswerRequest(const XmlRequest& request, const std::string& sessionId);
  ServiceParts& m_service;
  RequestObserver* const m_observer;
  std::vector<RequestKind> m_kinds;
};

}  // namespace localservice
