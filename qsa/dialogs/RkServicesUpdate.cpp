// The services folder and ini file, and the services update dialog's stand-in body.
#include "qsa/dialogs/RkServicesUpdate.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/fs/FindFile.h"
#include "platform/fs/ShellFolders.h"
#include "qsa/base/DataFolders.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/FolderTree.h"
#include "qsa/base/Registry.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkQsaDlgStandInStep.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr LPCWSTR kSection = u"rkserv";
// Two entries, each led by \x02; Setting picks one by the owner's services variant. The registry
// keys below are picked by the same index, so both lists must keep the same order.
constexpr LPCWSTR kDefaultDirectory = u"\x02Orvek Shared\\Online Services Info\x02Orvek Shared\\Ring Tone Info";
constexpr LPCWSTR kDefaultRegistryRoot = u"HKEY_LOCAL_MACHINE";
constexpr LPCWSTR kDefaultRegistryKey = u"\x02Software\\Orvek\\oservices\x02Software\\Orvek\\ringtoneinfo";
constexpr LPCWSTR kDefaultRegistryValue = u"ProgramPath";
// The first place takes the folder and the second the language suffix: C:\Info and _0407 give
// C:\Info\services_0407.ini, and an empty suffix gives services.ini.
constexpr LPCWSTR kDefaultIniName = u"%s\\services%s.ini";
// The maker's own mandator, which gives no suffix of its own.
constexpr LPCWSTR kMakerMandator = u"orvek";
// The characters of the folder that is created level by level.
constexpr int kFolderChars = 520;
// A prefix of the folder is a level to create only beyond a drive's "C:\".
constexpr int kDriveRootChars = 3;

CString Setting(LPCWSTR key, LPCWSTR defaultText, CRkQsaDlgOwner& owner) {
  return ReadSettingString(kSection, key, defaultText, FALSE, static_cast<int>(owner.GetRunServicesVariant()));
}

// The folder below which a relative services folder lies: common application data, else the maker's common data
// folder, else the Windows folder.
CString BaseFolder() {
  WCHAR folder[MAX_PATH] = {};
  if (SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE) && folder[0] != 0) return folder;
  CString common = GetCommonDataFolder(FALSE);
  if (!common.IsEmpty()) return common;
  // Cleared again so that a failing call for the Windows folder gives an empty text, not what the
  // first call left.
  folder[0] = 0;
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_WINDOWS, FALSE);
  return folder;
}

void CreateFolderLevels(const CString& folder) {
  if (folder.GetLength() >= kFolderChars) return;
  // For C:\A\B the first level created is C:\A at i = 4 and the last is the whole path at i = 6.
  // Results are not checked, since CreateDirectoryW also fails for a level that already exists.
  for (int i = kDriveRootChars + 1; i <= folder.GetLength(); ++i) {
    if (i == folder.GetLength() || folder[i] == u'\\') CreateDirectoryW(folder.Left(i), nullptr);
  }
}

// The name without extension of the first file (not a folder) the pattern matches; empty for none.
CString FindFileTitle(const CString& pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return CString();
  CString title;
  // Folders leave the title empty, so the search goes on to the next match.
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) title = GetFileNameFromPath(found.cFileName, FALSE);
  } while (title.IsEmpty() && FindNextFileW(search, &found));
  FindClose(search);
  return title;
}

}  // namespace

CRkServicesUpdate::CRkServicesUpdate(CRkQsaDlgOwner* owner, CWnd* parent)
    : CRkQsaDlgBase(owner, IDD_QSA_SERVICESUPDATE, parent) {}

void CRkServicesUpdate::GetServicesPath(CString& folder, CRkQsaDlgOwner& owner) {
  const CString directory = Setting(u"directory", kDefaultDirectory, owner);
  folder = directory;
  if (!DirectoryExists(directory)) {
    const HKEY root = RegistryRootFromName(Setting(u"regpath_root", kDefaultRegistryRoot, owner));
    const CString key = Setting(u"regpath_section", kDefaultRegistryKey, owner);
    const CString value = Setting(u"regpath_value", kDefaultRegistryValue, owner);
    CRegistry registry(root);
    folder.Empty();
    if (!registry.ReadString(key, value, folder) || folder.IsEmpty()) {
      folder = BaseFolder();
      AppendMissingBackslash(folder);
      folder += directory;
      registry.WriteString(key, value, folder);
    }
  }
  // The default ini name pattern brings its own backslash, so a closing one is cut off; the length
  // test keeps an empty folder from being indexed.
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == u'\\') folder = folder.Left(folder.GetLength() - 1);
  CreateFolderLevels(folder);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkServicesUpdate::GetServicesPath() -> '%s'", folder.GetString());
}

void CRkServicesUpdate::GetServicesIniName(CString& path, CRkQsaDlgOwner& owner) {
  CString folder;
  GetServicesPath(folder, owner);
  CString suffix;
  GetServicesLangExt(suffix, owner);
  path.Format(Setting(u"ininame", kDefaultIniName, owner).GetString(), folder.GetString(), suffix.GetString());
}

void CRkServicesUpdate::GetServicesLangExt(CString& suffix, CRkQsaDlgOwner& owner) {
  suffix.Empty();
  CString folder;
  GetServicesPath(folder, owner);
  const CString pattern = Setting(u"ininame", kDefaultIniName, owner);
  TDesiredLanguageList languages{};
  owner.GetDesiredLanguage(&languages, nullptr);
  CString mandator;
  owner.GetMandator(&mandator, nullptr);
  const DWORD slots = static_cast<DWORD>(kDesiredLanguageSlots);
  // The count comes from the owner, so it is capped at the number of slots in the array.
  const DWORD count = languages.count < slots ? languages.count : slots;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD language = languages.languageIds[i];
    for (int kind = 0; kind < 2; ++kind) {
      CString candidate;
      if (kind == 0) {
        candidate.Format(u"_%04lx", language);
      } else {
        candidate.Format(u"_??%02lx", language & 0xFF);
      }
      if (!mandator.IsEmpty() && mandator != kMakerMandator) candidate += CString(u"_m_") + mandator;
      CString file;
      file.Format(pattern.GetString(), folder.GetString(), candidate.GetString());
      const CString title = FindFileTitle(file);
      if (!title.IsEmpty() && title.GetLength() >= candidate.GetLength()) {
        suffix = title.Right(candidate.GetLength());
        return;
      }
    }
  }
}

void CRkServicesUpdate::ShowStatusLine(bool) {}

void CRkServicesUpdate::Step() { RunStandInStep(*this); }

void CRkServicesUpdate::OnOK() {}

void CRkServicesUpdate::OnCancel() { EndDialog(IDCANCEL); }
