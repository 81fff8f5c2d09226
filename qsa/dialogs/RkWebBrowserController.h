// The IE page controller of the web dialog: it creates the browser window over the dialog's frame, is the
// window's event sink and the owner of the XML result filter, keeps the start and current address, the close
// addresses and the result document, and tells the dialog what to do by posting the dialog's messages to it.
// Address helpers that match close addresses live here as well.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "platform/msxml/DomDocument.h"
#include "qsa/dialogs/RkMimeFilter.h"
#include "qsa/dialogs/RkWebBrowser.h"

// The host name of an address as the class library's URL parser splits it, in lower case. An address of a scheme
// that parser does not know ("orvek://close") is split the same way at its "//": host, then the rest.
CString GetUrlHost(const CString& url);
// The object part (path and query) of an address as that parser gives it.
CString GetUrlPath(const CString& url);
// Whether an address matches an entry of a newline-separated list: the same host (without regard to case) and
// the entry's path anywhere in the lower-cased address. An empty address or list never matches.
BOOL IsUrlInList(const CString& url, const CString& list);

// The address a page goes to when it is done.
inline constexpr WCHAR kCloseUrl[] = u"orvek://close";

class RkWebBrowserController : public IRkNotifyEvents, public IRkNotifyMimeEvents {
 public:
  // Reads whether script errors are shown (`ie`/`show_messages`) and starts the close list with kCloseUrl.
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

  // Keeps the document and has the dialog end at once; the rest of the filter's reports are taken as they come.
  HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString url, IXMLDOMDocument* document) override;
  HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, INT64 size) override;
  HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString url, INT64 received, INT64 total) override;
  HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString url, INT64 total, CStringArray* headerLines) override;
  HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL completed) override;

  // Creates the browser window over the frame, in the frame's parent (the dialog). FALSE without dialog or frame,
  // or when the browser window cannot be made.
  BOOL Create(HWND frame, const CString& title, DWORD flags);
  // Registers the XML result filter first when it is wanted.
  void Navigate(const CString& address);
  // Wants the XML result filter for these MIME types (','-list) and protocols (';'-list); two empty texts change
  // nothing.
  void SetMimeTypes(const CString& mimeTypes, const CString& protocols);
  BOOL IsMimeFilterWanted() const { return m_mimeFilterWanted; }
  void AddCloseUrl(const CString& address);
  BOOL IsCloseUrl(const CString& address) const;
  const CString& GetCloseUrls() const { return m_closeUrls; }
  // In the hidden mode every completed page with an address ends the dialog; otherwise only a close address does.
  BOOL CheckCloseUrl(const CString& address);
  // Once: stops the browser, shows the blank page and has the dialog end four seconds later.
  void Close();
  // Whether Close ran; the dialog clears it when it sends the hidden browser back to the start address.
  BOOL IsClosing() const { return m_closing; }
  void ClearClosing() { m_closing = FALSE; }
  // Popup switch: new windows of the page are allowed (in the positioned popup: opened in the default browser);
  // off, they open in place.
  void SetPopupEnabled(BOOL enabled) { m_popupEnabled = enabled; }
  // The document the MIME filter delivered, with a reference for the caller; null when none came.
  IXMLDOMDocument* GetResultDocument() const;

  // Deletes every group and entry of the Internet URL cache; failures are logged and skipped.
  static void ClearUrlCache();

  const CString& GetUrl() const { return m_startUrl; }
  void SetUrl(const CString& url) { m_startUrl = url; }
  const CString& GetCurrentUrl() const { return m_currentUrl; }
  DWORD GetMode() const { return m_mode; }
  void SetMode(DWORD mode) { m_mode = mode; }
  CRkWebBrowser& GetBrowserWindow() { return *m_browserWindow; }
  HWND GetBrowserHwnd() const { return m_hBrowserWindow; }
  // The browser's automation object once the browser window exists; not referenced for the caller.
  IWebBrowser2* GetBrowser() const { return m_pBrowser; }
  // The browser window's navigation error status: 0 when the page was reached.
  DWORD GetNavigateError() const { return m_browserWindow->GetLastNavigateError(); }

 private:
  // Deleted by the last Release; the dialog's shared ownership holds one reference.
  virtual ~RkWebBrowserController();

  void RegisterMimeFilter();
  void RememberUrl(const VARIANT* url);
  void LogDocument();
  // Sizes the positioned popup to the size its page states for its content element, then keeps it on screen.
  void FitToContent();
  void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const;

  CWnd* m_pDialog = nullptr;
  CString m_title;
  DWORD m_creationFlags = 0;
  BOOL m_mimeFilterWanted = FALSE;
  CString m_mimeTypes;
  CString m_protocols;
  // The controller's reference on its browser window, which is also the XML result filter: the filters made for
  // it report to its sink, this controller.
  CComPtr<CRkWebBrowser> m_browserWindow = CRkWebBrowser::New();
  CComPtr<IWebBrowser2> m_pBrowser;
  HWND m_hBrowserWindow = nullptr;
  CString m_startUrl;
  CString m_currentUrl;
  BOOL m_closeReached = FALSE;
  CString m_closeUrls;
  BOOL m_closing = FALSE;
  BOOL m_popupEnabled = FALSE;
  CComPtr<IXMLDOMDocument> m_pResultDocument;
  DWORD m_mode = 0;
  LONG m_references = 1;
};
