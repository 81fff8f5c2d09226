// Start action 2: the services start page in the default browser, either the maker's services address or the
// page the installed services ini file names.
#include "platform/fs/FileAttributes.h"
#include "platform/mfc/CWinApp.h"
#include "platform/profile/PrivateProfile.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/OleInitScope.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkServicesUpdate.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_START_PAGE_MISSING = 65;
constexpr UINT IDS_SERVICES_INI_MISSING = 66;
constexpr LPCWSTR kSection = u"rkserv";
// The services information document, the ringtone information document and the maker's portal; the portal,
// followed by the language, is the services address when none is set.
constexpr LPCWSTR kDefaultUpdateUrls =
    u"\x02https://www.orvek.com/services/services.xml\x02https://www.orvek.com/services/ringtones.xml"
    u"\x02https://www.orvek.com/portal";
constexpr int kPortalIndex = 2;
constexpr LPCWSTR kDefaultPageNames = u"\x02index%s.htm;reminder1%s.htm\x02index%s.htm;reminder1%s.htm";
constexpr LPCWSTR kDefaultPageKeys = u"\x02start;reminder1\x02start;reminder1";
constexpr LPCWSTR kDefaultIniSection = u"version";
constexpr DWORD kPageNameChars = 1024;

bool IsNonEmptyFile(const CString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0);
}

CString Entry(const CStringArray& list, DWORD index) {
  return index < static_cast<DWORD>(list.GetSize()) ? list[static_cast<INT_PTR>(index)] : CString();
}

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
  CString folder;
  CRkServicesUpdate::GetServicesPath(folder, *this);
  CString iniFile;
  CRkServicesUpdate::GetServicesIniName(iniFile, *this);
  const int variant = static_cast<int>(GetRunServicesVariant());
  CStringArray pageNames;
  CStringArray pageKeys;
  if (auto* settings = dynamic_cast<RkIniParser*>(AfxGetApp())) {
    settings->GetStringList(pageNames, kSection, u"defhtmlnames", kDefaultPageNames, TRUE, u";", FALSE, variant);
    settings->GetStringList(pageKeys, kSection, u"inikeynames", kDefaultPageKeys, TRUE, u";", FALSE, variant);
  }
  if (!IsNonEmptyFile(iniFile)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_SERVICES_INI_MISSING);
  const DWORD page = m_Flags >> 24;
  CString languageSuffix;
  CRkServicesUpdate::GetServicesLangExt(languageSuffix, *this);
  // The list comes from the settings: its "%s" takes the suffix as text, never as a format of its own.
  CString defaultName = Entry(pageNames, page);
  defaultName.Replace(u"%s", languageSuffix);
  const CString section = ReadSettingString(kSection, u"inisecnames", kDefaultIniSection, FALSE, variant);
  WCHAR name[kPageNameChars] = {};
  GetPrivateProfileStringW(section, Entry(pageKeys, page), defaultName, name, kPageNameChars, iniFile);
  const CString pageName(name);
  if (!IsServicesPageName(pageName)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa: the services start page '%s' is no page of the services folder",
              pageName.GetString());
    ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_START_PAGE_MISSING);
  }
  const CString pagePath = folder + u"\\" + pageName;
  if (!IsNonEmptyFile(pagePath)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_START_PAGE_MISSING);
  if (open) OpenUrlInDefaultBrowser(pagePath);
}
