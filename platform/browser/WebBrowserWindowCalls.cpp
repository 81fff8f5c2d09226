// What the page's script asks of the control's window (closing, resizing, the status line), the load progress it
// reports, and the control as its window's active object.
#include "platform/browser/WebBrowserControl.h"

namespace platform::browser {

HRESULT STDMETHODCALLTYPE WebBrowserControl::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_window;
  return m_window == nullptr ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE WebBrowserControl::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE WebBrowserControl::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE WebBrowserControl::ResizeBorder(const RECT*, IUnknown*, BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE WebBrowserControl::EnableModeless(BOOL) { return S_OK; }

bool WebBrowserControl::CloseWindow(bool isChild) {
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  if (sink) sink->WindowClosing(isChild ? VARIANT_TRUE : VARIANT_FALSE, &cancel);
  return cancel != VARIANT_TRUE;
}

void WebBrowserControl::SetStatusText(const std::u16string& text) {
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (!sink) return;
  CComBSTR status(text);
  sink->StatusTextChange(status);
}

SIZE WebBrowserControl::ResizeTo(LONG width, LONG height) {
  SIZE size{width, height};
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (!sink) return size;
  sink->WindowSetWidth(width);
  sink->WindowSetHeight(height);
  sink->ClientToHostWindow(&size.cx, &size.cy);
  return size;
}

void WebBrowserControl::RaiseProgress(LONG progress) {
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (sink) sink->ProgressChange(progress, kProgressMaximum);
}

}  // namespace platform::browser
