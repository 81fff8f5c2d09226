// The special folders below drive C:, with ORVEK_ROOT pointing at a fresh temporary folder for every test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/kernel/Memory.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/fs/ShellPath.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

class ShellFoldersTest : public ::testing::Test {
 protected:
  static std::u16string UserName() {
    passwd* entry = getpwuid(geteuid());
    return Utf8ToUtf16(entry && entry->pw_name[0] ? entry->pw_name : std::getenv("USER"));
  }

  static std::u16string Profile() { return u"C:\\users\\" + UserName(); }

  std::filesystem::path LinuxPathOf(const std::u16string& windowsPath) const {
    std::string below = Utf16ToUtf8(windowsPath.substr(3));
    std::replace(below.begin(), below.end(), '\\', '/');
    return std::filesystem::path(root_.DriveC()) / below;
  }

  static HRESULT Folder(int csidl, std::u16string* path) {
    WCHAR buffer[MAX_PATH];
    HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    *path = buffer;
    return result;
  }

  testsupport::TempRoot root_;
};

struct FolderRow {
  int csidl;
  const char16_t* belowProfile;  // null: below C:\ instead
  const char16_t* belowDrive;
};

const FolderRow kFolders[] = {
    {CSIDL_APPDATA, u"\\AppData\\Roaming", nullptr},
    {CSIDL_LOCAL_APPDATA, u"\\AppData\\Local", nullptr},
    {CSIDL_PERSONAL, u"\\Documents", nullptr},
    {CSIDL_DESKTOP, u"\\Desktop", nullptr},
    {CSIDL_DESKTOPDIRECTORY, u"\\Desktop", nullptr},
    {CSIDL_MYPICTURES, u"\\Pictures", nullptr},
    {CSIDL_MYMUSIC, u"\\Music", nullptr},
    {CSIDL_MYVIDEO, u"\\Videos", nullptr},
    {CSIDL_FAVORITES, u"\\Favorites", nullptr},
    {CSIDL_PROFILE, u"", nullptr},
    {CSIDL_INTERNET_CACHE, u"\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files", nullptr},
    {CSIDL_COOKIES, u"\\AppData\\Roaming\\Microsoft\\Windows\\Cookies", nullptr},
    {CSIDL_COMMON_APPDATA, nullptr, u"C:\\ProgramData"},
    {CSIDL_COMMON_DOCUMENTS, nullptr, u"C:\\users\\Public\\Documents"},
    {CSIDL_COMMON_MUSIC, nullptr, u"C:\\users\\Public\\Music"},
    {CSIDL_PROGRAM_FILES, nullptr, u"C:\\Program Files"},
    {CSIDL_PROGRAM_FILESX86, nullptr, u"C:\\Program Files (x86)"},
    {CSIDL_PROGRAM_FILES_COMMON, nullptr, u"C:\\Program Files\\Common Files"},
    {CSIDL_WINDOWS, nullptr, u"C:\\windows"},
    {CSIDL_SYSTEM, nullptr, u"C:\\windows\\system32"},
    {CSIDL_FONTS, nullptr, u"C:\\windows\\Fonts"},
    {CSIDL_COMMON_STARTMENU, nullptr, u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
};

TEST_F(ShellFoldersTest, FoldersAreWindowsShapedPathsBelowDriveC) {
  for (const FolderRow& row : kFolders) {
    SCOPED_TRACE(row.csidl);
    const std::u16string expected = row.belowProfile ? Profile() + row.belowProfile : std::u16string(row.belowDrive);
    std::u16string path;
    EXPECT_EQ(Folder(row.csidl, &path), S_OK);
    EXPECT_EQ(path, expected);
    WCHAR special[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, special, row.csidl, FALSE));
    EXPECT_EQ(std::u16string(special), expected);
  }
}

// Folder numbers without a folder, and the shell's virtual folders, which have no path.
const std::set<int> kNoFolder = {12, 15, 50, 51, 52, 60};
const std::set<int> kVirtual = {CSIDL_INTERNET, CSIDL_CONTROLS, CSIDL_PRINTERS,    CSIDL_BITBUCKET,
                                CSIDL_DRIVES,   CSIDL_NETWORK,  CSIDL_CONNECTIONS, CSIDL_COMPUTERSNEARME};

