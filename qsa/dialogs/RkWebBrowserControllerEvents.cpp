// The browser window's events as the web dialog's controller answers them.
#include <algorithm>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/inet/WinInet.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowState.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/RkHtmlParser.h"

namespace {

constexpr WCHAR kAboutBlank[] = u"about:blank";
// The longest POST data shown in the log.
constexpr ULONG kMaxLoggedPostBytes = 64 * 1024;
// The longest cookie text read for the log.
constexpr DWORD kMaxCookieChars = 64 * 1024;

// POST data of a navigation: the bytes of a byte array read as 8-bit text, unescaped; else empty.
CString PostDataText(const VARIANT* value) {
  if (value == nullptr) return CString();
  // The browser hands over event arguments as a reference to another VARIANT, so the inner value
  // is followed first.
  if (value->vt == (VT_BYREF | VT_VARIANT)) return PostDataText(value->pvarVal);
  if (value->vt != (VT_ARRAY | VT_UI1) || value->parray == nullptr) return CString();
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  // Both bounds are inclusive: 0 and 9 mean 10 bytes. The starting values 0 and -1 give a count of
  // 0 if the bounds cannot be read.
  const ULONG count = upper >= lower ? static_cast<ULONG>(upper - lower + 1) : 0;
  void* data = nullptr;
  if (count == 0 || FAILED(SafeArrayAccessData(value->parray, &data))) return CString();
  // 8-bit text of the system code page; a NUL byte ends it.
  const std::string bytes(static_cast<const char*>(data), std::min(count, kMaxLoggedPostBytes));
  SafeArrayUnaccessData(value->parray);
  const CString text(bytes.c_str());
  return UnescapeUrl(text.GetString());
}

// The cookies the Internet session keeps for the address, unescaped; empty when there are none.
CString GetCookie(const CString& url) {
  DWORD size = 0;
  // Without a buffer, this first call only asks for the size needed.
  if (!InternetGetCookieW(url.GetString(), nullptr, nullptr, &size) || size == 0 || size > kMaxCookieChars) {
    return CString();
  }
  CString cookie;
  DWORD room = size;
  const BOOL read = InternetGetCookieW(url.GetString(), nullptr, cookie.GetBuffer(static_cast<int>(room)), &room);
  // After a successful read, -1 has the string measure itself up to its NUL; after a failed one, 0
  // makes it empty whatever the buffer holds.
  cookie.ReleaseBuffer(read ? -1 : 0);
  return UnescapeUrl(cookie.GetString());
}

// "name=***" for every cookie: cookie values never reach the log.
CString MaskCookieValues(const CString& cookie) {
  CStringArray pairs;
  SplitString(pairs, cookie.GetString(), TRUE, u";");
  CString masked;
  for (INT_PTR i = 0; i < pairs.GetSize(); ++i) {
    // The cut is at the first equals sign, so "k=a=b" becomes "k=***" and a value that contains
    // the sign is hidden whole.
    const int equals = pairs[i].Find(u'=');
    if (!masked.IsEmpty()) masked += u"; ";
    masked += equals < 0 ? pairs[i] : pairs[i].Left(equals) + u"=***";
  }
  return masked;
}

// By COM convention a null BSTR stands for an empty string.
CString BstrText(BSTR text) { return CString(text == nullptr ? u"" : text); }

}  // namespace

void RkWebBrowserController::RememberUrl(const VARIANT* url) {
  const CString text = UnescapeUrl(VariantText(url).GetString());
  // Once a close address is reached, m_currentUrl stays on it. The blank page that Close loads is
  // not recorded either, so the dialog can still read the last real address afterwards.
  if (!m_closeReached && text.CompareNoCase(kAboutBlank) != 0) m_currentUrl = text;
  // Checked before the line is built, so the cookie lookup is skipped when nothing would be
  // logged.
  if (!g_pBasicLog.IsLevelEnabled(7)) return;
  CString line;
  line.Format(u"GetCookie(URL: %s)\n\t%s\n", m_currentUrl, MaskCookieValues(GetCookie(m_startUrl)));
  LogTextInPieces(line);
}

