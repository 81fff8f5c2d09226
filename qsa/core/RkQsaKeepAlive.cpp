// The refresh requests that keep the album service's session alive while an upload is prepared: a thread of the
// upload that sends one at once and then each time a timer of the platform clock comes due.
#include <system_error>

#include "platform/com/ClassTable.h"
#include "platform/kernel/Process.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/Utf8Text.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaHttpPost.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// Set on the keep-alive thread when its timer came due; a tick that a message pump inside a refresh dispatches is
// kept for the loop.
thread_local bool t_refreshDue = false;

void CALLBACK MarkRefreshDue(HWND, UINT, UINT_PTR, DWORD) { t_refreshDue = true; }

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
  m_KeepAlive = true;
  AddRef();
  std::promise<DWORD> started;
  std::future<DWORD> threadId = started.get_future();
  try {
    m_KeepAliveThread = std::thread(&CRkQsa::KeepAliveThread, this, &started);
  } catch (const std::system_error&) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa::StartKeepAlive() -> no thread");
    Release();
    return;
  }
  m_KeepAliveThreadId = threadId.get();
  if (m_KeepAliveThreadId == 0) StopKeepAlive();
}

void CRkQsa::StopKeepAlive() {
  m_KeepAlive = false;
  if (!m_KeepAliveThread.joinable()) return;
  if (m_KeepAliveThreadId != 0) PostThreadMessageW(m_KeepAliveThreadId, WM_QUIT, 0, 0);
  m_KeepAliveThread.join();
  m_KeepAliveThreadId = 0;
  Release();
}

bool CRkQsa::KeepAliveHoldsLastReference() const {
  return m_KeepAliveThread.joinable() && m_KeepAliveThread.get_id() != std::this_thread::get_id();
}

void CRkQsa::KeepAliveThread(CRkQsa* object, std::promise<DWORD>* started) {
  CoInitialize(nullptr);
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  const UINT_PTR timer = SetTimer(nullptr, 0, kKeepAliveIntervalMs, &MarkRefreshDue);
  started->set_value(timer != 0 ? GetCurrentThreadId() : 0);
  if (timer != 0) {
    // The upload started this thread with its flag set and ends it only after the start above, so the refresh at
    // once goes out for every upload, also for one that ends before this thread would look at the flag.
    object->SendRefreshRequest();
    while (object->m_KeepAlive) {
      if (t_refreshDue) {
        t_refreshDue = false;
        object->SendRefreshRequest();
      } else if (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
      } else {
        break;
      }
    }
    KillTimer(nullptr, timer);
  }
  CoUninitialize();
}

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
