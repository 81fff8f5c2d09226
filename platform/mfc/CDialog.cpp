#include "platform/mfc/CDialog.h"

#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CWinThread.h"
#include "platform/system/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"

namespace {

// The notification code of a command from an accelerator.
constexpr UINT kAcceleratorCode = 1;

HWND HandleOf(const CWnd* window) { return window ? window->m_hWnd : nullptr; }

}  // namespace

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
  CWnd* dialog = exchange->m_pDlgWnd;
  if (exchange->m_bSaveAndValidate) {
    dialog->GetDlgItemText(id, value);
  } else {
    dialog->SetDlgItemText(id, value);
  }
}

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// The unsigned 32-bit number the text holds, or false.
bool ParseUnsigned(const CString& text, UINT& value) {
  const std::u16string_view all(text.GetString(), static_cast<size_t>(text.GetLength()));
  size_t at = 0;
  while (at < all.size() && IsBlank(all[at])) ++at;
  const size_t first = at;
  ULONGLONG number = 0;
  for (; at < all.size() && all[at] >= u'0' && all[at] <= u'9'; ++at) {
    number = number * 10 + static_cast<ULONGLONG>(all[at] - u'0');
    if (number > 0xFFFFFFFFull) return false;
  }
  if (at == first) return false;
  while (at < all.size() && IsBlank(all[at])) ++at;
  if (at != all.size()) return false;
  value = static_cast<UINT>(number);
  return true;
}

}  // namespace

HWND CDataExchange::PrepareEditCtrl(int id) {
  m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  return m_hWndLastControl;
}

void CDataExchange::Fail() { AfxThrowUserException(); }

void DDX_Text(CDataExchange* exchange, int id, UINT& value) {
  CWnd* dialog = exchange->m_pDlgWnd;
  if (!exchange->m_bSaveAndValidate) {
    CString text;
    text.Format(u"%u", value);
    dialog->SetDlgItemText(id, text);
    return;
  }
  exchange->PrepareEditCtrl(id);
  CString text;
  dialog->GetDlgItemText(id, text);
  if (!ParseUnsigned(text, value)) {
    AfxMessageBox(kUnsignedNumberPrompt, MB_ICONEXCLAMATION);
    exchange->Fail();
  }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
  HWND dialog = exchange->m_pDlgWnd->m_hWnd;
  if (exchange->m_bSaveAndValidate) {
    value = static_cast<int>(::IsDlgButtonChecked(dialog, id));
    return;
  }
  const bool known = value == BST_UNCHECKED || value == BST_CHECKED || value == BST_INDETERMINATE;
  ::CheckDlgButton(dialog, id, known ? static_cast<UINT>(value) : BST_UNCHECKED);
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  control.SubclassWindow(::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id));
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_pParentWnd(parent) {
  if (IS_INTRESOURCE(templateName)) {
    m_lpszTemplateName = templateName;
  } else {
    m_templateName = templateName;
    m_lpszTemplateName = m_templateName.GetString();
  }
}

CDialog::~CDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEW(templateId), parent); }

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  if (IS_INTRESOURCE(templateName)) {
    m_lpszTemplateName = templateName;
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
  } else {
    m_templateName = templateName;
    m_lpszTemplateName = m_templateName.GetString();
  }
  m_pParentWnd = parent;
  return CreateNamed(HandleOf(ParentOrMainWindow()));
}

BOOL CDialog::CreateNamed(HWND parent) {
  if (m_hWnd != nullptr) return FALSE;
  HookCreation();
  HWND dialog = ::CreateDialogParamW(AfxGetResourceHandle(), m_lpszTemplateName, parent, nullptr, 0);
  UnhookCreation();
  return dialog != nullptr;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  m_pParentWnd = parent;
  HookCreation();
  HWND dialog =
      ::CreateDialogIndirectParamW(AfxGetResourceHandle(), dialogTemplate, HandleOf(ParentOrMainWindow()), nullptr, 0);
  UnhookCreation();
  return dialog != nullptr;
}

CWnd* CDialog::ParentOrMainWindow() const {
  if (m_pParentWnd != nullptr) return m_pParentWnd;
  CWnd* main = AfxGetMainWnd();
  return main != this ? main : nullptr;
}

HWND CDialog::ModalOwner() const {
  HWND parent = HandleOf(ParentOrMainWindow());
  return parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal() {
  m_nModalResult = -1;
  if (m_lpszTemplateName == nullptr ||
      FindResourceW(AfxGetResourceHandle(), m_lpszTemplateName, RT_DIALOG) == nullptr) {
    return -1;
  }
  HWND owner = ModalOwner();
  const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disableOwner) ::EnableWindow(owner, FALSE);
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateNamed(owner)) {
    if (m_nFlags & WF_CONTINUEMODAL) {
      RunModalLoop(MLF_SHOWONIDLE | ((GetStyle() & DS_NOIDLEMSG) ? MLF_NOIDLEMSG : 0));
    }
    if (m_hWnd != nullptr) {
      SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    m_nModalResult = -1;
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  if (disableOwner) ::EnableWindow(owner, TRUE);
  if (owner != nullptr && m_hWnd != nullptr && ::GetForegroundWindow() == m_hWnd) ::SetForegroundWindow(owner);
  if (m_hWnd != nullptr) DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(result);
  ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (m_hWnd == nullptr) return FALSE;
  CDataExchange exchange(this, saveAndValidate);
  try {
    DoDataExchange(&exchange);
  } catch (CUserException* rejected) {
    rejected->Delete();
    return FALSE;
  }
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*exchange*/) {}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

BOOL CDialog::PreTranslateMessage(MSG* message) {
  if (m_hWnd == nullptr || (message->hwnd != m_hWnd && !::IsChild(m_hWnd, message->hwnd))) return FALSE;
  return ::IsDialogMessageW(m_hWnd, message);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  if (code != BN_CLICKED && code != kAcceleratorCode) return CWnd::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return CWnd::OnCommand(wParam, lParam);
  }
}
