// HTTPS host verification and the proxy log-in: the server is shown through the registered server visit (the
// hidden web dialog), so that the browser's own handling of it (security prompts, proxy log-in) takes place in
// this process. Which servers are shown, and which address of them, is decided here.
#include "platform/mfc/AfxInet.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/ServerVisit.h"

namespace {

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

}  // namespace

void CRkHttpFile::VerifyHttpsHost(const CString& url) {
  if (!IsVerifyHttpsOn()) return;
  const TVisitTarget target = CutAfterHost(url);
  if (target.service != AFX_INET_SERVICE_HTTPS || IsVerifiedHttpsHost(target.server)) return;
  // The server counts as verified whatever the visit gave, also when none could be shown.
  if (IRkServerVisit* visit = GetServerVisit()) visit->VisitHidden(target.startUrl);
  AddVerifiedHttpsHost(target.server);
}

int CRkHttpFile::LoginProxyInBrowser(const CString& url) {
  IRkServerVisit* visit = GetServerVisit();
  // Without a visit the page was not reached.
  return visit != nullptr ? visit->VisitForProxyLogin(CutAfterHost(url).startUrl) : kNoVisitDialog;
}
