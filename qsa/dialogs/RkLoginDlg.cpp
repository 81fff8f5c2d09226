/*
 * Sets up the web dialog from either constructor, picks its browser engine once the window exists,
 * and turns the messages of its page controllers into navigation, hiding and ending. Both
 * controllers are made before anything is configured, because the address, mode and result filter
 * are stored in the IE controller even when WebView2 shows the page. OnInitDialog tries WebView2
 * first and falls back to IE in the same frame control; m_webView2Active records the outcome and
 * selects who answers for the result document. Most endings pass through WindowProc, with the
 * number given to EndDialog as the dialog's result.
 */
#include "qsa/dialogs/RkLoginDlg.h"

#include "platform/com/Bstr.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Images.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/SystemFacts.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/transport/ExceptionResult.h"

namespace {

constexpr DWORD kResizableStyle = 0x80CC0000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME
constexpr DWORD kFixedStyle = 0x80C80000;      // the same without WS_THICKFRAME

CString TitleOrProductName(LPCWSTR title) {
  CString text(title == nullptr ? u"" : title);
  if (text.IsEmpty()) text = GetProductName(GetHostExecutablePath());
  return text;
}

}  // namespace

CRkLoginDlg::CRkLoginDlg(CWnd* parent, const CString& url, SIZE clientSize, LPCWSTR title, BOOL resizable,
                         BOOL xmlResultFilter, BOOL hidden)
    : CDialog(IDD_WEBDLG, parent), m_clientSize(clientSize), m_hidden(hidden) {
  // Init comes first: it makes the controllers used below and resets mode and style, so a later
  // call would wipe the values set here.
  Init();
  m_title = TitleOrProductName(title);
  m_style = resizable ? kResizableStyle : kFixedStyle;
  // Without the hidden flag the mode stays at the standard one from Init. A hidden dialog leaves
  // the URL cache as it is.
  if (hidden) {
    m_mode = WEBDLG_MODE_HIDDEN;
  } else {
    RkWebBrowserController::ClearUrlCache();
  }
  if (xmlResultFilter) InstallResultFilter();
  m_ieController->SetUrl(url);
  m_ieController->SetMode(m_mode);
}

CRkLoginDlg::CRkLoginDlg(const TWebDlgParams* params) : CDialog(IDD_WEBDLG, params->parent) {
  Init();
  m_title = TitleOrProductName(params->title);
  m_rect = params->rect;
  // A rectangle of left 100, top 50, right 740, bottom 530 gives a client size of 640 by 480.
  m_clientSize = SIZE{params->rect.right - params->rect.left, params->rect.bottom - params->rect.top};
  m_hidden = params->mode == WEBDLG_MODE_HIDDEN;
  m_style = params->style;
  m_mode = params->mode;
  m_flags = params->flags;
  // Popup and hidden modes never get the filter here, whatever the flags say; the flag can only
  // switch it off for the plain and standard modes.
  const bool filteredMode = m_mode == WEBDLG_MODE_PLAIN || m_mode == WEBDLG_MODE_STANDARD;
  if ((m_flags & WEBDLG_FLAG_NO_RESULT_FILTER) == 0 && filteredMode) InstallResultFilter();
  if (!m_hidden) RkWebBrowserController::ClearUrlCache();
  m_ieController->SetUrl(params->address == nullptr ? u"" : params->address);
  m_ieController->SetMode(m_mode);
}

void CRkLoginDlg::Init() {
  m_mode = WEBDLG_MODE_STANDARD;
  m_style = 0;
  m_flags = 0;
  // The deleter gives back one reference instead of deleting, so the controller lives on while
  // others still hold references to it.
  m_ieController = std::shared_ptr<RkWebBrowserController>(
      new RkWebBrowserController, [](RkWebBrowserController* controller) { controller->Release(); });
  m_webView2Controller = WebView2Controller::MakeShared();
}

void CRkLoginDlg::InstallResultFilter() {
  m_ieController->SetMimeTypes(kRkMimeFilterDefaultTypes, kRkMimeFilterDefaultNameSpaces);
}

CRkLoginDlg::~CRkLoginDlg() {
  // The browser window holds a reference to its controller until the window is gone, so the window goes first.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  m_webView2Controller.reset();
  m_ieController.reset();
}

void CRkLoginDlg::SetUserAgent(const CString& userAgent) {
  m_webView2Controller->SetUserAgent(userAgent);
  if (userAgent.IsEmpty()) return;
  m_ieController->GetBrowserWindow().SetUserAgent(userAgent);
  SetUrlMonUserAgent(userAgent);
}

IXMLDOMDocument* CRkLoginDlg::GetResultDocument() const {
  // Until OnInitDialog has chosen an engine the flag is FALSE and the IE controller is asked.
  return m_webView2Active ? m_webView2Controller->GetResultDocument() : m_ieController->GetResultDocument();
}

void CRkLoginDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_WEBDLG_SECURE, m_secureIndicator);
  DDX_Control(exchange, IDC_WEBDLG_STATUS, m_statusFrame);
}

BOOL CRkLoginDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches the indicator and status members, which
  // InitControls needs.
  CDialog::OnInitDialog();
  // A hidden dialog loses WS_VISIBLE even when the caller's style has it: 0x90C80000 becomes
  // 0x80C80000.
  SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(m_hidden ? m_style & ~WS_VISIBLE : m_style));
  InitIcon();
  if (!m_title.IsEmpty()) SetWindowText(m_title.GetString());
  PlaceWindow();
  m_webView2Active = CreateWebView2();
  if (!m_webView2Active) CreateIeBrowser();
  InitControls();
  return TRUE;
}

// An empty hook for derived classes, called before the title is set and the window is placed.
void CRkLoginDlg::InitIcon() {}

void CRkLoginDlg::InitControls() {
  // LR_SHARED leaves the bitmap's ownership with the system, so the dialog must not delete the
  // handle.
  const HANDLE lock = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_WEBDLG_LOCK), IMAGE_BITMAP, 0, 0,
                                 LR_LOADMAP3DCOLORS | LR_SHARED);
  if (lock != nullptr) m_secureIndicator.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(lock));
  m_statusFrame.ShowWindow(SW_SHOW);
  m_secureIndicator.ShowWindow(SW_SHOW);
  for (int id : {IDC_WEBDLG_MENU, IDCLOSE}) {
    if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
}

BOOL CRkLoginDlg::CreateWebView2() {
  // Only the IE browser's fetches pass the XML result filter: a WebView2 page never yields a result document.
  if (m_ieController->IsMimeFilterWanted()) return FALSE;
  // The setting's default depends on the mode: with no setting stored, a hidden dialog goes to IE
  // and the other modes try WebView2.
  if (ReadSettingInt(u"ie", u"enable_webview2", m_mode == WEBDLG_MODE_HIDDEN ? 0 : 1) == 0) return FALSE;
  // The agent must be set before the engine is created. If creation fails, CreateIeBrowser
  // replaces it with the IE agent.
  if (m_mode == WEBDLG_MODE_STANDARD) SetUserAgent(kWebDialogWebView2UserAgent);
  CWnd* frame = GetDlgItem(IDC_WEBDLG_FRAME);
  if (frame == nullptr) return FALSE;
  // Both engines end the dialog at the same addresses.
  m_webView2Controller->SetCloseUrls(m_ieController->GetCloseUrls());
  const BOOL created = m_webView2Controller->Create(frame->GetSafeHwnd(), m_ieController->GetUrl());
  // The frame is shown even after a failure, since the IE browser is then created in it.
  frame->ShowWindow(SW_SHOW);
  return created;
}

void CRkLoginDlg::CreateIeBrowser() {
  if (m_mode == WEBDLG_MODE_STANDARD) SetUserAgent(kWebDialogIeUserAgent);
  CWnd* frame = GetDlgItem(IDC_WEBDLG_FRAME);
  if (frame == nullptr) return;
  if (!m_ieController->Create(frame->GetSafeHwnd(), m_title, m_flags)) EndDialog(-1);
}

LRESULT CRkLoginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The base class handles the new size first; the controls are then laid out from the
      // window's current rectangle.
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
      // Windows timers repeat, so this one is stopped at its first tick. Its id doubles as the
      // dialog's result: timer WEBDLG_CLOSE_ID ends the dialog with 1188.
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
  // The dialog owns the posted string, and this line is reached after a caught CException too; a
  // null string is allowed.
  SysFreeString(url);
}

void CRkLoginDlg::OnCloseDelayed(UINT_PTR timer, UINT milliseconds) {
  // The window disappears at once, but the dialog keeps running until WM_TIMER ends it.
  ShowWindow(SW_HIDE);
  SetTimer(timer, milliseconds);
}

void CRkLoginDlg::OnShowSecure(BOOL show) {
  if (m_secureIndicator.GetSafeHwnd() != nullptr) m_secureIndicator.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CRkLoginDlg::OnClose() {
  if (m_ieController->IsClosing() && IsOsVersionAtLeast(10)) {
    // The close timer runs already; the hidden browser goes back to the start until it fires.
    BSTR start = SysAllocString(m_ieController->GetUrl().GetString());
    // Ownership of the string passes to OnNavigate only when the post succeeds; otherwise it is
    // freed here.
    if (!PostMessage(WM_WEBDLG_NAVIGATE, reinterpret_cast<WPARAM>(start), 0)) SysFreeString(start);
    m_ieController->ClearClosing();
    return;
  }
  // A close request is dropped when Enter is down or, by the low bit of the key state, was pressed
  // since the last query.
  if (GetAsyncKeyState(VK_RETURN) != 0) return;
  UpdateData(TRUE);
  EndDialog(IDCLOSE);
}
