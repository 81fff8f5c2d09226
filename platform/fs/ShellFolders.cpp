// The shell's special folders as paths below drive C:.
#include "platform/fs/ShellFolders.h"

#include <algorithm>

#include "platform/kernel/Memory.h"
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

enum class Place {
  kNone,     // the number names no folder
  kVirtual,  // a shell namespace folder without a file-system path
  kProfile,  // below C:\users\<name>
  kDrive,    // below C:\ itself
};

struct FolderRule {
  Place place;
  const char16_t* tail;
  const KNOWNFOLDERID* id;
};

// Indexed by folder number, 0 to 61; the paths are the defaults of a 64-bit installation.
constexpr FolderRule kRules[] = {
    {Place::kProfile, u"Desktop", &FOLDERID_Desktop},
    {Place::kVirtual, nullptr, &FOLDERID_InternetFolder},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", &FOLDERID_Programs},
    {Place::kVirtual, nullptr, &FOLDERID_ControlPanelFolder},
    {Place::kVirtual, nullptr, &FOLDERID_PrintersFolder},
    {Place::kProfile, u"Documents", &FOLDERID_Documents},
    {Place::kProfile, u"Favorites", &FOLDERID_Favorites},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", &FOLDERID_Startup},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Recent", &FOLDERID_Recent},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\SendTo", &FOLDERID_SendTo},
    {Place::kVirtual, nullptr, &FOLDERID_RecycleBinFolder},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu", &FOLDERID_StartMenu},
    {Place::kNone, nullptr, nullptr},
    {Place::kProfile, u"Music", &FOLDERID_Music},
    {Place::kProfile, u"Videos", &FOLDERID_Videos},
    {Place::kNone, nullptr, nullptr},
    {Place::kProfile, u"Desktop", &FOLDERID_Desktop},
    {Place::kVirtual, nullptr, &FOLDERID_ComputerFolder},
    {Place::kVirtual, nullptr, &FOLDERID_NetworkFolder},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts", &FOLDERID_NetHood},
    {Place::kDrive, u"windows\\Fonts", &FOLDERID_Fonts},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Templates", &FOLDERID_Templates},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Start Menu", &FOLDERID_CommonStartMenu},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", &FOLDERID_CommonPrograms},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", &FOLDERID_CommonStartup},
    {Place::kDrive, u"users\\Public\\Desktop", &FOLDERID_PublicDesktop},
    {Place::kProfile, u"AppData\\Roaming", &FOLDERID_RoamingAppData},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts", &FOLDERID_PrintHood},
    {Place::kProfile, u"AppData\\Local", &FOLDERID_LocalAppData},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", &FOLDERID_Startup},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", &FOLDERID_CommonStartup},
    {Place::kProfile, u"Favorites", &FOLDERID_Favorites},
    {Place::kProfile, u"AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files", &FOLDERID_InternetCache},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Cookies", &FOLDERID_Cookies},
    {Place::kProfile, u"AppData\\Local\\Microsoft\\Windows\\History", &FOLDERID_History},
    {Place::kDrive, u"ProgramData", &FOLDERID_ProgramData},
    {Place::kDrive, u"windows", &FOLDERID_Windows},
    {Place::kDrive, u"windows\\system32", &FOLDERID_System},
    {Place::kDrive, u"Program Files", &FOLDERID_ProgramFiles},
    {Place::kProfile, u"Pictures", &FOLDERID_Pictures},
    {Place::kProfile, u"", &FOLDERID_Profile},
    {Place::kDrive, u"windows\\syswow64", &FOLDERID_SystemX86},
    {Place::kDrive, u"Program Files (x86)", &FOLDERID_ProgramFilesX86},
    {Place::kDrive, u"Program Files\\Common Files", &FOLDERID_ProgramFilesCommon},
    {Place::kDrive, u"Program Files (x86)\\Common Files", &FOLDERID_ProgramFilesCommonX86},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Templates", &FOLDERID_CommonTemplates},
    {Place::kDrive, u"users\\Public\\Documents", &FOLDERID_PublicDocuments},
    {Place::kDrive, u"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools",
     &FOLDERID_CommonAdminTools},
    {Place::kProfile, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools",
     &FOLDERID_AdminTools},
    {Place::kVirtual, nullptr, &FOLDERID_ConnectionsFolder},
    {Place::kNone, nullptr, nullptr},
    {Place::kNone, nullptr, nullptr},
    {Place::kNone, nullptr, nullptr},
    {Place::kDrive, u"users\\Public\\Music", &FOLDERID_PublicMusic},
    {Place::kDrive, u"users\\Public\\Pictures", &FOLDERID_PublicPictures},
    {Place::kDrive, u"users\\Public\\Videos", &FOLDERID_PublicVideos},
    {Place::kDrive, u"windows\\resources", &FOLDERID_ResourceDir},
    {Place::kDrive, u"windows\\resources\\0409", &FOLDERID_LocalizedResourcesDir},
    {Place::kDrive, u"ProgramData\\OEM Links", &FOLDERID_CommonOEMLinks},
    {Place::kProfile, u"AppData\\Local\\Microsoft\\Windows\\Burn\\Burn", &FOLDERID_CDBurning},
    {Place::kNone, nullptr, nullptr},
    {Place::kVirtual, nullptr, &FOLDERID_NetworkFolder},
};

