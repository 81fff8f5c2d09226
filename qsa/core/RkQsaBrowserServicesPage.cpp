// The services start page, which the host's browser window and start action 2 show: the page the installed services
// ini file names for the page number of the run flags, which must be a plain page file of the services folder.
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

// A file that is no directory; with nonEmpty it must also hold a byte.
bool IsFile(const CString& path, bool nonEmpty) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return !nonEmpty || data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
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
    path = ServicesStartPage(ServicesPageUse::kBrowserServices);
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

CString CRkQsa::ServicesStartPage(ServicesPageUse use) {
  const bool startAction = use == ServicesPageUse::kStartAction;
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
  if (!IsFile(iniFile, startAction)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_SERVICES_INI_MISSING);
  const DWORD page = m_Flags >> 24;
  CString defaultName = Entry(pageNames, page);
  if (startAction) {
    // The list comes from the settings: its "%s" takes the suffix as text, never as a format of its own.
    CString languageSuffix;
    CRkServicesUpdate::GetServicesLangExt(languageSuffix, *this);
    defaultName.Replace(u"%s", languageSuffix);
  }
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
  if (!IsFile(pagePath, startAction)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_START_PAGE_MISSING);
  return pagePath;
}
