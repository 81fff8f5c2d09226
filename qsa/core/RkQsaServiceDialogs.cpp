// The central object as owner of the service dialogs: what they ask of it, how it runs them as its active dialog
// and throws on what they kept, and the partner dialog that stays pending between runs.
#include "platform/ui/Window.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQuimbrel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// Makes a dialog the owner's active dialog while it runs; none again when the run ends in any way.
class CActiveDialogScope {
 public:
  CActiveDialogScope(CRkQsaDlgBase*& slot, CRkQsaDlgBase& dialog) : m_Slot(slot) { m_Slot = &dialog; }
  CActiveDialogScope(const CActiveDialogScope&) = delete;
  CActiveDialogScope& operator=(const CActiveDialogScope&) = delete;
  ~CActiveDialogScope() { m_Slot = nullptr; }

 private:
  CRkQsaDlgBase*& m_Slot;
};

}  // namespace

DWORD CRkQsa::GetRunServicesVariant() { return GetServicesVariant(this); }

CWnd* CRkQsa::GetDialogParent() {
  const HWND parent = CB_GetParentWindow();
  return parent != nullptr && IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr;
}

void CRkQsa::RunServiceDialog(CRkQsaDlgBase& dialog) {
  CActiveDialogScope active(m_pActiveDlg, dialog);
  if (dialog.DoModal() == -1) LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa: the service dialog could not be made");
}

void CRkQsa::ThrowKeptException(CRkQsaDlgBase& dialog, bool markResult) {
  CException* kept = dialog.TakeCaughtException();
  if (kept == nullptr) return;
  if (markResult) m_Flags |= QSA_RUNFLAG_RESULT_ERROR;
  throw kept;
}

CRkQuimbrel& CRkQsa::GetPendingQuimbrel() {
  if (m_pPendingQuimbrel != nullptr && !IsWindow(m_pPendingQuimbrel->GetSafeHwnd())) {
    delete m_pPendingQuimbrel;
    m_pPendingQuimbrel = nullptr;
  }
  if (m_pPendingQuimbrel == nullptr) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Creating CRkQuimbrel instance");
    m_pPendingQuimbrel = new CRkQuimbrel(this, GetDialogParent());
  }
  return *m_pPendingQuimbrel;
}

void CRkQsa::RunPendingQuimbrel(bool setting) {
  CActiveDialogScope active(m_pActiveDlg, *m_pPendingQuimbrel);
  if (setting) {
    m_pPendingQuimbrel->ExecuteSettingDownload();
  } else {
    m_pPendingQuimbrel->ExecuteDownload();
  }
}

void CRkQsa::EndQuimbrelRun() {
  CException* kept = m_pPendingQuimbrel->TakeCaughtException();
  if (!IsWindow(m_pPendingQuimbrel->GetSafeHwnd())) {
    delete m_pPendingQuimbrel;
    m_pPendingQuimbrel = nullptr;
  }
  if (kept != nullptr) throw kept;
}
