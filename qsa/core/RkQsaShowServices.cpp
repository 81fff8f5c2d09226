// Start action 2: the services start page in the default browser, either the maker's services address or the
// page the installed services ini file names.
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/OleInitScope.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr LPCWSTR kSection = u"rkserv";
// The services information document, the ringtone information document and the maker's portal; the portal,
// followed by the language, is the services address when none is set.
constexpr LPCWSTR kDefaultUpdateUrls =
    u"\x02https://www.orvek.com/services/services.xml\x02https://www.orvek.com/services/ringtones.xml"
    u"\x02https://www.orvek.com/portal";
constexpr int kPortalIndex = 2;

}  // namespace

void CRkQsa::QSA_StartAction_ShowServices() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_ShowServices(this=0x%08lx)", this);
  COleInitScope ole;
  const bool open = (m_Flags & QSA_RUNFLAG_CHECK_ONLY) == 0;
  if (ReadSettingInt(kSection, u"enable", 0) == 0) {
    CString address = ReadSettingString(kSection, u"updateurl", u"");
    if (address.IsEmpty()) {
      address = ReadSettingString(kSection, u"updateurl", kDefaultUpdateUrls, FALSE, kPortalIndex);
      CString language;
      GetAppLanguageText(language, nullptr);
      if (language.GetLength() == 5) language = language.Right(2);
      language.MakeLower();
      address += CString(u"/") + language;
    }
    if (open) OpenUrlInDefaultBrowser(address);
    return;
  }
  const CString pagePath = ServicesStartPage(ServicesPageUse::kStartAction);
  if (open) OpenUrlInDefaultBrowser(pagePath);
}
