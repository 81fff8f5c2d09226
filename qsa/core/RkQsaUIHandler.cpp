// The central object's answers as page host of its service pages: which context menus the browser shows, the host
// facts of each document and which keys reach the browser. The slots the object has no say in are not offered.
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The size of the host facts record as the browser knows it.
constexpr ULONG kHostInfoSize = 28;
constexpr WPARAM kKeyNewWindow = 'N';

HRESULT KeyAnswer(bool leftToBrowser) { return leftToBrowser ? S_FALSE : S_OK; }

// Out pointers are cleared, so the browser never takes what it passed in for an answer.
template <class T>
HRESULT NoneOffered(T** result) {
  if (result != nullptr) *result = nullptr;
  return E_NOTIMPL;
}

}  // namespace

IDocHostUIHandler* CRkQsa::GetDocHostUIHandler() { return this; }

HRESULT STDMETHODCALLTYPE CRkQsa::ShowContextMenu(DWORD id, POINT*, IUnknown*, IDispatch*) {
  const HRESULT hr = static_cast<HRESULT>((m_IE_ShowContextMenu >> (id & 31)) & 1);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"*iecb* IDocHostUIHandler::ShowContextMenu(dwID=0x%08lx) -> hres=%ld", id, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->cbSize = kHostInfoSize;
  info->dwFlags = m_IE_HostInfoFlags;
  info->dwDoubleClick = m_IE_DoubleClick;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkQsa::TranslateAccelerator(MSG* message, const GUID*, DWORD) {
  if (message == nullptr || message->message != WM_KEYDOWN) return S_FALSE;
  if (message->wParam == kKeyNewWindow && GetKeyState(VK_CONTROL) < 0) {
    const HRESULT hr = KeyAnswer(m_IE_HandleCtrlN);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"*iecb* IDocHostUIHandler::TranslateAccelerator KEY = 'Ctrl-N' -> hres=%ld",
              hr);
    return hr;
  }
  if (message->wParam == VK_BACK) {
    const HRESULT hr = KeyAnswer(m_IE_HandleBackspace);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"*iecb* IDocHostUIHandler::TranslateAccelerator KEY = 'Backspace' -> hres=%ld",
              hr);
    return hr;
  }
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CRkQsa::ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::HideUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::UpdateUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::ResizeBorder(const RECT*, IUnknown*, BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkQsa::GetOptionKeyPath(WCHAR** key, DWORD) { return NoneOffered(key); }
HRESULT STDMETHODCALLTYPE CRkQsa::GetDropTarget(IUnknown*, IUnknown** replacement) { return NoneOffered(replacement); }
HRESULT STDMETHODCALLTYPE CRkQsa::GetExternal(IDispatch** external) { return NoneOffered(external); }
HRESULT STDMETHODCALLTYPE CRkQsa::FilterDataObject(IUnknown*, IUnknown** filtered) { return NoneOffered(filtered); }