TEST_F(ShellFoldersTest, EveryNumberResolvesBelowDriveCOrFailsAsWindowsDoes) {
  for (int csidl = 0; csidl < 64; ++csidl) {
    SCOPED_TRACE(csidl);
    std::u16string path;
    HRESULT result = Folder(csidl, &path);
    if (kNoFolder.count(csidl) || csidl > 61) {
      EXPECT_EQ(result, E_INVALIDARG);
      EXPECT_TRUE(path.empty());
    } else if (kVirtual.count(csidl)) {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_TRUE(path.empty());
    } else {
      ASSERT_EQ(result, S_OK);
      EXPECT_EQ(path.rfind(u"C:\\", 0), 0u);
      EXPECT_NE(path.back(), u'\\');
      EXPECT_EQ(path.find(u"\\\\"), std::u16string::npos);
      EXPECT_FALSE(std::filesystem::exists(LinuxPathOf(path))) << "made without the create flag";
    }
  }
}

TEST_F(ShellFoldersTest, CreateFlagMakesTheFolderWithItsParents) {
  for (int csidl = 0; csidl <= 61; ++csidl) {
    if (kNoFolder.count(csidl) || kVirtual.count(csidl)) {
      continue;
    }
    SCOPED_TRACE(csidl);
    std::u16string path;
    ASSERT_EQ(Folder(csidl | CSIDL_FLAG_CREATE, &path), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(LinuxPathOf(path)));
    EXPECT_TRUE(PathIsDirectoryW(path.c_str()));
  }
}

TEST_F(ShellFoldersTest, SpecialFolderPathCreatesOnlyWhenAsked) {
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYMUSIC, FALSE));
  EXPECT_FALSE(PathFileExistsW(path));
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYMUSIC, TRUE));
  EXPECT_TRUE(PathFileExistsW(path));
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPathOf(path)));
}

TEST_F(ShellFoldersTest, CreationBlockedByAFileFails) {
  std::filesystem::create_directories(LinuxPathOf(Profile()));
  std::ofstream(LinuxPathOf(Profile() + u"\\Music")) << "not a folder";
  std::u16string path;
  HRESULT result = Folder(CSIDL_MYMUSIC | CSIDL_FLAG_CREATE, &path);
  EXPECT_TRUE(FAILED(result));
  EXPECT_TRUE(path.empty());
  WCHAR special[MAX_PATH];
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, special, CSIDL_MYMUSIC, TRUE));
  EXPECT_EQ(special[0], 0);
  EXPECT_TRUE(PathFileExistsW((Profile() + u"\\Music").c_str()));
  EXPECT_FALSE(PathIsDirectoryW((Profile() + u"\\Music").c_str()));
}

TEST_F(ShellFoldersTest, VirtualFoldersFailTheSpecialFolderPath) {
  WCHAR path[MAX_PATH] = u"unchanged";
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_DRIVES, TRUE));
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, nullptr), E_INVALIDARG);
}

struct KnownRow {
  const KNOWNFOLDERID* id;
  int csidl;
};

const KnownRow kKnown[] = {
    {&FOLDERID_RoamingAppData, CSIDL_APPDATA},
    {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA},
    {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA},
    {&FOLDERID_Documents, CSIDL_PERSONAL},
    {&FOLDERID_Music, CSIDL_MYMUSIC},
    {&FOLDERID_InternetCache, CSIDL_INTERNET_CACHE},
    {&FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES},
    {&FOLDERID_Windows, CSIDL_WINDOWS},
    {&FOLDERID_System, CSIDL_SYSTEM},
    {&FOLDERID_PublicDocuments, CSIDL_COMMON_DOCUMENTS},
    {&FOLDERID_Desktop, CSIDL_DESKTOP},
    {&FOLDERID_CDBurning, CSIDL_CDBURN_AREA},
};

TEST_F(ShellFoldersTest, KnownFoldersMatchTheirFolderNumbers) {
  for (const KnownRow& row : kKnown) {
    SCOPED_TRACE(row.csidl);
    PWSTR known = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(*row.id, KF_FLAG_DEFAULT_PATH, nullptr, &known), S_OK);
    std::u16string byNumber;
    ASSERT_EQ(Folder(row.csidl, &byNumber), S_OK);
    EXPECT_EQ(std::u16string(known), byNumber);
    CoTaskMemFree(known);
  }
}

TEST_F(ShellFoldersTest, KnownFolderCreateFlagAndFailures) {
  PWSTR path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPathOf(path)));
  CoTaskMemFree(path);

  const KNOWNFOLDERID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  path = reinterpret_cast<PWSTR>(&path);
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_ComputerFolder, KF_FLAG_DEFAULT_PATH, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ShellFoldersTest, FoldersLieBelowTheRootOfThisProcess) {
  std::u16string path;
  ASSERT_EQ(Folder(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, &path), S_OK);
  platform::LinuxPath mapped = platform::MapToLinux(path);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped.path.rfind(root_.Path(), 0), 0u) << mapped.path;
}

}  // namespace
