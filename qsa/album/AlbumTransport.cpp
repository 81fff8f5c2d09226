/*
 * Sends a request document and turns the answer into an HRESULT. SendRequest checks that the HTTP
 * object can be created and calls Exchange, which copies the session values under the lock, posts
 * the document and has the status read. Reading the status also replaces the stored last error.
 * Exceptions end inside this class and become failure codes.
 */
#include "qsa/album/AlbumTransport.h"

#include <new>

#include "platform/mfc/CException.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/album/AlbumServiceErrors.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kXmlTitleFormat[] = u"LOG_WRITE_XML[File: %s Line: %d]\n";
// Fixed numbers for the title's line field; they tell requests from responses in the log.
constexpr int kRequestLogLine = 517;
constexpr int kResponseLogLine = 460;

// The statuses of an answer: carried out, and the two error statuses.
constexpr INT64 kStatusDone = 0;
constexpr INT64 kStatusError = 1;
constexpr INT64 kStatusFatal = 2;

void LogDocument(IXMLDOMDocument* document, int line) {
  CString title;
  title.Format(kXmlTitleFormat, kAlbumApiSourceFile, line);
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, title.GetString(), document, kXmlLogIndentUnit);
}

INT64 ResponseStatus(IXMLDOMDocument* response) {
  // A missing status is read as 2, fatal; an empty default would parse to 0 and pass for success.
  return ReadResponseNumber(response, u"zem/response/@status", u"2");
}

}  // namespace

void CRkAlbumTransport::SetSession(const CString& serviceUrl, const CString& sessionId) {
  // URL and session id change under one lock, so Exchange can't pair a new URL with an old
  // session.
  const std::lock_guard<std::mutex> hold(m_stateLock);
  m_serviceUrl = serviceUrl;
  m_sessionId = sessionId;
}

void CRkAlbumTransport::SetMandant(const CString& mandant) {
  const std::lock_guard<std::mutex> hold(m_stateLock);
  m_mandant = mandant;
}

CString CRkAlbumTransport::GetMandant() const {
  const std::lock_guard<std::mutex> hold(m_stateLock);
  return m_mandant;
}

void CRkAlbumTransport::GetLastError(DWORD& id, CString& text) const {
  const std::lock_guard<std::mutex> hold(m_stateLock);
  id = m_lastErrorId;
  text = m_lastErrorText;
}

void CRkAlbumTransport::SetLastError(DWORD id, const CString& text) {
  const std::lock_guard<std::mutex> hold(m_stateLock);
  m_lastErrorId = id;
  m_lastErrorText = text;
}

CString CRkAlbumTransport::BuildServiceUrl(const CString& serviceUrl, const CString& sessionId) {
  if (serviceUrl.IsEmpty() || sessionId.IsEmpty()) return serviceUrl;
  const int query = serviceUrl.Find(u'?');
  // With session id "S1", "host/api?x=1" becomes "host/api;S1".
  return (query < 0 ? serviceUrl : serviceUrl.Left(query)) + u";" + sessionId;
}

DWORD CRkAlbumTransport::GetResponseErrorId(IXMLDOMDocument* response) {
  const INT64 id = ReadResponseNumber(response, u"zem/response/error/@id", u"0");
  // The upper bound keeps the id positive as a LONG, which Exchange relies on when negating it;
  // 3000000000 becomes 10000.
  return id <= 0 || id > 0x7FFFFFFF ? kAlbumServiceFatalError : static_cast<DWORD>(id);
}

CString CRkAlbumTransport::GetResponseErrorText(IXMLDOMDocument* response) {
  const INT64 id = ReadResponseNumber(response, u"zem/response/error/@id", u"0");
  const WCHAR* const known = id > 0 && id <= 0xFFFFFFFFLL ? FindAlbumServiceErrorText(static_cast<DWORD>(id)) : nullptr;
  const CString tableText = known != nullptr ? CString(known) : CString();
  if (ResponseStatus(response) == kStatusDone || id == 0) return tableText;
  // The answer's own text wins; the table's text is only the default.
  return XmlGetXPathText(response, u"zem/response/error", tableText.GetString());
}

