// The IE host window's answers to what a page does with its window: the status line and load progress it
// reports, new windows it opens, closing and resizing it.
#include "platform/ui/Window.h"
#include "platform/ui/WindowPaint.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowTree.h"
#include "qsa/dialogs/RkWebBrowser.h"

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::StatusTextChange(BSTR text) {
  if (SysStringLen(text) == 0) return;
  Guarded([&] {
    if (CComPtr<IRkNotifyEvents> sink = m_owner.Sink()) sink->NotifyStatusText(text);
  });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::ProgressChange(LONG progress, LONG maximum) {
  Guarded([&] {
    if (CComPtr<IRkNotifyEvents> sink = m_owner.Sink()) sink->NotifyProgress(progress, maximum);
  });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) {
  Guarded([&] { m_owner.OnWindowClosing(isChildWindow, cancel); });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::ClientToHostWindow(LONG* width, LONG* height) {
  const HWND window = m_owner.GetSafeHwnd();
  if (window == nullptr || ::GetParent(window) == nullptr) return;
  if (width != nullptr && height != nullptr) {
    RECT client{};
    ::GetClientRect(window, &client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
  }
  ::InvalidateRect(::GetParent(window), nullptr, TRUE);
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD,
                                                             BSTR urlContext, BSTR url) {
  Guarded([&] { m_owner.OnNewWindow(ppDisp, cancel, urlContext, url); });
}

void CRkWebBrowser::OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL* cancel, BSTR urlContext, BSTR url) {
  if (cancel == nullptr) return;
  *cancel = VARIANT_FALSE;
  CComPtr<IRkNotifyEvents> sink = Sink();
  const HRESULT answer = sink ? sink->NotifyNewWindow(urlContext, url, cancel) : S_OK;
  if (answer == S_FALSE && *cancel == VARIANT_TRUE) {
    // The page's new window is this one: the control is handed back its own document.
    if (ppDisp != nullptr && m_control) m_control->get_Document(ppDisp);
    *cancel = VARIANT_FALSE;
    m_RedirectedNewWindow = true;
  } else if (*cancel == VARIANT_TRUE) {
    m_RedirectedNewWindow = true;
  }
}

void CRkWebBrowser::OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) {
  if (cancel == nullptr) return;
  if (m_RedirectedNewWindow) {
    // The page that closes is the new window's, shown here: closing it goes back to the page that opened it.
    *cancel = VARIANT_TRUE;
    if (m_control) m_control->GoBack();
    m_RedirectedNewWindow = false;
    return;
  }
  if (isChildWindow == VARIANT_TRUE) return;
  CComPtr<IRkNotifyEvents> sink = Sink();
  if (!sink) return;
  const HRESULT answer = sink->NotifyWindowClosing();
  if (answer == S_OK) *cancel = VARIANT_TRUE;
  if (answer == S_FALSE) *cancel = VARIANT_FALSE;
}
