// The central object as the event sink of the host's browser window: each event goes on to the host's window or
// events callback, asked anew for the call; a host without one gets the window's defaults.
#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

// Forwards browser-window events to the host's callback interfaces and hands the host's HRESULT
// back to the window, with failures logged as errors and the rest as debug output. Two pieces of
// state are kept for the rest of the object: the browser control received at creation and the
// address of the last completed navigation. When the host lacks the asked interface, the window
// events fail, while the browser events fall back to a result that differs by event: success,
// E_NOTIMPL or opening the page in the existing browser.
int CRkQsa::BrowserCallbackLevel(HRESULT hr) { return FAILED(hr) ? LOG_ERR : LOG_DEBUG; }

void CRkQsa::LogBrowserCallback(LPCWSTR operation, const void* callback, HRESULT hr) const {
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr), u"*callback* %s(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx",
            operation, this, callback, hr);
}

// The control is stored before the host is asked, so the object keeps it even when this returns
// E_FAIL for a missing callback. DestroyBrowser gives the reference back.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyCreate(HWND browserWindow, IWebBrowser2* browser) {
  if (browserWindow == nullptr || browser == nullptr) return E_FAIL;
  // Taken before the old reference is released: if the same control is announced twice, its count
  // cannot drop to zero in between.
  browser->AddRef();
  if (m_pHostBrowserControl != nullptr) m_pHostBrowserControl->Release();
  m_pHostBrowserControl = browser;
  const auto window = AskBrowserCallback<IRkQsaCB_WebBrowserWindow>(IID_IRkQsaCB_WebBrowserWindow);
  if (!window) return E_FAIL;
  const HRESULT hr = window->QSA_OnBrowserCreate(browserWindow, browser);
  LogBrowserCallback(u"NotifyCreate", window.p, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyDestroy(HWND browserWindow) {
  if (browserWindow == nullptr) return E_FAIL;
  const auto window = AskBrowserCallback<IRkQsaCB_WebBrowserWindow>(IID_IRkQsaCB_WebBrowserWindow);
  if (!window) return E_FAIL;
  const HRESULT hr = window->QSA_OnBrowserDestroy(browserWindow);
  LogBrowserCallback(u"NotifyDestroy", window.p, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifySecure(BOOL https) {
  const auto window = AskBrowserCallback<IRkQsaCB_WebBrowserWindow>(IID_IRkQsaCB_WebBrowserWindow);
  if (!window) return E_FAIL;
  const HRESULT hr = window->QSA_OnSecure(https);
  LogBrowserCallback(u"NotifySecure", window.p, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyWindowClosing() {
  const auto window = AskBrowserCallback<IRkQsaCB_WebBrowserWindow>(IID_IRkQsaCB_WebBrowserWindow);
  if (!window) return E_FAIL;
  const HRESULT hr = window->QSA_OnWindowClosing();
  LogBrowserCallback(u"NotifyWindowClosing", window.p, hr);
  return hr;
}

// The host decides through cancel and its result. Without an events callback cancel is left as the
// caller set it, and the navigation is answered with S_OK unless the url is null.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                       VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) {
  const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents);
  if (!events) return url == nullptr ? E_FAIL : S_OK;
  const HRESULT hr = events->QSA_OnBeforeNavigate(url, flags, targetFrameName, postData, headers, cancel);
  LogBrowserCallback(u"NotifyBeforeNavigate", events.p, hr);
  return hr;
}

// An address without text is refused before anything changes, so the stored one stays that of the
// last real page. The MIME part builds target names from it and reloads it after a transfer.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyNavigateComplete(VARIANT* url) {
  const CString address = VariantText(url);
  if (address.IsEmpty()) return E_FAIL;
  m_HostBrowserUrl = address;
  if (const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents)) {
    // The host's answer is logged but not returned: the navigation is already over, so a failing
    // host cannot change the result.
    LogBrowserCallback(u"NotifyNavigateComplete", events.p, events->QSA_OnNavigateComplete(url));
  }
  LogTextInPieces(CString(u"NotifyNavigateComplete(URL: ") + address + u")\n");
  return S_OK;
}

// Status text and progress are mere information, so a host without the events callback gives S_OK
// here, not an error.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyStatusText(BSTR text) {
  const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents);
  if (!events) return S_OK;
  const HRESULT hr = events->QSA_OnStatusText(text);
  LogBrowserCallback(u"NotifyStatusText", events.p, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyProgress(long progress, long maximum) {
  const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents);
  if (!events) return S_OK;
  const HRESULT hr = events->QSA_OnProgress(progress, maximum);
  LogBrowserCallback(u"NotifyProgress", events.p, hr);
  return hr;
}

// With an events callback the host alone settles cancel and the result, and the fallback below is
// not reached.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) {
  if (const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents)) {
    const HRESULT hr = events->QSA_OnNewWindow(openerUrl, url, cancel);
    LogBrowserCallback(u"NotifyNewWindow", events.p, hr);
    return hr;
  }
  // Without the host's say the new page opens in the host's own browser window.
  if (cancel != nullptr) *cancel = VARIANT_TRUE;
  if (m_pHostBrowser == nullptr) return E_FAIL;
  // A null BSTR is a valid empty string in COM, so it is turned into empty text before it is
  // passed on.
  return m_pHostBrowser->Navigate(url == nullptr ? u"" : url);
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyTitle(BSTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyDocumentComplete(VARIANT*) { return S_FALSE; }

// E_NOTIMPL tells the caller that nobody took the command, which S_OK would hide;
// NotifyMenuItemState follows the same rule.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyMenuCommand(UINT commandId, IHTMLElement* element) {
  const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents);
  if (!events) return E_NOTIMPL;
  const HRESULT hr = events->QSA_OnMenuCommand(commandId, element);
  LogBrowserCallback(u"NotifyMenuCommand", events.p, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyMenuItemState(UINT itemId, IHTMLElement* element) {
  const auto events = AskBrowserCallback<IRkQsaCB_WebBrowserEvents>(IID_IRkQsaCB_WebBrowserEvents);
  if (!events) return E_NOTIMPL;
  const HRESULT hr = events->QSA_OnMenuItemState(itemId, element);
  LogBrowserCallback(u"NotifyMenuItemState", events.p, hr);
  return hr;
}
