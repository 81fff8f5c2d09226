#include "qsa/dialogs/RkLoginDlg.h"

#include "platform/com/Bstr.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CWinApp.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kIeSection[] = u"ie";
constexpr DWORD kResizableStyle = 0x80CC0000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME
constexpr DWORD kFixedStyle = 0x80C80000;      // the same without WS_THICKFRAME
// The gap below the browser frame for the status line, at 100 percent scale.
constexpr int kBottomGap = 65;

int ReadIeSetting(LPCWSTR key, int defaultValue) {
  return ReadSettingInt(kIeSection, key, defaultValue, FALSE, 0);
}

void PlaceControl(CWnd* control, int left, int top, int right, int bottom) {
  if (control != nullptr && control->GetSafeHwnd() != nullptr) {
    control->SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

CRkLoginDlg::CRkLoginDlg(CWnd* parent, const CString& url, SIZE clientSize, LPCWSTR title, BOOL resizable, BOOL,
                         BOOL hidden)
    : CDialog(IDD_WEBDLG, parent), m_clientSize(clientSize), m_title(title == nullptr ? u"" : title), m_hidden(hidden) {
  Init();
  if (m_title.IsEmpty()) m_title = GetProductName(GetHostExecutablePath());
  m_style = resizable ? kResizableStyle : kFixedStyle;
  if (hidden) m_mode = WEBDLG_MODE_HIDDEN;
  m_ieController->SetUrl(url);
  m_ieController->SetMode(m_mode);
}

void CRkLoginDlg::Init() {
  m_mode = WEBDLG_MODE_STANDARD;
  m_style = 0;
  m_flags = 0;
  m_ieController = std::shared_ptr<RkWebBrowserController>(
      new RkWebBrowserController, [](RkWebBrowserController* controller) { controller->Release(); });
}

CRkLoginDlg::~CRkLoginDlg() {
  // The browser window holds a reference to its controller until the window is gone, so the window goes first.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  m_ieController.reset();
}

void CRkLoginDlg::SetUserAgent(const CString& userAgent) {
  if (!userAgent.IsEmpty()) m_ieController->GetBrowserWindow().SetUserAgent(userAgent);
}

void CRkLoginDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_WEBDLG_SECURE, m_secureIndicator);
  DDX_Control(exchange, IDC_WEBDLG_STATUS, m_statusFrame);
}

BOOL CRkLoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(m_hidden ? m_style & ~WS_VISIBLE : m_style));
  InitIcon();
  if (!m_title.IsEmpty()) SetWindowText(m_title.GetString());
  PlaceWindow();
  m_webView2Active = CreateWebView2();
  if (!m_webView2Active) CreateIeBrowser();
  InitControls();
  return TRUE;
}

void CRkLoginDlg::InitIcon() {}

void CRkLoginDlg::InitControls() {
  m_statusFrame.ShowWindow(SW_SHOW);
  m_secureIndicator.ShowWindow(SW_SHOW);
  for (int id : {IDC_WEBDLG_MENU, IDCLOSE}) {
    if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
}

void CRkLoginDlg::PlaceWindow() {
  SetWindowPos(nullptr, 0, 0, m_clientSize.cx, m_clientSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CWnd* parent = m_pParentWnd;
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return;
  RECT around{};
  parent->GetWindowRect(&around);
  const int x = (around.left + around.right) / 2 - m_clientSize.cx / 2;
  const int y = (around.top + around.bottom) / 2 - m_clientSize.cy / 2;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CRkLoginDlg::CreateWebView2() {
  if (ReadIeSetting(u"enable_webview2", m_mode == WEBDLG_MODE_HIDDEN ? 0 : 1) == 0) return FALSE;
  if (m_mode == WEBDLG_MODE_STANDARD) SetUserAgent(kWebDialogWebView2UserAgent);
  // As on a machine without the WebView2 wrapper library: the page is shown in IE.
  LogPrintf(g_pBasicLog, 3, u"CRkLoginDlg::CreateWebView2: WebView2 is not available, the page is shown in IE\n");
  return FALSE;
}

void CRkLoginDlg::CreateIeBrowser() {
  if (m_mode == WEBDLG_MODE_STANDARD) SetUserAgent(kWebDialogIeUserAgent);
  CWnd* frame = GetDlgItem(IDC_WEBDLG_FRAME);
  if (frame == nullptr) return;
  if (!m_ieController->Create(frame->GetSafeHwnd(), m_title, m_flags)) EndDialog(-1);
}

void CRkLoginDlg::LayoutControls() {
  RECT window{};
  GetWindowRect(&window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  CWnd* frame = GetDlgItem(IDC_WEBDLG_FRAME);
  if (frame == nullptr) return;
  const int bottom = height - kBottomGap;
  PlaceControl(frame, 2, 2, width - 20, bottom);
  if (HWND browser = m_ieController->GetBrowserHwnd(); browser != nullptr && ::IsWindow(browser)) {
    ::SetWindowPos(browser, nullptr, 2, 2, width - 22, bottom - 2, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceControl(GetDlgItem(IDC_WEBDLG_STATUS), 2, bottom + 2, width - 8, bottom + 30);
  PlaceControl(GetDlgItem(IDC_WEBDLG_SECURE), 8, bottom + 6, 23, bottom + 26);
  PlaceControl(GetDlgItem(IDC_WEBDLG_MENU), 8, bottom + 1, 32, bottom + 25);
  if (CWnd* close = GetDlgItem(IDCLOSE)) {
    RECT rect{};
    close->GetWindowRect(&rect);
    const int closeWidth = rect.right - rect.left;
    PlaceControl(close, width - 20 - closeWidth, bottom + 4, width - 20, bottom + 4 + rect.bottom - rect.top);
  }
}

LRESULT CRkLoginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      LayoutControls();
      return result;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCLOSE) {
        OnClose();
        return 0;
      }
      break;
    case WM_WEBDLG_NAVIGATE:
      OnNavigate(reinterpret_cast<BSTR>(wParam));
      return 0;
    case WM_WEBDLG_CLOSE_DELAYED:
      OnCloseDelayed(static_cast<UINT_PTR>(wParam), static_cast<UINT>(lParam));
      return 0;
    case WM_WEBDLG_SHOW_SECURE:
      OnShowSecure(wParam != 0);
      return 0;
    case WM_WEBDLG_END:
      EndDialog(static_cast<int>(wParam));
      return 0;
    case WM_TIMER:
      KillTimer(static_cast<UINT_PTR>(wParam));
      EndDialog(static_cast<int>(wParam));
      return 0;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CRkLoginDlg::OnNavigate(BSTR url) {
  try {
    m_ieController->Navigate(CString(url == nullptr ? u"" : url));
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
  SysFreeString(url);
}

void CRkLoginDlg::OnCloseDelayed(UINT_PTR timer, UINT milliseconds) {
  ShowWindow(SW_HIDE);
  SetTimer(timer, milliseconds);
}

void CRkLoginDlg::OnShowSecure(BOOL show) {
  if (m_secureIndicator.GetSafeHwnd() != nullptr) m_secureIndicator.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CRkLoginDlg::OnClose() {
  if (GetAsyncKeyState(VK_RETURN) != 0) return;
  UpdateData(TRUE);
  EndDialog(IDCLOSE);
}
