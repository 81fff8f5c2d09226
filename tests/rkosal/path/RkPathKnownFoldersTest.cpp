// The path object's special folders: every folder value resolves below drive C: (or to the running program, the
// temporary folder, or nothing for the shell's virtual folders), with drive C: in a fresh temporary root.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/TempFiles.h"
#include "platform/types/WideString.h"
#include "rkosal/RkPath.h"
#include "support/TempRoot.h"

namespace {

using RkOSAL::RkPath;
using RkOSAL::RkString;

std::u16string Text(const RkString& text) { return std::u16string(text.c_str(), text.GetLength()); }
std::u16string Text(const RkPath& path) { return Text(path.ToString()); }

std::u16string Profile() {
  passwd* entry = getpwuid(geteuid());
  return u"C:\\users\\" + Utf8ToUtf16(entry && entry->pw_name[0] ? entry->pw_name : std::getenv("USER"));
}

std::u16string ProgramFile() {
  char target[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", target, sizeof(target) - 1);
  return length > 0 ? platform::MapToWindows(std::string(target, static_cast<size_t>(length))) : std::u16string();
}

class RkPathSpecialFolders : public ::testing::Test {
 protected:
  static RkPath Folder(int value, const WCHAR* subDir = nullptr) {
    return RkPath(static_cast<RkPath::ESpecialFolders>(value), subDir);
  }

  testsupport::TempRoot root_;
};

struct FolderRow {
  RkPath::ESpecialFolders folder;
  const char16_t* belowProfile;  // null: the path below is complete
  const char16_t* complete;
};

const FolderRow kFolders[] = {
    {RkPath::eAppData, u"\\AppData\\Roaming\\", nullptr},
    {RkPath::eLocalAppData, u"\\AppData\\Local\\", nullptr},
    {RkPath::eInternetCache, u"\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files\\", nullptr},
    {RkPath::eMyMusic, u"\\Music\\", nullptr},
    {RkPath::eMyPictures, u"\\Pictures\\", nullptr},
    {RkPath::eMyVideo, u"\\Videos\\", nullptr},
    {RkPath::ePersonal, u"\\Documents\\", nullptr},
    {RkPath::eMyDocuments, u"\\Documents\\", nullptr},
    {RkPath::eDesktop, u"\\Desktop\\", nullptr},
    {RkPath::eFavorites, u"\\Favorites\\", nullptr},
    {RkPath::eProfile, u"\\", nullptr},
    {RkPath::eCommonAppData, nullptr, u"C:\\ProgramData\\"},
    {RkPath::eCommonDocuments, nullptr, u"C:\\users\\Public\\Documents\\"},
    {RkPath::eProgramFiles, nullptr, u"C:\\Program Files\\"},
    {RkPath::eProgramFilesX86, nullptr, u"C:\\Program Files (x86)\\"},
    {RkPath::eWindows, nullptr, u"C:\\windows\\"},
    {RkPath::eSystem, nullptr, u"C:\\windows\\system32\\"},
    {RkPath::eVstPlugins, nullptr, u"C:\\Program Files\\VSTPlugins\\"},
};

TEST_F(RkPathSpecialFolders, FoldersOfAStandardInstallation) {
  for (const FolderRow& row : kFolders) {
    SCOPED_TRACE(static_cast<int>(row.folder));
    const std::u16string expected = row.belowProfile ? Profile() + row.belowProfile : std::u16string(row.complete);
    EXPECT_EQ(Text(RkPath(row.folder, nullptr)), expected);
  }
}

const std::set<int> kVirtual = {RkPath::eDrives, RkPath::eNetwork, RkPath::eComputersNearMe, RkPath::eConnections};

// The temporary folder is left out: the system makes it (and the profile above it) when it is asked for.
TEST_F(RkPathSpecialFolders, EveryValueResolvesBelowDriveCWithoutMakingIt) {
  for (int value = 0; value <= RkPath::eCdBurnArea; ++value) {
    if (value == RkPath::eTemp) {
      continue;
    }
    SCOPED_TRACE(value);
    const std::u16string path = Text(Folder(value));
    if (kVirtual.count(value)) {
      EXPECT_TRUE(path.empty());
    } else if (value == RkPath::eHostProgramFolder || value == RkPath::eHostProgramFile) {
      EXPECT_FALSE(path.empty());
    } else {
      EXPECT_EQ(path.rfind(u"C:\\", 0), 0u) << Utf16ToUtf8(path);
      EXPECT_EQ(path.back(), u'\\');
      platform::LinuxPath mapped = platform::MapToLinux(path);
      ASSERT_TRUE(mapped);
      EXPECT_FALSE(std::filesystem::exists(mapped.path)) << mapped.path;
    }
  }
}

TEST_F(RkPathSpecialFolders, SubDirectoryIsAppendedAsAFolder) {
  EXPECT_EQ(Text(RkPath(RkPath::eProgramFiles, u"Foo")), u"C:\\Program Files\\Foo\\");
  EXPECT_EQ(Text(RkPath(RkPath::eAppData, u"Orvek\\Common")), Profile() + u"\\AppData\\Roaming\\Orvek\\Common\\");
  const std::u16string deep(300, u's');
  EXPECT_EQ(Text(RkPath(RkPath::eCommonAppData, deep.c_str())), u"C:\\ProgramData\\" + deep + u"\\");
  EXPECT_TRUE(RkPath(RkPath::eNetwork, u"Foo").IsEmpty());
}

TEST_F(RkPathSpecialFolders, RunningProgramAndItsFolder) {
  const std::u16string program = ProgramFile();
  ASSERT_FALSE(program.empty());
  const RkPath file(RkPath::eHostProgramFile, nullptr);
  EXPECT_EQ(Text(file), program);
  EXPECT_NE(program.back(), u'\\');
  const RkPath folder(RkPath::eHostProgramFolder, nullptr);
  EXPECT_EQ(Text(folder), program.substr(0, program.rfind(u'\\') + 1));
  EXPECT_EQ(Text(RkPath(RkPath::eHostProgramFolder, u"plugins")), Text(folder) + u"plugins\\");
}

TEST_F(RkPathSpecialFolders, TemporaryFolderEndsWithABackslash) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string path = Text(RkPath(RkPath::eTemp, nullptr));
  EXPECT_EQ(path, std::u16string(temp));
  EXPECT_EQ(path.back(), u'\\');
}

TEST_F(RkPathSpecialFolders, AliasesAndValuesOutOfRange) {
  EXPECT_EQ(Text(RkPath(RkPath::ePersonal, nullptr)), Text(RkPath(RkPath::eMyDocuments, nullptr)));
  const std::u16string desktop = Text(RkPath(RkPath::eDesktop, nullptr));
  EXPECT_EQ(Text(Folder(99)), desktop);
  EXPECT_EQ(Text(Folder(-5)), desktop);
  EXPECT_EQ(Text(Folder(47)), desktop);
  EXPECT_EQ(Text(RkPath(RkPath::eDesktopDirectory, nullptr)), desktop);
}

TEST_F(RkPathSpecialFolders, IsSpecialFolder) {
  RkPath appData((Profile() + u"\\AppData\\Roaming\\").c_str());
  EXPECT_TRUE(appData.IsSpecialFolder());
  EXPECT_TRUE(RkPath::IsSpecialFolder(appData));
  EXPECT_TRUE(appData.IsSpecialFolder(RkPath::eAppData));
  EXPECT_TRUE(RkPath::IsSpecialFolder(appData, RkPath::eAppData));
  EXPECT_FALSE(appData.IsSpecialFolder(RkPath::eLocalAppData));

  RkPath lowerCase(u"c:\\program files\\");
  EXPECT_TRUE(lowerCase.IsSpecialFolder());
  RkPath dotted(u"C:\\windows\\.\\system32\\");
  EXPECT_TRUE(dotted.IsSpecialFolder(RkPath::eSystem));

  RkPath sub((Profile() + u"\\AppData\\Roaming\\Orvek\\").c_str());
  EXPECT_FALSE(sub.IsSpecialFolder());
  RkPath noBackslash((Profile() + u"\\AppData\\Roaming").c_str());
  EXPECT_FALSE(noBackslash.IsSpecialFolder());
  RkPath program(ProgramFile().c_str());
  EXPECT_TRUE(program.IsSpecialFolder());
}

}  // namespace