void RkWebBrowserController::LogDocument() {
  if (!g_pBasicLog.IsLevelEnabled(7)) return;
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  CComBSTR mimeType;
  CComBSTR outerHtml;
  // If the document or its body cannot be had, the texts stay null and are logged as empty.
  if (GetBrowserDocument(m_pBrowser, &dispatch) && SUCCEEDED(dispatch.QueryInterface(&document))) {
    document->get_mimeType(&mimeType);
    CComPtr<IHTMLElement> body;
    if (SUCCEEDED(document->get_body(&body)) && body) body->get_outerHTML(&outerHtml);
  }
  CString line;
  line.Format(u"NotifyDocumentComplete(URL: %s)\n\tMime:%s\n", m_currentUrl, BstrText(mimeType));
  LogTextInPieces(line);
  LogTextInPieces(BstrText(outerHtml));
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyCreate(HWND browserWindow, IWebBrowser2* browser) {
  if (browserWindow == nullptr || browser == nullptr) return E_FAIL;
  // Both members are set before navigating, because the events of that navigation use them.
  m_hBrowserWindow = browserWindow;
  m_pBrowser = browser;
  Navigate(m_startUrl);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyDestroy(HWND) {
  if (m_pBrowser) {
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (SUCCEEDED(m_pBrowser->get_Busy(&busy)) && busy == VARIANT_TRUE) {
      m_pBrowser->Stop();
      m_pBrowser->Quit();
    }
  }
  // The delay is 0 here, unlike in Close: the browser window is going away and no blank page needs
  // time to settle.
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifySecure(BOOL https) {
  PostToDialog(WM_WEBDLG_SHOW_SECURE, https ? 1 : 0, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyWindowClosing() {
  // The S_OK answer makes OnWindowClosing cancel the page's own closing, so the window stays until
  // the dialog acts on this message.
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyBeforeNavigate(VARIANT* url, VARIANT*, VARIANT* targetFrameName,
                                                                       VARIANT* postData, VARIANT* headers,
                                                                       VARIANT_BOOL* cancel) {
  // This comes first because the log text and the close check below both read m_currentUrl.
  RememberUrl(url);
  CString text;
  text.Format(u"NotifyBeforeNavigate\n\tURL: %s\n\tPostData: %s\n\tHeaders: %s\n\tTargetFrameName: %s\n", m_currentUrl,
              PostDataText(postData), VariantText(headers), VariantText(targetFrameName));
  LogTextInPieces(text);
  if (IsCloseUrl(m_currentUrl)) {
    if (m_closing && cancel != nullptr) *cancel = VARIANT_TRUE;
    m_closeReached = TRUE;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyNavigateComplete(VARIANT* url) {
  RememberUrl(url);
  CString text;
  text.Format(u"NotifyNavigateComplete(URL: %s)\n", m_currentUrl);
  LogTextInPieces(text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyStatusText(BSTR) { return S_OK; }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyProgress(long, long) { return S_OK; }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) {
  const CString address = BstrText(url);
  CString text;
  text.Format(u"NotifyNewWindow(UrlContext: %s Url: %s)\n", BstrText(openerUrl), address);
  LogTextInPieces(text);
  if (cancel == nullptr) return S_OK;
  if (m_popupEnabled) {
    *cancel = m_mode == WEBDLG_MODE_POPUP ? VARIANT_TRUE : VARIANT_FALSE;
    // Setting cancel stops the browser from opening a window of its own; the address goes to the
    // default browser and this dialog begins to close. In the other modes the browser opens the
    // new window itself.
    if (m_mode == WEBDLG_MODE_POPUP) {
      OpenUrlInDefaultBrowser(address.GetString());
      Close();
    }
    return S_OK;
  }
  // The page opens in place of the current one; the dialog frees the address.
  BSTR posted = SysAllocString(address.GetString());
  const HWND dialog = m_pDialog != nullptr ? m_pDialog->GetSafeHwnd() : nullptr;
  // The string belongs to the dialog only if the message was posted; without a dialog window, or
  // when posting fails, it is freed here.
  if (dialog == nullptr || !::PostMessageW(dialog, WM_WEBDLG_NAVIGATE, reinterpret_cast<WPARAM>(posted), 0)) {
    SysFreeString(posted);
  }
  *cancel = VARIANT_TRUE;
  // S_OK with cancel set makes OnNewWindow mark the new window as redirected, so a later close by
  // that page goes back to its opener. S_FALSE would instead hand the page this control's own
  // document.
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyTitle(BSTR title) {
  if (m_mode == WEBDLG_MODE_POPUP && m_pDialog != nullptr) m_pDialog->SetWindowText(BstrText(title).GetString());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyDocumentComplete(VARIANT* url) {
  RememberUrl(url);
  LogDocument();
  // The blank page loaded by Close completes too and can pass this check again; m_closing then
  // makes the second Close return at once.
  if (CheckCloseUrl(m_currentUrl)) {
    Close();
  } else if (m_mode == WEBDLG_MODE_POPUP && m_pDialog != nullptr && m_pDialog->IsWindowVisible()) {
    FitToContent();
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyResultDocument(CString, IXMLDOMDocument* document) {
  // The smart pointer takes its own reference and drops that of an earlier document. It is stored
  // before the message is posted, so the dialog finds it in GetResultDocument when it handles the
  // message.
  m_pResultDocument = document;
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

// The data and transfer reports need no action here; S_OK just acknowledges them, and the result
// comes through NotifyResultDocument.
HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyData(CString, const BYTE*, INT64) { return S_OK; }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyTransferProgress(CString, INT64, INT64) { return S_OK; }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyTransferStart(CString, INT64, CStringArray*) { return S_OK; }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyTerminateReport(BOOL) { return S_OK; }
