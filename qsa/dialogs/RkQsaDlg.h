// The album page dialog of run action 0: it shows the album service's pages in a browser control and drives the
// exchange with the service as a state machine stepped by its base: start document, redirect document, engage
// request, then the commands the pages carry. Every failure ends in an error page of the component's own.
#pragma once

#include <atomic>
#include <list>
#include <string_view>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/inet/WinInet.h"
#include "platform/msxml/Msxml.h"
#include "qsa/base/TickTimer.h"
#include "qsa/dialogs/RkActionStruct.h"
#include "qsa/dialogs/RkQsaDlgBase.h"
#include "qsa/transport/InternetHandle.h"

inline constexpr UINT IDD_QSA_ALBUMPAGES = 12200;
inline constexpr int IDC_QSADLG_BROWSER = 12201;
inline constexpr int IDC_QSADLG_LOCK = 12208;
inline constexpr UINT IDB_QSADLG_LOCK = 12212;

// The dialog's states, stored and logged as numbers.
enum : DWORD {
  QSADLG_ST_NONE = 0,
  QSADLG_ST_HTTPGET = 1,
  QSADLG_ST_DOWNLOAD = 2,
  QSADLG_ST_ENGAGE = 3,
  QSADLG_ST_ENGAGE_RESPONSE = 4,
  QSADLG_ST_IDLE = 5,
  QSADLG_ST_SHOW = 6,
  QSADLG_ST_WAIT = 7,
  QSADLG_ST_ERROR_SHOWN = 1000,
  QSADLG_ST_CLOSE = 1001,
};

// The most bytes of the start document read before the download counts as failed.
inline constexpr DWORD kMaxStartDocumentBytes = 4 * 1024 * 1024;

class CRkQsaDlg : public CRkQsaDlgBase {
 public:
  CRkQsaDlg(CRkQsaPageDlgOwner* owner, CWnd* parent);
  ~CRkQsaDlg() override;

  void ShowStatusLine(bool shown) override;
  void Step() override;
  // The Enter key never ends the dialog.
  void OnOK() override;
  void OnCancel() override;
  BOOL OnInitDialog() override;

  DWORD GetState();
  void SetState(DWORD state);
  // True when the first queued command is close.
  bool IsClosePending();
  // The largest browser area the screen's work area holds; true when both sides are positive.
  bool GetMaxBrowserSize(SIZE& size);
  // The browser control shown in the dialog; null before OnInitDialog.
  IWebBrowser2* GetBrowser() const { return m_Msie; }

  void Navigate2(LPCWSTR url, LPCWSTR target);
  void NavigateToResource(LPCWSTR name);
  // Writes the resource page with its placeholders filled (HTML-escaped) and runs the commands it carries.
  void ShowResourcePage(LPCWSTR name, const CString* args, int count);
  void ResizeBrowser(SIZE size);
  // The browser's DocumentComplete: reads the command block of the page shown, when the page may give commands.
  void OnDocumentComplete(IDispatch* disp, VARIANT* url);

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The control's events for the dialog; it lives as long as the dialog.
  class CEventSink final : public DispatchWithoutTypeInfo<DWebBrowserEvents2> {
   public:
    explicit CEventSink(CRkQsaDlg& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE TitleChange(BSTR) override {}
    void STDMETHODCALLTYPE BeforeNavigate2(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                           VARIANT_BOOL*) override {}
    void STDMETHODCALLTYPE NavigateComplete2(IDispatch*, VARIANT*) override {}
    void STDMETHODCALLTYPE DocumentComplete(IDispatch* disp, VARIANT* url) override;
    void STDMETHODCALLTYPE NavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override {}
    void STDMETHODCALLTYPE NewWindow3(IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) override {}

   private:
    CRkQsaDlg& m_owner;
  };

  // Layout and window messages.
  void CreateBrowser();
  void OnClose();
  void OnDestroy();
  void UpdateLockIcon();
  void SetUIHandler(IDocHostUIHandler* handler);
  // The status line from a string with the title (string 23 when it is empty).
  void SetTitledStatus(UINT stringId);
  CString TitleOrDefault() const;
  CString LoadText(UINT stringId) const;