constexpr int kRuleCount = static_cast<int>(sizeof(kRules) / sizeof(kRules[0]));
static_assert(kRuleCount == 62, "one rule for every folder number from 0 to 61");

std::u16string WindowsPath(const FolderRule& rule) {
  std::u16string path = u"C:\\";
  if (rule.place == Place::kProfile) {
    path += u"users\\" + platform::CurrentUserName();
    if (*rule.tail) {
      path += u'\\';
    }
  }
  return path + rule.tail;
}

bool IsFolder(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes the folder and every missing folder above it, down from the drive's root.
HRESULT MakeFolders(const std::u16string& path) {
  for (size_t end = path.find(u'\\', 3);; end = path.find(u'\\', end + 1)) {
    const std::u16string level = path.substr(0, end);
    if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return HRESULT_FROM_WIN32(GetLastError());
    }
    if (end == std::u16string::npos) {
      break;
    }
  }
  return IsFolder(path) ? S_OK : HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

}  // namespace

namespace shellfolders {

HRESULT FolderPath(int csidl, bool create, std::u16string* path) {
  path->clear();
  if (csidl < 0 || csidl >= kRuleCount || kRules[csidl].place == Place::kNone) {
    return E_INVALIDARG;
  }
  const FolderRule& rule = kRules[csidl];
  if (rule.place == Place::kVirtual) {
    return E_FAIL;
  }
  std::u16string text = WindowsPath(rule);
  if (create) {
    HRESULT made = MakeFolders(text);
    if (FAILED(made)) {
      return made;
    }
  }
  *path = text;
  return S_OK;
}

}  // namespace shellfolders

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) {
    return E_INVALIDARG;
  }
  path[0] = 0;
  std::u16string text;
  HRESULT result = shellfolders::FolderPath(csidl & ~CSIDL_FLAG_MASK, (csidl & CSIDL_FLAG_CREATE) != 0, &text);
  if (FAILED(result)) {
    return result;
  }
  if (text.size() >= MAX_PATH) {
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  std::copy(text.begin(), text.end(), path);
  path[text.size()] = 0;
  return S_OK;
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  return SUCCEEDED(
      SHGetFolderPathW(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path));
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE, PWSTR* path) {
  if (!path) {
    return E_INVALIDARG;
  }
  *path = nullptr;
  const FolderRule* rule =
      std::find_if(std::begin(kRules), std::end(kRules), [&id](const FolderRule& r) { return r.id && *r.id == id; });
  if (rule == std::end(kRules)) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::u16string text;
  HRESULT result = shellfolders::FolderPath(static_cast<int>(rule - kRules), (flags & KF_FLAG_CREATE) != 0, &text);
  if (FAILED(result)) {
    return result;
  }
  auto* copy = static_cast<PWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) {
    return E_OUTOFMEMORY;
  }
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  *path = copy;
  return S_OK;
}
