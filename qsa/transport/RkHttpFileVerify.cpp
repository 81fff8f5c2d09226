// HTTPS host verification and the proxy log-in: the server is shown in the hidden web dialog, so that the
// browser's own handling of it (security prompts, proxy log-in) takes place in this process.
#include "platform/mfc/AfxInet.h"
#include "platform/mfc/CWinThread.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// The web dialog's client size for a server visit.
constexpr SIZE kVisitDialogSize = {240, 240};
// The proxy log-in's answer when the dialog cannot be made.
constexpr int kNoVisitDialog = -1;

struct TVisitTarget {
  DWORD service = 0;
  CString server;
  // The address cut right after the server name (scheme and host), or the whole address.
  CString startUrl;
};

TVisitTarget CutAfterHost(const CString& url) {
  TVisitTarget target;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(url.GetString(), target.service, target.server, object, port);
  const int at = target.server.IsEmpty() ? -1 : url.Find(target.server.GetString());
  target.startUrl = at < 0 ? url : url.Left(at + target.server.GetLength());
  return target;
}

BOOL IsVerifyHttpsOn() {
  return ReadSettingInt(kInternetSettingsSectionName, u"VerifyHTTPS", 0, TRUE, 0) != 0;
}

CWnd* ThreadMainWindow() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->m_pMainWnd : nullptr;
}

}  // namespace

void CRkHttpFile::VerifyHttpsHost(const CString& url) {
  if (!IsVerifyHttpsOn()) return;
  const TVisitTarget target = CutAfterHost(url);
  if (target.service != AFX_INET_SERVICE_HTTPS || IsVerifiedHttpsHost(target.server)) return;
  {
    CRkLoginDlg dialog(ThreadMainWindow(), target.startUrl, kVisitDialogSize, nullptr, TRUE, FALSE, TRUE);
    if (dialog.Create(IDD_WEBDLG, ThreadMainWindow())) {
      dialog.ShowWindow(SW_HIDE);
      dialog.RunModalLoop(0);
      dialog.DestroyWindow();
    }
  }
  AddVerifiedHttpsHost(target.server);
}

int CRkHttpFile::LoginProxyInBrowser(const CString& url) {
  const TVisitTarget target = CutAfterHost(url);
  CRkLoginDlg dialog(ThreadMainWindow(), target.startUrl, kVisitDialogSize, nullptr, TRUE, FALSE, TRUE);
  // Without the dialog the page was not reached.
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
