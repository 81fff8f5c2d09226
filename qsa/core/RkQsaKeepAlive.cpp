// The refresh requests that keep the album service's session alive while an upload is prepared: a thread of the
// upload that sends one at once and then each time a timer of the platform clock comes due.
#include "qsa/base/Utf8Text.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaHttpPost.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

CString RefreshRequestText() {
  CComPtr<IXMLDOMDocument> document;
  if (FAILED(CreateXmlDomDocument(document))) return CString();
  CComPtr<IXMLDOMElement> root;
  XmlNewDocument(document, u"zem", &root, u"UTF-8");
  CComPtr<IXMLDOMElement> request;
  CComPtr<IXMLDOMElement> action;
  XmlAddElementNoIndent(root, u"request", &request, true);
  XmlAddElementNoIndent(request, u"action", &action, true);
  XmlSetAttribute(action, u"value", u"refresh");
  CComBSTR xml;
  if (FAILED(document->get_xml(&xml))) return CString();
  return BstrToCString(xml);
}

}  // namespace

void CRkQsa::SetRefreshUrl(const CString& url) {
  const std::lock_guard<std::mutex> hold(m_RefreshUrlLock);
  m_RefreshUrl = url;
}

void CRkQsa::StartKeepAlive() {
  StopKeepAlive();
  // The host is asked here, on the thread it calls the object on, never by the keep-alive thread.
  CMapStringToString headers;
  FillServiceHeaders(headers);
  CString lines(u"Content-Type: text/xml; charset=UTF-8\r\n");
  POSITION position = headers.GetStartPosition();
  while (position != nullptr) {
    CString name;
    CString value;
    headers.GetNextAssoc(position, name, value);
    if (!value.IsEmpty()) lines += name + u": " + value + u"\r\n";
  }
  {
    const std::lock_guard<std::mutex> hold(m_RefreshUrlLock);
    m_RefreshHeaderLines = lines;
  }
  // The thread's reference; the refresh at once goes out for every upload, also for one that ends at once.
  AddRef();
  if (!m_KeepAliveThread.Start(kKeepAliveIntervalMs, true, [this] {
        SendRefreshRequest();
        return true;
      })) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa::StartKeepAlive() -> no thread");
    Release();
  }
}

void CRkQsa::StopKeepAlive() {
  if (!m_KeepAliveThread.Running()) return;
  m_KeepAliveThread.Stop();
  Release();
}

bool CRkQsa::KeepAliveHoldsLastReference() const { return m_KeepAliveThread.RunningElsewhere(); }

void CRkQsa::SendRefreshRequest() {
  CString url;
  CString lines;
  {
    const std::lock_guard<std::mutex> hold(m_RefreshUrlLock);
    url = m_RefreshUrl;
    lines = m_RefreshHeaderLines;
  }
  if (url.IsEmpty()) return;
  try {
    const CString request = RefreshRequestText();
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Refresh request to '%s':\r\n%s", RedactSecrets(url).GetString(),
              RedactSecrets(request).GetString());
    const CStringA body = ToUtf8Bytes(request);
    CRkQsaHttpPost post;
    std::string answer;
    HRESULT hr = post.Open(url);
    if (SUCCEEDED(hr)) hr = post.AddHeaders(lines);
    if (SUCCEEDED(hr)) hr = post.Begin(static_cast<DWORD>(body.GetLength()));
    if (SUCCEEDED(hr))
      hr = post.Write(reinterpret_cast<const BYTE*>(body.GetString()), static_cast<DWORD>(body.GetLength()));
    if (SUCCEEDED(hr)) hr = post.End();
    if (SUCCEEDED(hr)) hr = post.ReadAnswer(answer);
    const CString text = Utf8ToString(CStringA(answer.c_str(), static_cast<int>(answer.size())));
    LogPrintf(g_pBasicLog, SUCCEEDED(hr) ? LOG_DEBUG : LOG_ERR, u"Refresh answer (hres=0x%08lx, status %ld):\r\n%s", hr,
              post.GetStatus(), RedactSecrets(text).GetString());
  } catch (CException* error) {
    error->Delete();
  }
}
