// The album page dialog: construction, the browser control in the template's frame, layout, and closing.
#include "qsa/dialogs/RkQsaDlg.h"

#include "platform/browser/AtlHost.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMapping.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// SWP_NOZORDER makes SetWindowPos ignore its insert-after argument, which is why null is passed
// there; SWP_NOCOPYBITS discards the old client pixels, so a moved control is drawn anew.
constexpr UINT kMoveAndSize = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;
constexpr UINT kMoveOnly = kMoveAndSize | SWP_NOSIZE;
constexpr UINT kSizeOnly = kMoveAndSize | SWP_NOMOVE;
constexpr UINT IDS_CLOSE_QUESTION = 21;
constexpr UINT IDS_CLOSE_BUSY_QUESTION = 22;
constexpr UINT IDS_STATUS_INITIALISING = 5;
constexpr UINT IDS_DEFAULT_TITLE = 23;

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

}  // namespace

CRkQsaDlg::CRkQsaDlg(CRkQsaPageDlgOwner* owner, CWnd* parent)
    : CRkQsaDlgBase(owner, IDD_QSA_ALBUMPAGES, parent), m_pPageOwner(owner) {}

// The body runs before the members are destroyed, so the download closes while the fields shared
// with the status callback still exist. An error that DocumentComplete stored and no step took is
// deleted here.
CRkQsaDlg::~CRkQsaDlg() {
  CloseDownload();
  if (m_PageError != nullptr) m_PageError->Delete();
}

CString CRkQsaDlg::LoadText(UINT stringId) const {
  CString text;
  text.LoadString(stringId);
  return text;
}

CString CRkQsaDlg::TitleOrDefault() const { return m_Title.IsEmpty() ? LoadText(IDS_DEFAULT_TITLE) : m_Title; }

// The loaded string serves as the format, so it may hold no placeholder beyond the one the title
// fills. The owner gets the full text, while the status line may shorten it.
void CRkQsaDlg::SetTitledStatus(UINT stringId) {
  CString text;
  text.Format(LoadText(stringId).GetString(), TitleOrDefault().GetString());
  SetStatusText(text);
  if (m_pPageOwner != nullptr) m_pPageOwner->CB_SetAddInfo(text);
}

void CRkQsaDlg::DoDataExchange(CDataExchange* exchange) {
  CRkQsaDlgBase::DoDataExchange(exchange);
  if (::GetDlgItem(m_hWnd, IDC_QSADLG_LOCK) != nullptr) DDX_Control(exchange, IDC_QSADLG_LOCK, m_Lock);
  // Only the pass that fills the dialog reports the initialising text to the owner.
  if (exchange->m_bSaveAndValidate || m_pPageOwner == nullptr) return;
  CString text;
  text.Format(LoadText(IDS_STATUS_INITIALISING).GetString(), TitleOrDefault().GetString());
  if (text.IsEmpty()) {
    m_pPageOwner->CB_SetAddInfoRes(IDS_STATUS_INITIALISING);
  } else {
    m_pPageOwner->CB_SetAddInfo(text);
  }
}

// Puts an ActiveX host window where the template's frame stands, creates the browser in it and
// connects m_Events. A failure is only logged and can leave m_Msie null, so its users have to test
// it.
void CRkQsaDlg::CreateBrowser() {
  HWND frame = ::GetDlgItem(m_hWnd, IDC_QSADLG_BROWSER);
  if (frame == nullptr || !AtlAxWinInit()) return;
  RECT rect{};
  ::GetWindowRect(frame, &rect);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rect), 2);
  ::DestroyWindow(frame);
  // For a child window the menu argument carries the control id, so the host takes over the id of
  // the destroyed frame.
  const auto id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_QSADLG_BROWSER));
  m_BrowserHost = ::CreateWindowExW(0, kAtlAxWinClass, u"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, Width(rect),
                                    Height(rect), m_hWnd, id, nullptr, nullptr);
  CComPtr<IUnknown> control;
  // The tests run in this order so that control is dereferenced only after its creation succeeded.
  if (m_BrowserHost == nullptr ||
      FAILED(AtlAxCreateControlEx(kWebBrowserProgId, m_BrowserHost, nullptr, nullptr, &control,
                                  DIID_DWebBrowserEvents2, static_cast<DWebBrowserEvents2*>(&m_Events))) ||
      FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_Msie)))) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsaDlg: the browser control could not be made");
  }
}

