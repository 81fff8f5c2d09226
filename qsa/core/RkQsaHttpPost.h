// One POST through the Internet layer for the album service's raw uploads and refresh requests: session, connection
// and request held together, with the Internet settings' time-out on connecting, sending and receiving.
#pragma once

#include <string>

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/transport/InternetHandle.h"
#include "qsa/transport/InternetSession.h"

// The most bytes of an answer read; a longer answer is a failure, not a cut one.
inline constexpr size_t kMaxPostAnswerBytes = 16u * 1024u * 1024u;

class CRkQsaHttpPost {
 public:
  // The session with the component's user agent.
  CRkQsaHttpPost();
  CRkQsaHttpPost(const CRkQsaHttpPost&) = delete;
  CRkQsaHttpPost& operator=(const CRkQsaHttpPost&) = delete;

  // Connects and opens the POST request of an http or https address; E_FAIL for any other or a layer failure.
  HRESULT Open(const CString& url);
  // Header lines ("Name: value\r\n"), each added when the request has none of its name yet.
  HRESULT AddHeaders(const CString& lines);
  // The request with a body of total bytes, written with Write and ended with End.
  HRESULT Begin(DWORD total);
  HRESULT Write(const BYTE* bytes, DWORD count);
  HRESULT End();
  // The answer's HTTP status, 0 when unknown.
  DWORD GetStatus();
  // The whole answer; E_FAIL when it is longer than kMaxPostAnswerBytes or reading fails.
  HRESULT ReadAnswer(std::string& answer);

 private:
  CRkInternetSession m_session;
  CRkInternetHandle m_connection;
  CRkInternetHandle m_request;
};
