// The album page dialog's stand-in body.
#include "qsa/dialogs/RkQsaDlg.h"

#include <utility>

#include "qsa/dialogs/RkQsaDlgStandInStep.h"

CRkQsaDlg::CRkQsaDlg(CRkQsa* owner, CWnd* parent, CRkQsaDlgOwnerCalls calls)
    : CRkQsaDlgBase(owner, IDD_QSA_ALBUMPAGES, parent), m_Calls(std::move(calls)) {}

void CRkQsaDlg::ShowStatusLine(bool) {}

void CRkQsaDlg::Step() { RunStandInStep(*this, m_Calls); }

void CRkQsaDlg::OnOK() {}

void CRkQsaDlg::OnCancel() { EndDialog(IDCANCEL); }