LONG CRkAlbumTransport::CheckStatus(IXMLDOMDocument* response) {
  // Clears the previous exchange's error first, so success leaves id 0 and an empty text.
  SetLastError(0, CString());
  const INT64 status = ResponseStatus(response);
  LONG value = E_FAIL;
  if (status == kStatusDone) {
    value = 0;
  } else if (status == kStatusError || status == kStatusFatal) {
    // A status outside 0 to 2 skips this branch: the result stays E_FAIL and the last error stays
    // cleared.
    const DWORD id = GetResponseErrorId(response);
    SetLastError(id, GetResponseErrorText(response));
    value = static_cast<LONG>(id);
  }
  if (response != nullptr) LogDocument(response, kResponseLogLine);
  return value;
}

LONG CRkAlbumTransport::ReadResponseStatus(IXMLDOMDocument* response) {
  try {
    return CheckStatus(response);
  } catch (CException* raised) {
    raised->Delete();
  } catch (const std::bad_alloc&) {
  }
  LogAlbumParseError(response);
  return E_FAIL;
}

HRESULT CRkAlbumTransport::PostDocument(const CString& url, const CString& mandant, IXMLDOMDocument* request,
                                        IXMLDOMDocument** response) {
  CRkHttpFile http;
  http.SetMandant(mandant);
  http.SetService(kAlbumServiceName);
  return http.SendXML(url, request, response);
}

HRESULT CRkAlbumTransport::Exchange(IXMLDOMDocument* request, IXMLDOMDocument** response) {
  CString url;
  CString mandant;
  {
    // The lock covers only the copying. Held longer, it would block other threads during the
    // network call, and CheckStatus would deadlock, as it locks the same non-recursive mutex.
    const std::lock_guard<std::mutex> hold(m_stateLock);
    url = BuildServiceUrl(m_serviceUrl, m_sessionId);
    mandant = m_mandant.IsEmpty() ? CString(kDefaultMandant) : m_mandant;
  }
  LogDocument(request, kRequestLogLine);
  CComPtr<IXMLDOMDocument> answer;
  const HRESULT sent = PostDocument(url, mandant.MakeLower(), request, &answer.p);
  if (FAILED(sent)) return sent;
  if (!answer) return E_FAIL;
  *response = answer.Detach();
  // The response is already the caller's here, so the details of an error answer can still be read
  // after a failure.
  const LONG status = ReadResponseStatus(*response);
  if (status == 0) return S_OK;
  // Error 10007 becomes -10007, which FAILED recognizes as negative; E_FAIL is negative already
  // and stays E_FAIL.
  return status > 0 ? -status : E_FAIL;
}

HRESULT CRkAlbumTransport::SendRequest(IXMLDOMDocument* request, IXMLDOMDocument** response) {
  if (request == nullptr || response == nullptr) return E_FAIL;
  *response = nullptr;
  // Only a probe: if the configured class can't be created, its failure code is returned before
  // anything is sent.
  CComPtr<IXMLHTTPRequest> available;
  const HRESULT created = CoCreateCOMObject(available, ReadXmlSetting(kXmlHttpKey, kXmlHttpDefault).GetString());
  if (FAILED(created)) return created;
  try {
    return Exchange(request, response);
  } catch (CRkQsaException* raised) {
    // The code is read before Delete frees the exception; a success code in it becomes E_FAIL, so
    // a raised exception never looks like success.
    const HRESULT hr = FAILED(raised->m_hr) ? raised->m_hr : E_FAIL;
    raised->Delete();
    LogAlbumParseError(request);
    // May still be null when the exchange failed early; the logging function then does nothing.
    LogAlbumParseError(*response);
    return hr;
  } catch (CException* raised) {
    raised->Delete();
  } catch (const std::bad_alloc&) {
  }
  LogAlbumParseError(request);
  LogAlbumParseError(*response);
  return E_FAIL;
}
