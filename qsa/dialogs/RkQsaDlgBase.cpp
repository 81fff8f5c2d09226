/*
 * Runs the shared machinery of the service dialogs: modal loop checks and timer messages both end
 * in ContinueModal, which lets the subclass take one step unless a step is already running. An
 * exception thrown by a step is parked in a single slot until someone takes it or the dialog is
 * destroyed. OnInitDialog binds the controls, records their rectangles and only then lets the
 * subclass adjust the status line, since layout is computed from those rectangles. Controls absent
 * from a template stay unbound and are skipped throughout.
 */
#include "qsa/dialogs/RkQsaDlgBase.h"

#include "platform/mfc/AfxResource.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Images.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/WindowMapping.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/TextHelpers.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The character width the status line is shortened by when its font does not tell one.
constexpr LONG kDefaultCharWidth = 5;

CString ShownTitle(const CString& title) {
  CString shown(title);
  shown.Replace(u"&&", u"&");
  return shown;
}

// The control's window rectangle in the dialog's client coordinates; left alone when the control has no window.
void RecordControlRect(HWND dialog, const CWnd& control, RECT* rect) {
  if (control.GetSafeHwnd() == nullptr) return;
  control.GetWindowRect(rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(rect), 2);
}

// GetObjectW gives a width of 0 when the font was created without one; the default replaces it, so
// SetStatusText never divides by zero.
LONG CharWidthOf(const CWnd& control) {
  const auto font = reinterpret_cast<HGDIOBJ>(control.SendMessage(WM_GETFONT));
  LOGFONTW description{};
  if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0 || description.lfWidth == 0) {
    return kDefaultCharWidth;
  }
  return description.lfWidth;
}

// Binds the control when the template has it.
void BindIfPresent(CDataExchange* exchange, HWND dialog, int id, CWnd& control) {
  if (::GetDlgItem(dialog, id) != nullptr) DDX_Control(exchange, id, control);
}

}  // namespace

