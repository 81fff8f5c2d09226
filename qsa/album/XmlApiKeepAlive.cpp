#include "qsa/album/XmlApiKeepAlive.h"

#include <system_error>

#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/kernel/Process.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/album/AlbumAccessRequests.h"

namespace {

// Set on the worker's thread when its timer came due. The timer has a procedure, so that a tick the message pump of
// a running refresh dispatches is kept for the loop rather than lost.
thread_local bool t_refreshDue = false;

void CALLBACK MarkRefreshDue(HWND, UINT, UINT_PTR, DWORD) { t_refreshDue = true; }

}  // namespace

HRESULT RefreshAlbumSession(CRkAlbumTransport& transport) {
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  HRESULT hr = BuildRefreshSessionRequest(&request);
  if (SUCCEEDED(hr)) hr = transport.SendRequest(request, &response);
  return hr == S_OK || FAILED(hr) ? hr : E_FAIL;
}

CXmlApiKeepAlive::CXmlApiKeepAlive(std::shared_ptr<CRkAlbumTransport> transport) : m_transport(std::move(transport)) {}

CXmlApiKeepAlive::~CXmlApiKeepAlive() { Stop(); }

HRESULT CXmlApiKeepAlive::Start() {
  if (m_thread.joinable()) return E_FAIL;
  std::promise<DWORD> started;
  std::future<DWORD> threadId = started.get_future();
  try {
    m_thread = std::thread(&CXmlApiKeepAlive::Run, this, &started);
  } catch (const std::system_error&) {
    return E_FAIL;
  }
  m_threadId = threadId.get();
  if (m_threadId != 0) return S_OK;
  m_thread.join();
  return E_FAIL;
}

void CXmlApiKeepAlive::Stop() {
  if (!m_thread.joinable()) return;
  m_stopping = true;
  PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
  m_thread.join();
  m_threadId = 0;
  m_stopping = false;
}

void CXmlApiKeepAlive::Run(std::promise<DWORD>* started) {
  CoInitialize(nullptr);
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  const UINT_PTR timer = SetTimer(nullptr, 0, kKeepAliveInterval, &MarkRefreshDue);
  started->set_value(timer != 0 ? GetCurrentThreadId() : 0);
  if (timer != 0) {
    while (!m_stopping) {
      if (t_refreshDue) {
        t_refreshDue = false;
        if (RefreshAlbumSession(*m_transport) != S_OK) break;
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
