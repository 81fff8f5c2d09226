// The path object's special folders: the folder numbers, the paths the shell gives for them, and the tests whether
// a path is one of them.
#include <string>

#include "platform/kernel/Memory.h"
#include "platform/fs/ShellFolders.h"
#include "platform/fs/TempFiles.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "rkosal/RkPath.h"

namespace RkOSAL {

namespace {

// The longest path the system knows; texts the system hands back are read in buffers that grow up to it.
constexpr DWORD kLongPathCap = 32768;

// The shell folder number of each folder value; -1 for the values with rules of their own.
constexpr int kCsidlOfFolder[] = {
    CSIDL_APPDATA,
    CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_TEMPLATES,
    -1,
    CSIDL_COOKIES,
    CSIDL_DESKTOP,
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_DRIVES,
    CSIDL_FAVORITES,
    CSIDL_FONTS,
    CSIDL_INTERNET_CACHE,
    CSIDL_LOCAL_APPDATA,
    CSIDL_MYMUSIC,
    CSIDL_MYPICTURES,
    CSIDL_PERSONAL,
    CSIDL_PROFILE,
    CSIDL_TEMPLATES,
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_SYSTEM,
    CSIDL_WINDOWS,
    CSIDL_NETWORK,
    CSIDL_NETHOOD,
    CSIDL_COMMON_ADMINTOOLS,
    CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_OEM_LINKS,
    CSIDL_COMMON_PICTURES,
    CSIDL_COMMON_VIDEO,
    CSIDL_COMPUTERSNEARME,
    CSIDL_CONNECTIONS,
    CSIDL_PERSONAL,
    CSIDL_MYVIDEO,
    -1,
    CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_RESOURCES,
    CSIDL_RESOURCES_LOCALIZED,
    CSIDL_SYSTEMX86,
    -1,
    -1,
    CSIDL_HISTORY,
    CSIDL_ADMINTOOLS,
    CSIDL_CDBURN_AREA,
};
constexpr int kFolderCount = static_cast<int>(sizeof(kCsidlOfFolder) / sizeof(kCsidlOfFolder[0]));
static_assert(kFolderCount == 47, "one entry for each folder value from 0 to 46");

// The known-folder id of each shell folder number 0 to 61; the null id where the number has none. Not const only
// because the exported lookup hands out a GUID*; nothing writes it.
constexpr GUID kNoFolder = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
GUID g_knownFolderOfCsidl[] = {
    FOLDERID_Desktop,
    FOLDERID_InternetFolder,
    FOLDERID_Programs,
    FOLDERID_ControlPanelFolder,
    FOLDERID_PrintersFolder,
    FOLDERID_Documents,
    FOLDERID_Favorites,
    FOLDERID_Startup,
    FOLDERID_Recent,
    FOLDERID_SendTo,
    FOLDERID_RecycleBinFolder,
    FOLDERID_StartMenu,
    kNoFolder,
    FOLDERID_Music,
    FOLDERID_Videos,
    kNoFolder,
    FOLDERID_Desktop,
    FOLDERID_ComputerFolder,
    FOLDERID_NetworkFolder,
    FOLDERID_NetHood,
    FOLDERID_Fonts,
    FOLDERID_Templates,
    FOLDERID_CommonStartMenu,
    FOLDERID_CommonPrograms,
    FOLDERID_CommonStartup,
    FOLDERID_PublicDesktop,
    FOLDERID_RoamingAppData,
    FOLDERID_PrintHood,
    FOLDERID_LocalAppData,
    FOLDERID_Startup,
    FOLDERID_CommonStartup,
    FOLDERID_Favorites,
    FOLDERID_InternetCache,
    FOLDERID_Cookies,
    FOLDERID_History,
    FOLDERID_ProgramData,
    FOLDERID_Windows,
    FOLDERID_System,
    FOLDERID_ProgramFiles,
    FOLDERID_Pictures,
    FOLDERID_Profile,
    FOLDERID_SystemX86,
    FOLDERID_ProgramFilesX86,
    FOLDERID_ProgramFilesCommon,
    FOLDERID_ProgramFilesCommonX86,
    FOLDERID_CommonTemplates,
    FOLDERID_PublicDocuments,
    FOLDERID_CommonAdminTools,
    FOLDERID_AdminTools,
    FOLDERID_ConnectionsFolder,
    kNoFolder,
    kNoFolder,
    kNoFolder,
    FOLDERID_PublicMusic,
    FOLDERID_PublicPictures,
    FOLDERID_PublicVideos,
    FOLDERID_ResourceDir,
    FOLDERID_LocalizedResourcesDir,
    FOLDERID_CommonOEMLinks,
    FOLDERID_CDBurning,
    kNoFolder,
    FOLDERID_NetworkFolder,
};
static_assert(sizeof(g_knownFolderOfCsidl) / sizeof(GUID) == 62, "one id for each folder number from 0 to 61");

RkString FromText(const std::u16string& text) { return RkString(text.data(), static_cast<int>(text.size())); }

// The system's temporary folder, however long it is; empty when the system names none.
RkString TempFolder() {
  std::u16string buffer(MAX_PATH, u'\0');
  while (true) {
    DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length > kLongPathCap) {
      return RkString();
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return FromText(buffer);
    }
    buffer.resize(length);
  }
}

// The running program's file, however long its path is; empty when the system cannot name it.
RkString ProgramFile() {
  std::u16string buffer(MAX_PATH, u'\0');
  while (buffer.size() <= kLongPathCap) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return RkString();
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return FromText(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  return RkString();
}

}  // namespace

RkPath::RkPath(ESpecialFolders folder, const WCHAR* subDir) : RkPath() {
  RkString text;
  bool found = false;
  if (folder == eTemp) {
    text = TempFolder();
    found = !text.IsEmpty();
  } else if (folder == eVstPlugins) {
    text = RkPath(eProgramFiles, u"VSTPlugins\\").ToString();
    found = true;
  } else if (folder == eHostProgramFolder || folder == eHostProgramFile) {
    RkPath program(ProgramFile());
    found = !program.IsEmpty();
    if (folder == eHostProgramFolder) {
      program.SetFileNameAndExt(RkString());
    }
    text = program.ToString();
  } else {
    const int csidl = folder >= 0 && folder < kFolderCount ? kCsidlOfFolder[folder] : CSIDL_DESKTOP;
    std::u16string shellPath;
    found = SUCCEEDED(shellfolders::FolderPath(csidl, false, &shellPath));
    text = FromText(shellPath);
    const GUID* known = text.IsEmpty() ? GetKnownFolderIDFromCSIDL(csidl) : nullptr;
    PWSTR knownPath = nullptr;
    if (known && SUCCEEDED(SHGetKnownFolderPath(*known, KF_FLAG_DEFAULT_PATH, nullptr, &knownPath))) {
      text = knownPath;
      found = true;
    }
    CoTaskMemFree(knownPath);
  }
  if (folder != eHostProgramFile) {
    VerifyTrailingPathSeparator(text);
  }
  operator=(text);
  if (found && subDir) {
    AppendDir(subDir);
  }
}

bool RkPath::IsSpecialFolder(ESpecialFolders folder) { return IsSpecialFolder(*this, folder); }

bool RkPath::IsSpecialFolder(const RkPath& path, ESpecialFolders folder) { return path == RkPath(folder, nullptr); }

bool RkPath::IsSpecialFolder() { return IsSpecialFolder(*this); }

bool RkPath::IsSpecialFolder(const RkPath& path) {
  for (int folder = 0; folder < kFolderCount; ++folder) {
    if (IsSpecialFolder(path, static_cast<ESpecialFolders>(folder))) {
      return true;
    }
  }
  return false;
}

GUID* RkPath::GetKnownFolderIDFromCSIDL(int csidl) {
  constexpr int kCount = static_cast<int>(sizeof(g_knownFolderOfCsidl) / sizeof(GUID));
  if (csidl < 0 || csidl >= kCount || g_knownFolderOfCsidl[csidl] == kNoFolder) {
    return nullptr;
  }
  return &g_knownFolderOfCsidl[csidl];
}

}  // namespace RkOSAL