CRkQsaDlgBase::CRkQsaDlgBase(CRkQsaDlgOwner* owner, UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pOwner(owner) {}

CRkQsaDlgBase::~CRkQsaDlgBase() {
  if (m_pCaughtException != nullptr) m_pCaughtException->Delete();
}

void CRkQsaDlgBase::SetTitle(const CString& title) {
  if (title.IsEmpty()) return;
  m_Title = title;
  // Before the window exists the title is only stored, and OnInitDialog shows it later.
  if (m_hWnd != nullptr) SetWindowText(ShownTitle(m_Title));
}

void CRkQsaDlgBase::SetStatusText(const CString& text) {
  if (m_Status.GetSafeHwnd() == nullptr) return;
  CString current;
  m_Status.GetWindowText(current);
  if (current == text) return;
  RECT rect{};
  m_Status.GetWindowRect(&rect);
  // Pixels over character width give the number of characters that fit: 300 pixels at 6 each hold
  // 50.
  const LONG room = (rect.right - rect.left) / CharWidthOf(m_Status);
  const CString shortened = AbbreviateString(text, u"...", static_cast<UINT>(room), ABBREVIATE_MIDDLE);
  m_Status.SetWindowText(shortened.IsEmpty() ? text : shortened);
}

void CRkQsaDlgBase::SetProgress(INT64 position, INT64 maximum) {
  if (m_Progress.GetSafeHwnd() == nullptr) return;
  if (position >= 0) {
    // A maximum of 0 is stored as 1, so the division below is always defined.
    if (maximum >= 0) m_ProgressMax = maximum < 1 ? 1 : maximum;
    // Position 250 of 2000 gives 250 * 1000 / 2000 = 125; a position beyond the maximum is capped
    // at 1000.
    const INT64 perMille = position * kQsaDlgProgressRange / m_ProgressMax;
    m_Progress.SetPos(static_cast<int>(perMille < kQsaDlgProgressRange ? perMille : kQsaDlgProgressRange));
    // With the old maximum kept, the bar's visibility is left as it is too.
    if (maximum < 0) return;
  }
  m_Progress.ShowWindow(position >= 0 ? SW_SHOW : SW_HIDE);
}

CException* CRkQsaDlgBase::TakeCaughtException() {
  CException* caught = m_pCaughtException;
  m_pCaughtException = nullptr;
  return caught;
}

void CRkQsaDlgBase::KeepException(CException* exception) {
  // Storing the exception already held must not delete it, hence the comparison.
  if (m_pCaughtException != nullptr && m_pCaughtException != exception) m_pCaughtException->Delete();
  m_pCaughtException = exception;
}

// A step may open a message box or otherwise handle messages, and a timer message arriving then
// calls this again. The nested call finds the depth above zero and skips the step, so steps never
// run inside one another.
BOOL CRkQsaDlgBase::ContinueModal() {
  const BOOL goOn = CDialog::ContinueModal();
  if (!goOn) return FALSE;
  StepSection section(*this);
  if (section.IsOutermost()) RunStep();
  return goOn;
}

CRkQsaDlgBase::StepSection::StepSection(CRkQsaDlgBase& dialog) : m_dialog(dialog) {
  CSingleLock hold(&m_dialog.m_DlgLock, TRUE);
  // The old depth decides: the first call turns 0 into 1 and is outermost, a nested one turns 1
  // into 2 and is not. The lock is held for the counting only, not during the step.
  m_outermost = m_dialog.m_StepDepth++ == 0;
}

CRkQsaDlgBase::StepSection::~StepSection() {
  CSingleLock hold(&m_dialog.m_DlgLock, TRUE);
  --m_dialog.m_StepDepth;
}

void CRkQsaDlgBase::RunStep() {
  try {
    Step();
  } catch (CException* exception) {
    KeepException(exception);
  }
}

BOOL CRkQsaDlgBase::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base call above has run DoDataExchange, so the controls are bound from here on.
  HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_QSADLG));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  if (m_Progress.GetSafeHwnd() != nullptr) m_Progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, kQsaDlgProgressRange));
  LogPrintf(g_pBasicLog, 7, u"Reading window sizes");
  // Must come before ShowStatusLine, whose layout work starts from the recorded rectangles.
  RecordLayout();
  if (m_Status.GetSafeHwnd() != nullptr) {
    LogPrintf(g_pBasicLog, 7, u"Resizing status line");
    ShowStatusLine(m_pOwner == nullptr || m_pOwner->CB_IsStatusLineShown());
  }
  if (!m_Title.IsEmpty()) SetWindowText(ShownTitle(m_Title));
  // Started last, so timer steps begin with the base's setup done.
  m_TimerId = SetTimer(kQsaDlgStepTimer, kQsaDlgStepInterval);
  return FALSE;
}

void CRkQsaDlgBase::RecordLayout() {
  GetWindowRect(&m_WindowRect);
  m_WindowRectInParent = m_WindowRect;
  CWnd* parent = GetParent();
  if (parent != nullptr) MapWindowPoints(nullptr, *parent, reinterpret_cast<LPPOINT>(&m_WindowRectInParent), 2);
  RecordControlRect(m_hWnd, m_Status, &m_StatusRect);
  RecordControlRect(m_hWnd, m_Progress, &m_ProgressRect);
  RecordControlRect(m_hWnd, m_Icon, &m_IconRect);
}

void CRkQsaDlgBase::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  BindIfPresent(exchange, m_hWnd, IDC_QSADLG_ICON, m_Icon);
  BindIfPresent(exchange, m_hWnd, IDC_QSADLG_STATUS, m_Status);
  BindIfPresent(exchange, m_hWnd, IDC_QSADLG_PROGRESS, m_Progress);
}

LRESULT CRkQsaDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) OnTimer(static_cast<UINT_PTR>(wParam));
  if (message == WM_DESTROY) OnDestroy();
  return CDialog::WindowProc(message, wParam, lParam);
}

// The id is ignored, so a tick of any timer on this window drives a step.
void CRkQsaDlgBase::OnTimer(UINT_PTR) { ContinueModal(); }

void CRkQsaDlgBase::OnDestroy() {
  // A zero id means no timer is running, which makes a second call harmless.
  if (m_TimerId == 0) return;
  KillTimer(m_TimerId);
  m_TimerId = 0;
}
