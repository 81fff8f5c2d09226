/*
 * Looks up, checks and runs the handler for one request. Answer parses the body and surrounds
 * AnswerRequest with the observer calls and the error handling, so AnswerRequest can simply throw.
 */
#include "localservice/RequestDispatcher.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "localservice/ServiceFault.h"

namespace localservice {

RequestDispatcher::RequestDispatcher(ServiceParts& service, RequestObserver* observer)
    : m_service(service), m_observer(observer) {
  AddAccountKinds(m_kinds);
  AddFolderKinds(m_kinds);
  AddMediaKinds(m_kinds);
}

std::string RequestDispatcher::AnswerRequest(const XmlRequest& request, const std::string& sessionId) {
  // The first entry with the id wins, so an id added twice is answered by the earlier one.
  const auto kind =
      std::find_if(m_kinds.begin(), m_kinds.end(), [&](const RequestKind& entry) { return entry.id == request.id; });
  if (kind == m_kinds.end()) throw ServiceFault(kWrongRequestType);
  if (request.version != kind->version) throw ServiceFault(kNotSupported);
  int64_t userId = 0;
  if (kind->needsSession) {
    // An empty session id is refused without asking the session table.
    const auto user = sessionId.empty() ? std::nullopt : m_service.sessions.Touch(sessionId);
    if (!user) throw ServiceFault(kAuthenticationRequired);
    userId = *user;
  }
  XmlWriter response = SuccessResponse();
  // If the handler throws halfway, its partly written response is dropped and Answer builds a
  // fresh error document.
  kind->answer(RequestCall{request.request, sessionId, userId, m_service}, response);
  return response.Finish();
}

std::string RequestDispatcher::Answer(std::string_view body, const std::string& sessionId) {
  std::optional<int> observed;
  std::string answer;
  try {
    const XmlRequest request = ParseXmlRequest(body);
    if (m_observer != nullptr) {
      m_observer->Taking(request.id);
      // Set only after Taking returns, so a body that can't be parsed is never reported as
      // answered.
      observed = request.id;
    }
    answer = AnswerRequest(request, sessionId);
  } catch (const ServiceFault& fault) {
    answer = ErrorResponse(fault.Id());
  } catch (const std::exception&) {
    answer = ErrorResponse(kSystemError);
  }
  if (observed) m_observer->Answered(*observed);
  return answer;
}

}  // namespace localservice