BOOL CRkQsaDlg::OnInitDialog() {
  CreateBrowser();
  CRkQsaDlgBase::OnInitDialog();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsaDlg::Reading window sizes");
  HANDLE bitmap = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_QSADLG_LOCK), IMAGE_BITMAP, 0, 0,
                             LR_LOADMAP3DCOLORS);
  if (m_Lock.GetSafeHwnd() != nullptr) {
    m_Lock.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // The base records only the controls it binds itself, so the lock's rectangle is taken here,
    // in client coordinates like theirs.
    m_Lock.GetWindowRect(&m_LockRect);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&m_LockRect), 2);
  }
  if (m_BrowserHost != nullptr) {
    ::GetWindowRect(m_BrowserHost, &m_BrowserRect);
    // The screen rectangle serves for width and height alone; the client copy can be compared with
    // m_IconRect, which is in client coordinates too.
    m_BrowserClientRect = m_BrowserRect;
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&m_BrowserClientRect), 2);
  }
  // The base's OnInitDialog may already have called ShowStatusLine, which then stored the flag but
  // left the layout alone because m_BrowserRect was still empty. The shrinking for a hidden status
  // line is made up for here.
  if (!m_StatusLineShown) ResizeBrowser(SIZE{Width(m_BrowserRect), Height(m_BrowserRect)});
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Try to show start.htm");
  NavigateToResource(u"start.htm");
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Try to set custom UI handler");
  // The handler is set on the browser's document, not on the browser, so the start page is
  // requested first.
  SetUIHandler(m_pPageOwner != nullptr ? m_pPageOwner->GetDocHostUIHandler() : nullptr);
  m_HttpAttempts = ReadSettingInt(u"qsa", u"httpretrycnt", 2);
  SetState(QSADLG_ST_HTTPGET);
  return FALSE;
}

void CRkQsaDlg::SetUIHandler(IDocHostUIHandler* handler) {
  CComPtr<IDispatch> document;
  CComPtr<ICustomDoc> custom;
  if (m_Msie) m_Msie->get_Document(&document);
  if (document) document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom));
  if (!custom) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Internet Explorer don't provide ICustomDoc");
    return;
  }
  const HRESULT hr = custom->SetUIHandler(handler);
  LogPrintf(g_pBasicLog, FAILED(hr) ? LOG_ERR : LOG_DEBUG,
            handler != nullptr ? u"ICustomDoc->SetUIHandler() -> hres=0x%08lx"
                               : u"ICustomDoc->SetUIHandler(NULL) -> hres=0x%08lx",
            hr);
}

void CRkQsaDlg::OnOK() {}

// Takes the same path as WM_CLOSE; the inherited OnCancel, which would end the dialog at once, is
// not called.
void CRkQsaDlg::OnCancel() { OnClose(); }

LRESULT CRkQsaDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    OnClose();
    return 0;
  }
  // Both OnDestroy methods run: this one releases the browser, then the base's WindowProc calls
  // its own, which stops the timer.
  if (message == WM_DESTROY) OnDestroy();
  return CRkQsaDlgBase::WindowProc(message, wParam, lParam);
}

// Never ends the dialog itself: it only asks the owner to abort, after a question unless an error
// page is showing. Without an owner, with an abort already requested or in the closing state it
// does nothing.
void CRkQsaDlg::OnClose() {
  const DWORD state = GetState();
  bool queued = false;
  {
    // The lock covers just this look at the queue and is released before the message box, which
    // handles messages while it is open.
    CSingleLock hold(&m_CommandLock, TRUE);
    queued = !m_Commands.empty();
  }
  if (m_pPageOwner == nullptr || m_pPageOwner->CB_IsAbortRequested() || state == QSADLG_ST_CLOSE) return;
  if (state == QSADLG_ST_ERROR_SHOWN) {
    m_pPageOwner->SetAbortRequested();
    return;
  }
  CString question;
  // Idle with commands still queued counts as busy, so that case gets the question that names the
  // running work.
  if (state == QSADLG_ST_IDLE && !queued) {
    question = LoadText(IDS_CLOSE_QUESTION);
  } else {
    CString name;
    if (m_Title.IsEmpty()) {
      name = LoadText(IDS_DEFAULT_TITLE);
    } else {
      m_pPageOwner->GetUserVisibleName(name, true);
    }
    question.Format(LoadText(IDS_CLOSE_BUSY_QUESTION).GetString(), name.GetString());
  }
  if (AfxMessageBox(question, MB_YESNO) == IDYES) m_pPageOwner->SetAbortRequested();
}

void CRkQsaDlg::OnDestroy() {
  // WM_DESTROY reaches a window before its children are destroyed, so the document can still be
  // asked to let go of the handler. This must precede the release of m_Msie, through which the
  // document is found.
  SetUIHandler(nullptr);
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"m_Msie DestroyWindow()");
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"BEFORE: m_Msie hwnd=0x%08lx", m_BrowserHost);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"BEFORE: m_Msie lpunknown=0x%08lx", m_Msie.p);
  if (m_Msie) m_Msie->Quit();
  if (m_BrowserHost != nullptr && ::IsWindow(m_BrowserHost)) ::DestroyWindow(m_BrowserHost);
  m_BrowserHost = nullptr;
  m_Msie.Release();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"AFTER: m_Msie hwnd=0x%08lx", m_BrowserHost);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"AFTER: m_Msie lpunknown=0x%08lx", m_Msie.p);
}

