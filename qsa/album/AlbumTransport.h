// The sending of album service requests: the session URL, the exchange through the HTTP client, the status rule
// that turns a response into an HRESULT, and the last service error, which the keep-alive thread and the host's
// thread both write.
#pragma once

#include <mutex>

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"
#include "qsa/transport/HttpHeaders.h"

// The service name every album exchange carries; while the client knows no mandant it uses kDefaultMandant.
inline constexpr WCHAR kAlbumServiceName[] = u"wzq-fkgun-aduubf-wwrdjxjn";

// Where the log names the album exchanges' documents.
inline constexpr WCHAR kAlbumApiSourceFile[] = u"xmlapi";

class CRkAlbumTransport {
 public:
  CRkAlbumTransport() = default;
  CRkAlbumTransport(const CRkAlbumTransport&) = delete;
  CRkAlbumTransport& operator=(const CRkAlbumTransport&) = delete;

  // The session values every exchange reads; set at log-in, emptied at log-out.
  void SetSession(const CString& serviceUrl, const CString& sessionId);
  void SetMandant(const CString& mandant);
  CString GetMandant() const;

  // Posts the request to the session URL and checks the answer's status: S_OK, the transport's failure code,
  // E_FAIL, or the negated service error id. The response goes to the caller whenever one was received.
  HRESULT SendRequest(IXMLDOMDocument* request, IXMLDOMDocument** response);
  // The URL without its query, ";" and the session id; the URL unchanged without a session id.
  static CString BuildServiceUrl(const CString& serviceUrl, const CString& sessionId);
  // 0 for success, the service error id for a service error, E_FAIL for any other status; sets the last error.
  LONG ReadResponseStatus(IXMLDOMDocument* response);
  // The error text of a response: the error element's own text, or the table's text of its id.
  static CString GetResponseErrorText(IXMLDOMDocument* response);
  // The error id of an error response; the fatal error's id when the answer names none (no digits, 0, or beyond
  // the positive 32-bit range), so an error answer is never taken for success.
  static DWORD GetResponseErrorId(IXMLDOMDocument* response);

  void GetLastError(DWORD& id, CString& text) const;
  // For answers read outside the envelope's status rule, such as an upload's.
  void SetLastError(DWORD id, const CString& text);

 private:
  static HRESULT PostDocument(const CString& url, const CString& mandant, IXMLDOMDocument* request,
                              IXMLDOMDocument** response);
  LONG CheckStatus(IXMLDOMDocument* response);
  HRESULT Exchange(IXMLDOMDocument* request, IXMLDOMDocument** response);

  // Guards the session values and the last error: the keep-alive thread's refresh and the host's thread read and
  // write them at the same time.
  mutable std::mutex m_stateLock;
  CString m_serviceUrl;
  CString m_sessionId;
  CString m_mandant;
  DWORD m_lastErrorId = 0;
  CString m_lastErrorText;
};
