// The component's web dialog: one service page in the IE browser of its page controller, ending by itself when
// the page has been handled (a close address, the first completed page in the hidden mode, a closing browser).
// It runs modally (DoModal) or is created modeless and run in the class library's modal loop.
#pragma once

#include <memory>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CString.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/dialogs/RkWebBrowserController.h"

// Dialog template and controls.
inline constexpr UINT IDD_WEBDLG = 12220;
inline constexpr int IDC_WEBDLG_FRAME = 12221;
inline constexpr int IDC_WEBDLG_STATUS = 12222;
inline constexpr int IDC_WEBDLG_SECURE = 12223;
inline constexpr int IDC_WEBDLG_MENU = 12299;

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

// The agents the standard mode gives its browser.
inline constexpr WCHAR kWebDialogIeUserAgent[] = u"ORVEK BROWSER";
inline constexpr WCHAR kWebDialogWebView2UserAgent[] = u"ORVEK WebView2";

class CRkLoginDlg : public CDialog {
 public:
  // Mode 3, or 2 (hidden) when hidden is set. A null or empty title becomes the host program's product name. The
  // XML result filter comes with the MIME filter, which this build does not install yet.
  CRkLoginDlg(CWnd* parent, const CString& url, SIZE clientSize, LPCWSTR title, BOOL resizable, BOOL xmlResultFilter,
              BOOL hidden);
  ~CRkLoginDlg() override;

  // A non-empty agent becomes the IE browser's agent and the process's URL-moniker agent.
  void SetUserAgent(const CString& userAgent);
  RkWebBrowserController& GetIeController() { return *m_ieController; }
  const CString& GetTitle() const { return m_title; }
  DWORD GetMode() const { return m_mode; }

  BOOL OnInitDialog() override;
  // Enter never ends the dialog.
  void OnOK() override {}

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void InitControls();
  virtual void InitIcon();

 private:
  void Init();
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
  DWORD m_style = 0;
  DWORD m_flags = 0;
  DWORD m_mode = WEBDLG_MODE_STANDARD;
  std::shared_ptr<RkWebBrowserController> m_ieController;
  BOOL m_webView2Active = FALSE;
};
