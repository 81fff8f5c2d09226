// The IE page controller of the web dialog: it creates the browser window over the dialog's frame, is the
// window's event sink, keeps the start and current address and the close addresses, and tells the dialog what to
// do by posting the dialog's messages to it. Address helpers that match close addresses live here as well.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "qsa/dialogs/RkWebBrowser.h"

// The host name of an address as the class library's URL parser splits it, in lower case.
CString GetUrlHost(const CString& url);
// The object part (path and query) of an address as that parser gives it.
CString GetUrlPath(const CString& url);
// Whether an address matches an entry of a newline-separated list: the same host (without regard to case) and
// the entry's path anywhere in the lower-cased address. An empty address or list never matches.
BOOL IsUrlInList(const CString& url, const CString& list);

// The address a page goes to when it is done.
inline constexpr WCHAR kCloseUrl[] = u"orvek://close";

class RkWebBrowserController : public IRkNotifyEvents {
 public:
  RkWebBrowserController();
  RkWebBrowserController(const RkWebBrowserController&) = delete;
  RkWebBrowserController& operator=(const RkWebBrowserController&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE NotifyCreate(HWND browserWindow, IWebBrowser2* browser) override;
  HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND browserWindow) override;
  HRESULT STDMETHODCALLTYPE NotifySecure(BOOL https) override;
  HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override;
  HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override;
  HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR text) override;
  HRESULT STDMETHODCALLTYPE NotifyProgress(long progress, long maximum) override;
  HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR title) override;
  HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override;

  // Creates the browser window over the frame, in the frame's parent (the dialog). FALSE without dialog or frame,
  // or when the browser window cannot be made.
  BOOL Create(HWND frame, const CString& title, DWORD flags);
  void Navigate(const CString& address);
  void AddCloseUrl(const CString& address);
  BOOL IsCloseUrl(const CString& address) const;
  // In the hidden mode every completed page with an address ends the dialog; otherwise only a close address does.
  BOOL CheckCloseUrl(const CString& address);
  // Once: stops the browser, shows the blank page and has the dialog end four seconds later.
  void Close();

  const CString& GetUrl() const { return m_startUrl; }
  void SetUrl(const CString& url) { m_startUrl = url; }
  const CString& GetCurrentUrl() const { return m_currentUrl; }
  DWORD GetMode() const { return m_mode; }
  void SetMode(DWORD mode) { m_mode = mode; }
  CRkWebBrowser& GetBrowserWindow() { return *m_browserWindow; }
  HWND GetBrowserHwnd() const { return m_hBrowserWindow; }
  // The browser window's navigation error status: 0 when the page was reached.
  DWORD GetNavigateError() const { return m_browserWindow->GetLastNavigateError(); }

 private:
  // Deleted by the last Release; the dialog's shared ownership holds one reference.
  virtual ~RkWebBrowserController();

  void RememberUrl(const VARIANT* url);
  void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const;

  CWnd* m_pDialog = nullptr;
  CString m_title;
  DWORD m_creationFlags = 0;
  // The controller's reference on its browser window.
  CComPtr<CRkWebBrowser> m_browserWindow = CRkWebBrowser::New();
  CComPtr<IWebBrowser2> m_pBrowser;
  HWND m_hBrowserWindow = nullptr;
  CString m_startUrl;
  CString m_currentUrl;
  BOOL m_closeReached = FALSE;
  CString m_closeUrls;
  BOOL m_closing = FALSE;
  DWORD m_mode = 0;
  LONG m_references = 1;
};
