// The print-order dialog's stand-in body.
#include "qsa/dialogs/RkVkdDlg.h"

#include <utility>

#include "qsa/dialogs/RkQsaDlgStandInStep.h"

CRkVkdDlg::CRkVkdDlg(UINT templateId, CRkQsa* owner, CWnd* parent, CRkQsaDlgOwnerCalls calls)
    : CRkQsaDlgBase(owner, templateId, parent), m_Calls(std::move(calls)) {}

void CRkVkdDlg::SelectPrintClient(CString& name, DWORD& kind, const CRkQsaDlgOwnerCalls&) {
  name.Empty();
  kind = 0;
}

void CRkVkdDlg::ShowStatusLine(bool) {}

void CRkVkdDlg::Step() { RunStandInStep(*this, m_Calls); }

void CRkVkdDlg::OnOK() {}

void CRkVkdDlg::OnCancel() { EndDialog(IDCANCEL); }
