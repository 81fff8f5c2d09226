#include "qsa/dialogs/ServerVisitDialog.h"

#include "platform/mfc/CWinThread.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/dialogs/RkLoginDlg.h"

namespace {

// The web dialog's client size for a server visit.
constexpr SIZE kVisitDialogSize = {240, 240};

CWnd* ThreadMainWindow() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->m_pMainWnd : nullptr;
}

}  // namespace

BOOL CServerVisitDialog::VisitHidden(const CString& startUrl) {
  CRkLoginDlg dialog(ThreadMainWindow(), startUrl, kVisitDialogSize, nullptr, TRUE, FALSE, TRUE);
  if (!dialog.Create(IDD_WEBDLG, ThreadMainWindow())) return FALSE;
  dialog.ShowWindow(SW_HIDE);
  dialog.RunModalLoop(0);
  dialog.DestroyWindow();
  return TRUE;
}

int CServerVisitDialog::VisitForProxyLogin(const CString& startUrl) {
  CRkLoginDlg dialog(ThreadMainWindow(), startUrl, kVisitDialogSize, nullptr, TRUE, FALSE, TRUE);
  if (!dialog.Create(IDD_WEBDLG, ThreadMainWindow())) return kNoVisitDialog;
  dialog.SetForegroundWindow();
  dialog.BringWindowToTop();
  dialog.ModifyStyleEx(0, WS_EX_TOPMOST);
  dialog.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  dialog.ShowWindow(SW_HIDE);
  dialog.RunModalLoop(0);
  const int status = static_cast<int>(dialog.GetIeController().GetNavigateError());
  dialog.DestroyWindow();
  return status;
}

BOOL CServerVisitDialog::VisitModal(const CString& startUrl, SIZE clientSize, const CString& title,
                                     const CString& userAgent) {
  CRkLoginDlg dialog(nullptr, startUrl, clientSize, title.GetString(), FALSE, FALSE, FALSE);
  dialog.SetUserAgent(userAgent);
  return dialog.DoModal() != -1 ? TRUE : FALSE;
}

void RegisterServerVisitDialog() {
  // Stateless, so one object serves every thread for the whole process.
  static CServerVisitDialog dialog;
  SetServerVisit(&dialog);
}