void CRkQsaDlg::ShowStatusLine(bool shown) {
  if (shown == m_StatusLineShown) return;
  m_StatusLineShown = shown;
  // Before OnInitDialog has measured the browser there is nothing to lay out; the stored flag is
  // enough.
  if (m_BrowserHost == nullptr || Width(m_BrowserRect) == 0) return;
  RECT current{};
  ::GetWindowRect(m_BrowserHost, &current);
  ResizeBrowser(SIZE{Width(current), Height(current)});
}

// Sizes the browser, shifts the controls around it by the same difference and fits and centres the
// window. Offsets are taken from the rectangles recorded at start, not from current positions, so
// repeated calls do not add up.
void CRkQsaDlg::ResizeBrowser(SIZE size) {
  if (m_BrowserHost == nullptr) return;
  const LONG dx = size.cx - Width(m_BrowserRect);
  const LONG dy = size.cy - Height(m_BrowserRect);
  ::SetWindowPos(m_BrowserHost, nullptr, 0, 0, size.cx, size.cy, kSizeOnly);
  if (m_Progress.GetSafeHwnd() != nullptr) {
    m_Progress.SetWindowPos(nullptr, m_ProgressRect.left + dx, m_ProgressRect.top + dy, 0, 0, kMoveOnly);
  }
  if (m_Status.GetSafeHwnd() != nullptr) {
    m_Status.SetWindowPos(nullptr, m_StatusRect.left, m_StatusRect.top + dy, Width(m_StatusRect) + dx,
                          Height(m_StatusRect), kMoveAndSize);
  }
  if (m_Icon.GetSafeHwnd() != nullptr) {
    m_Icon.SetWindowPos(nullptr, m_IconRect.left, m_IconRect.top + dy, Width(m_IconRect) + dx, Height(m_IconRect),
                        kMoveAndSize);
  }
  if (m_Lock.GetSafeHwnd() != nullptr) {
    m_Lock.SetWindowPos(nullptr, m_LockRect.left, m_LockRect.top + dy, 0, 0, kMoveOnly);
  }
  // Keeps the border around the browser: a window 500 high with a browser of 380, resized to 480,
  // becomes 500 - 380 + 480 = 600.
  LONG height = Height(m_WindowRect) - Height(m_BrowserRect) + size.cy;
  // A hidden status line cuts off the strip from the browser's bottom to the icon's: with bottoms
  // at 400 and 440 that is 41 pixels, so 600 becomes 559.
  if (!m_StatusLineShown) height -= m_IconRect.bottom - m_BrowserClientRect.bottom + 1;
  const LONG width = Width(m_WindowRect) - Width(m_BrowserRect) + size.cx;
  RECT parent{};
  HWND parentWindow = ::GetParent(m_hWnd);
  if (parentWindow != nullptr) {
    ::GetWindowRect(parentWindow, &parent);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &parent, 0);
  }
  // A window wider than its parent sticks out evenly: parent left 100 and width 600 with a window
  // of 740 give 100 - 70 = 30.
  const LONG left = parent.left + (Width(parent) - width) / 2;
  const LONG top = parent.top + (Height(parent) - height) / 2;
  SetWindowPos(nullptr, left, top, width, height, kMoveAndSize);
}

// Subtracts from the work area what ResizeBrowser adds around the browser, so both must treat the
// hidden status line alike. Work height 1040 less a border of 120 leaves 920.
bool CRkQsaDlg::GetMaxBrowserSize(SIZE& size) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  LONG frameHeight = Height(m_WindowRect) - Height(m_BrowserRect);
  if (!m_StatusLineShown) frameHeight -= m_IconRect.bottom - m_BrowserClientRect.bottom + 1;
  size.cx = Width(work) - (Width(m_WindowRect) - Width(m_BrowserRect));
  size.cy = Height(work) - frameHeight;
  return size.cx > 0 && size.cy > 0;
}

// Hands out the pointer without AddRef: the sink is a member of the dialog and its reference
// counts are fixed numbers, so no release can destroy it.
HRESULT STDMETHODCALLTYPE CRkQsaDlg::CEventSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *object = static_cast<DWebBrowserEvents2*>(this);
  return S_OK;
}

void STDMETHODCALLTYPE CRkQsaDlg::CEventSink::DocumentComplete(IDispatch* disp, VARIANT* url) {
  try {
    m_owner.OnDocumentComplete(disp, url);
  } catch (CException* error) {
    // The exception must not unwind into the browser that raised the event. Only the latest error
    // is kept, and the one it replaces is deleted first.
    if (m_owner.m_PageError != nullptr) m_owner.m_PageError->Delete();
    m_owner.m_PageError = error;
  }
}
