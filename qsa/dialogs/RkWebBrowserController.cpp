#include "qsa/dialogs/RkWebBrowserController.h"

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/mfc/AfxInet.h"
#include "platform/types/Interlocked.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kAboutBlank[] = u"about:blank";
// What the close sequence waits before the dialog ends, so the blank page settles.
constexpr LPARAM kCloseDelayMs = 4000;
// All four window-style flags of the browser window: both scroll bars and the two extra styles.
constexpr DWORD kBrowserStyleFlags = 0x00F00000;
// The longest POST data shown in the log.
constexpr ULONG kMaxLoggedPostBytes = 64 * 1024;

// POST data of a navigation: the bytes of a byte array read as 8-bit text, unescaped; else empty.
CString PostDataText(const VARIANT* value) {
  if (value == nullptr) return CString();
  if (value->vt == (VT_BYREF | VT_VARIANT)) return PostDataText(value->pvarVal);
  if (value->vt != (VT_ARRAY | VT_UI1) || value->parray == nullptr) return CString();
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  const ULONG count = upper >= lower ? static_cast<ULONG>(upper - lower + 1) : 0;
  void* data = nullptr;
  if (count == 0 || FAILED(SafeArrayAccessData(value->parray, &data))) return CString();
  CString text;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (ULONG i = 0; i < count && i < kMaxLoggedPostBytes; ++i) text += static_cast<WCHAR>(bytes[i]);
  SafeArrayUnaccessData(value->parray);
  return UnescapeUrl(text.GetString());
}

}  // namespace

CString GetUrlHost(const CString& url) {
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(url.GetString(), service, server, object, port);
  server.MakeLower();
  return server;
}

CString GetUrlPath(const CString& url) {
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(url.GetString(), service, server, object, port);
  return object;
}

BOOL IsUrlInList(const CString& url, const CString& list) {
  // No address yet (the blank page before the first one) is no close address, even for entries whose host the
  // URL parser cannot name.
  if (list.IsEmpty() || url.IsEmpty()) return FALSE;
  CString address = url;
  address.MakeLower();
  CStringArray entries;
  SplitString(entries, list.GetString(), TRUE, u"\n");
  const CString host = GetUrlHost(address);
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CString entry = entries[i];
    entry.MakeLower();
    if (host.CompareNoCase(GetUrlHost(entry).GetString()) == 0 && address.Find(GetUrlPath(entry).GetString()) >= 0) {
      return TRUE;
    }
  }
  return FALSE;
}

RkWebBrowserController::RkWebBrowserController() { AddCloseUrl(kCloseUrl); }

RkWebBrowserController::~RkWebBrowserController() { m_pBrowser.Release(); }

HRESULT STDMETHODCALLTYPE RkWebBrowserController::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  *object = nullptr;
  if (iid != IID_IRkNotifyEvents) return E_NOINTERFACE;
  *object = static_cast<IRkNotifyEvents*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE RkWebBrowserController::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE RkWebBrowserController::Release() {
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL RkWebBrowserController::Create(HWND frame, const CString& title, DWORD flags) {
  m_title = title;
  m_creationFlags = flags;
  m_pDialog = frame != nullptr ? CWnd::FromHandle(::GetParent(frame)) : nullptr;
  if (m_pDialog == nullptr || frame == nullptr) return FALSE;
  RECT rect{};
  ::GetWindowRect(frame, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (POINT& corner : corners) ::ScreenToClient(m_pDialog->GetSafeHwnd(), &corner);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return SUCCEEDED(m_browserWindow->Create(this, m_pDialog->GetSafeHwnd(), &rect, m_title.GetString(),
                                          m_creationFlags | kBrowserStyleFlags));
}

void RkWebBrowserController::Navigate(const CString& address) { m_browserWindow->Navigate(address.GetString()); }

void RkWebBrowserController::AddCloseUrl(const CString& address) {
  if (m_closeUrls.IsEmpty()) {
    m_closeUrls = address;
  } else {
    m_closeUrls += u"\n";
    m_closeUrls += address;
  }
}

BOOL RkWebBrowserController::IsCloseUrl(const CString& address) const { return IsUrlInList(address, m_closeUrls); }

BOOL RkWebBrowserController::CheckCloseUrl(const CString& address) {
  m_closeReached = m_mode == WEBDLG_MODE_HIDDEN ? !m_currentUrl.IsEmpty() : IsCloseUrl(address);
  return m_closeReached;
}

void RkWebBrowserController::Close() {
  if (m_closing) return;
  m_closing = TRUE;
  if (m_pBrowser) m_pBrowser->Stop();
  m_browserWindow->NavigateBlank();
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, kCloseDelayMs);
}

void RkWebBrowserController::PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const {
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    ::PostMessageW(m_pDialog->GetSafeHwnd(), message, wParam, lParam);
  }
}

void RkWebBrowserController::RememberUrl(const VARIANT* url) {
  const CString text = UnescapeUrl(VariantText(url).GetString());
  if (!m_closeReached && text.CompareNoCase(kAboutBlank) != 0) m_currentUrl = text;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyCreate(HWND browserWindow, IWebBrowser2* browser) {
  if (browserWindow == nullptr || browser == nullptr) return E_FAIL;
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
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifySecure(BOOL https) {
  PostToDialog(WM_WEBDLG_SHOW_SECURE, https ? 1 : 0, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyWindowClosing() {
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyBeforeNavigate(VARIANT* url, VARIANT*, VARIANT* targetFrameName,
                                                                       VARIANT* postData, VARIANT* headers,
                                                                       VARIANT_BOOL* cancel) {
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
  const CString address(url == nullptr ? u"" : url);
  CString text;
  text.Format(u"NotifyNewWindow(UrlContext: %s Url: %s)\n", openerUrl == nullptr ? u"" : openerUrl, address);
  LogTextInPieces(text);
  if (cancel == nullptr) return S_OK;
  // The page opens in place of the current one.
  PostToDialog(WM_WEBDLG_NAVIGATE, reinterpret_cast<WPARAM>(SysAllocString(address.GetString())), 0);
  *cancel = VARIANT_TRUE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyTitle(BSTR title) {
  if (m_mode == WEBDLG_MODE_POPUP && m_pDialog != nullptr) m_pDialog->SetWindowText(title == nullptr ? u"" : title);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::NotifyDocumentComplete(VARIANT* url) {
  RememberUrl(url);
  CString text;
  text.Format(u"NotifyDocumentComplete(URL: %s)\n", m_currentUrl);
  LogTextInPieces(text);
  if (CheckCloseUrl(m_currentUrl)) Close();
  return S_OK;
}
