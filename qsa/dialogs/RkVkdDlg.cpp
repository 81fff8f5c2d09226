// The print-order dialog's stand-in body.
#include "qsa/dialogs/RkVkdDlg.h"

#include "qsa/dialogs/RkQsaDlgStandInStep.h"

CRkVkdDlg::CRkVkdDlg(UINT templateId, CRkQsaDlgOwner* owner, CWnd* parent)
    : CRkQsaDlgBase(owner, templateId, parent) {}

// Both outputs are overwritten without a search, so nothing the caller had in them remains, and a
// kind of 0 goes with the empty name.
void CRkVkdDlg::SelectPrintClient(CString& name, DWORD& kind) {
  name.Empty();
  kind = 0;
}

void CRkVkdDlg::ShowStatusLine(bool) {}

void CRkVkdDlg::Step() { RunStandInStep(*this); }

void CRkVkdDlg::OnOK() {}

void CRkVkdDlg::OnCancel() { EndDialog(IDCANCEL); }
