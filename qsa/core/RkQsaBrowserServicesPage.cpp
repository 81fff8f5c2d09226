// The services start page the host's browser window shows: the page the installed services ini file names for the
// page number of the run flags, which must be a plain page file of the services folder.
#include "platform/fs/FileAttributes.h"
#include "platform/mfc/CWinApp.h"
#include "platform/profile/PrivateProfile.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkServicesUpdate.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr UINT IDS_START_PAGE_MISSING = 65;
constexpr UINT IDS_SERVICES_INI_MISSING = 66;
constexpr LPCWSTR kSection = u"rkserv";
constexpr LPCWSTR kDefaultPageNames = u"index%s.htm;reminder1%s.htm";
constexpr LPCWSTR kDefaultPageKeys = u"start;reminder1";
constexpr LPCWSTR kDefaultIniSection = u"version";
constexpr DWORD kPageNameChars = 1024;

bool IsFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

CString Entry(const CStringArray& list, DWORD index) {
  return index < static_cast<DWORD>(list.GetSize()) ? list[static_cast<INT_PTR>(index)] : CString();
}

}  // namespace

bool CRkQsa::IsServicesPageName(const CString& name) {
  if (name.IsEmpty() || name.Find(u"..") >= 0) return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const WCHAR c = name[i];
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  }
  CString lower = name;
  lower.MakeLower();
  return lower.Right(4) == u".htm" || lower.Right(5) == u".html";
}

bool CRkQsa::FindServicesStartPage(CString& path) {
  try {
    path = ServicesStartPage();
    return true;
  } catch (CException* error) {
    WCHAR text[512] = {};
    error->GetErrorMessage(text, 512);
    {
      CSingleLock hold(&m_LastErrorLock, TRUE);
      m_LastError = text;
    }
    error->Delete();
    return false;
  }
}

CString CRkQsa::ServicesStartPage() {
  CString folder;
  CRkServicesUpdate::GetServicesPath(folder, *this);
  CString iniFile;
  CRkServicesUpdate::GetServicesIniName(iniFile, *this);
  const int variant = static_cast<int>(GetServicesVariant(this));
  CStringArray pageNames;
  CStringArray pageKeys;
  if (auto* settings = dynamic_cast<RkIniParser*>(AfxGetApp())) {
    settings->GetStringList(pageNames, kSection, u"defhtmlnames", kDefaultPageNames, TRUE, u";", FALSE, variant);
    settings->GetStringList(pageKeys, kSection, u"inikeynames", kDefaultPageKeys, TRUE, u";", FALSE, variant);
  }
  if (!IsFile(iniFile)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_SERVICES_INI_MISSING);
  const DWORD page = m_Flags >> 24;
  const CString section = ReadSettingString(kSection, u"inisecnames", kDefaultIniSection, FALSE, variant);
  WCHAR name[kPageNameChars] = {};
  GetPrivateProfileStringW(section, Entry(pageKeys, page), Entry(pageNames, page), name, kPageNameChars, iniFile);
  const CString pageName(name);
  if (!IsServicesPageName(pageName)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa: the services start page '%s' is no page of the services folder",
              pageName.GetString());
    ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_START_PAGE_MISSING);
  }
  const CString pagePath = folder + u"\\" + pageName;
  if (!IsFile(pagePath)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_START_PAGE_MISSING);
  return pagePath;
}
