// The component's web dialog: one service page in a WebView2 engine where one can be made and the settings allow
// it, else in the IE browser of its page controller, ending by itself when the page has been handled (a close
// address, an XML result document, the first completed page in the hidden mode, a closing browser). It runs modally (DoModal) or is created modeless and run in the class library's modal loop.
#pragma once

#include <memory>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CString.h"
#include "platform/msxml/DomDocument.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa/dialogs/WebView2Controller.h"

// Dialog template and controls.
inline constexpr UINT IDD_WEBDLG = 12220;
inline constexpr int IDC_WEBDLG_FRAME = 12221;
inline constexpr int IDC_WEBDLG_STATUS = 12222;
inline constexpr int IDC_WEBDLG_SECURE = 12223;
inline constexpr int IDC_WEBDLG_MENU = 12299;
// The lock picture of the secure indicator.
inline constexpr UINT IDB_WEBDLG_LOCK = 12212;

// The dialog's messages, posted by its page controllers. NAVIGATE: wParam is a BSTR address the dialog frees;
// CLOSE_DELAYED: hide, then end with timer wParam after lParam ms; SHOW_SECURE: wParam shows the indicator;
// END: end with wParam.
inline constexpr UINT WM_WEBDLG_NAVIGATE = WM_USER + 1;
inline constexpr UINT WM_WEBDLG_CLOSE_DELAYED = WM_USER + 2;
inline constexpr UINT WM_WEBDLG_SHOW_SECURE = WM_USER + 3;
inline constexpr UINT WM_WEBDLG_END = WM_USER + 4;
// The timer of a self-close, and the dialog's result when it closed itself.
inline constexpr UINT_PTR WEBDLG_CLOSE_ID = 1188;

// Modes.
inline constexpr DWORD WEBDLG_MODE_PLAIN = 0;
inline constexpr DWORD WEBDLG_MODE_POPUP = 1;
inline constexpr DWORD WEBDLG_MODE_HIDDEN = 2;
inline constexpr DWORD WEBDLG_MODE_STANDARD = 3;

// Record flag: no XML result filter.
inline constexpr DWORD WEBDLG_FLAG_NO_RESULT_FILTER = 0x4;

// The agents the standard mode gives its browser.
inline constexpr WCHAR kWebDialogIeUserAgent[] = u"ORVEK BROWSER";
inline constexpr WCHAR kWebDialogWebView2UserAgent[] = u"ORVEK WebView2";

// What a caller hands the record constructor.
struct TWebDlgParams {
  DWORD size;  // as its writer sets it; not examined
  CWnd* parent;
  LPCWSTR address;
  LPCWSTR title;  // may be null
  RECT rect;      // screen rectangle of a positioned popup
  DWORD style;
  DWORD flags;  // WEBDLG_FLAG_NO_RESULT_FILTER; the whole value goes to the browser window as creation flags
  DWORD mode;
};

class CRkLoginDlg : public CDialog {
 public:
  // Mode 3, or 2 (hidden) when hidden is set. A null or empty title becomes the host program's product name.
  CRkLoginDlg(CWnd* parent, const CString& url, SIZE clientSize, LPCWSTR title, BOOL resizable, BOOL xmlResultFilter,
              BOOL hidden);
  // Mode, style, flags and the popup rectangle from the record; the client size is the rectangle's size.
  explicit CRkLoginDlg(const TWebDlgParams* params);
  ~CRkLoginDlg() override;

  // A non-empty agent becomes the IE browser's agent and the process's URL-moniker agent; any agent becomes the
  // WebView2 engine's.
  void SetUserAgent(const CString& userAgent);
  // The XML document the page delivered, with a reference for the caller; null when none came.
  IXMLDOMDocument* GetResultDocument() const;
  RkWebBrowserController& GetIeController() { return *m_ieController; }
  WebView2Controller& GetWebView2Controller() { return *m_webView2Controller; }
  BOOL IsWebView2Active() const { return m_webView2Active; }
  const CString& GetTitle() const { return m_title; }
  DWORD GetMode() const { return m_mode; }
  SIZE GetClientSize() const { return m_clientSize; }
  DWORD GetStyle() const { return m_style; }

  BOOL OnInitDialog() override;
  // Enter never ends the dialog.
  void OnOK() override {}

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void InitControls();
  virtual void InitIcon();

  std::shared_ptr<RkWebBrowserController> m_ieController;
  std::shared_ptr<WebView2Controller> m_webView2Controller;

 private:
  void Init();
  void InstallResultFilter();
  void PlaceWindow();
  BOOL CreateWebView2();
  void CreateIeBrowser();
  void LayoutControls();
  void OnClose();
  void OnNavigate(BSTR url);
  void OnCloseDelayed(UINT_PTR timer, UINT milliseconds);
  void OnShowSecure(BOOL show);

  CWnd m_secureIndicator;
  CWnd m_statusFrame;
  SIZE m_clientSize{};
  CString m_title;
  BOOL m_hidden = FALSE;
  RECT m_rect{};
  DWORD m_style = 0;
  DWORD m_flags = 0;
  DWORD m_mode = WEBDLG_MODE_STANDARD;
  BOOL m_webView2Active = FALSE;
};
