// The album page dialog's stand-in body.
#include "qsa/dialogs/RkQsaDlg.h"


#include "qsa/dialogs/RkQsaDlgStandInStep.h"

CRkQsaDlg::CRkQsaDlg(CRkQsaDlgOwner* owner, CWnd* parent)
    : CRkQsaDlgBase(owner, IDD_QSA_ALBUMPAGES, parent) {}

void CRkQsaDlg::ShowStatusLine(bool) {}

void CRkQsaDlg::Step() { RunStandInStep(*this); }

void CRkQsaDlg::OnOK() {}

void CRkQsaDlg::OnCancel() { EndDialog(IDCANCEL); }