  // The states up to the first page.
  void RunState(DWORD state);
  void State_HttpGet();
  void State_Download();
  void State_Engage();
  void State_EngageResponse();
  void OnHttpGetFailed(CException* error);
  void OnRedirectFailed(CException* error);
  void OnEngageFailed(CException* error);
  // Drops the failed request and sends it again while attempts last; otherwise shows the connection error page and
  // throws the error on.
  void ResendOrFail(CException* error, CComPtr<IXMLHTTPRequest>& request, LONG& attempts, void (CRkQsaDlg::*resend)());
  // What a failed step leaves: requests and queue dropped, the error page shown unless an abort is asked for.
  void OnStepFailed(CException* error);
  // Closes the start document's handles and sends the first redirect request.
  void StartRedirect();
  void Helper_SendRedirectRequest();
  void Helper_SendEngageRequest();
  // The request's ready state into the status line; true when the answer is there.
  bool CheckXmlHttpReady(IXMLHTTPRequest* request, UINT messageId, LPCWSTR extra);
  bool ReportRequestDone(IXMLDOMDocument* result, UINT messageId, LPCWSTR extra);
  void ReadResponse(IXMLHTTPRequest* request, IXMLDOMDocument** document);
  CComPtr<IXMLHTTPRequest> OpenRequest(LPCWSTR method, const CString& url);
  void CloseDownload();
  static void CALLBACK InternetStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                              DWORD infoLength);

  // Error pages.
  void ShowErrorPage(CException* error);
  void SetConnectionErrorPage(CException* error, IXMLHTTPRequest* request);

  // The page commands.
  // Decodes the block of the body, when it has one, and queues its commands.
  void LoadPageCommands(std::u16string_view body);
  void ParsePageCommands(IXMLDOMDocument* document);
  bool MayGiveCommands(IDispatch* disp, const CString& url);
  // "scheme://host:port" of an http or https address, lower case; empty for any other.
  static CString OriginOf(const CString& url);
  bool IsOwnResourcePage(const CString& url) const;
  // Addresses the commands may show or open: http, https and the pages of the resource module.
  bool IsAllowedTarget(const CString& url) const;
  void NavigateCommand(const _TActionStruct& command);
  void State_Idle();
  void State_UploadResponse();
  void State_Wait();
  void Action_Upload(_TActionStruct command);
  void Action_Wait(const _TActionStruct& command);
  void ClearRequests();

  CRkQsaPageDlgOwner* m_pPageOwner;
  CEventSink m_Events{*this};
  CComPtr<IWebBrowser2> m_Msie;
  HWND m_BrowserHost = nullptr;
  RECT m_BrowserRect{};
  RECT m_BrowserClientRect{};
  RECT m_LockRect{};
  CStatic m_Lock;
  bool m_UploadOk = true;
  // Guards m_State.
  CCriticalSection m_StateLock;
  DWORD m_State = QSADLG_ST_NONE;
  // Guards m_Commands.
  CCriticalSection m_CommandLock;
  std::list<_TActionStruct> m_Commands;
  CString m_CurrentUrl;
  // Scheme, host and port of the first page the engage response named: the only site whose pages give commands.
  CString m_PageOrigin;
  // Set while ShowResourcePage runs the commands of the page it wrote.
  bool m_InResourcePage = false;
  CComPtr<IXMLDOMDocument> m_EngageDocument;
  CComPtr<IXMLHTTPRequest> m_RedirectRequest;
  CComPtr<IXMLHTTPRequest> m_EngageRequest;
  CComPtr<IXMLHTTPRequest> m_UploadRequest;
  CComPtr<IXMLDOMDocument> m_UploadResult;
  LONG m_HttpAttempts = 0;
  CTickTimer m_DownloadTimer{500};
  // Guards m_RequestComplete, m_BytesReceived and m_BytesRead against the Internet status callback.
  CCriticalSection m_DownloadLock;
  BYTE m_RequestComplete = 0;
  DWORD m_BytesReceived = 0;
  DWORD m_BytesRead = 0;
  CRkInternetHandle m_Session;
  // Set and cleared by the status callback as the Internet functions create and close the request.
  std::atomic<HINTERNET> m_UrlHandle{nullptr};
  BYTE m_ReadBuffer[65536] = {};
  LONG m_RedirectAttempts = 0;
  CTickTimer m_RedirectTimer{500};
  LONG m_EngageAttempts = 0;
  CTickTimer m_EngageTimer{500};
  DWORD m_WaitDeadline = 0;
  _TActionStruct m_CurrentCommand;
  // A failure of a page's commands raised while the browser reported the page complete: the browser shows no page
  // from inside its own event, so the next step fails with it and shows the error page. Owned until then.
  CException* m_PageError = nullptr;
};
