// The drive mapping both ways: drives C: and Z:, separators, "\\?\" paths, relative paths, refused UNC paths and
// drives, case-insensitive lookup of existing names, and names outside ASCII.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"
#include "platform/types/ErrorCodes.h"
#include "support/TempRoot.h"

namespace {

class DriveMapTest : public testing::Test {
 protected:
  DriveMapTest() {
    WCHAR buffer[4096];
    previous_ = std::u16string(buffer, GetCurrentDirectoryW(4096, buffer));
  }
  ~DriveMapTest() override { SetCurrentDirectoryW(previous_.c_str()); }

  void MakeFolder(const std::string& below) { std::filesystem::create_directories(root_.DriveC() + "/" + below); }
  void MakeFile(const std::string& below) { std::ofstream(root_.DriveC() + "/" + below) << "x"; }

  testsupport::TempRoot root_;
  std::u16string previous_;
};

struct Mapping {
  const char16_t* windows;
  const char* below;  // below drive C:'s folder when it begins with "~", else a Linux path
};

class WindowsToLinux : public DriveMapTest, public testing::WithParamInterface<Mapping> {};

TEST_P(WindowsToLinux, MapsTheDrives) {
  const platform::LinuxPath mapped = platform::MapToLinux(GetParam().windows);
  ASSERT_TRUE(mapped) << mapped.error;
  const std::string below = GetParam().below;
  EXPECT_EQ(mapped.path, below.starts_with("~") ? root_.DriveC() + below.substr(1) : below);
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowsToLinux,
                         testing::Values(Mapping{u"C:\\a\\b.txt", "~/a/b.txt"}, Mapping{u"c:\\a\\b.txt", "~/a/b.txt"},
                                         Mapping{u"C:/a/b.txt", "~/a/b.txt"}, Mapping{u"C:\\a//b.txt", "~/a/b.txt"},
                                         Mapping{u"C:\\", "~"}, Mapping{u"C:\\a\\", "~/a/"},
                                         Mapping{u"C:\\a\\..\\b\\.\\c", "~/b/c"}, Mapping{u"C:\\a\\b. ", "~/a/b"},
                                         Mapping{u"\\\\?\\C:\\x\\y", "~/x/y"}, Mapping{u"Z:\\usr\\lib", "/usr/lib"},
                                         Mapping{u"z:/usr/lib/", "/usr/lib/"}, Mapping{u"Z:\\", "/"},
                                         Mapping{u"Z:\\..\\..", "/"}));

struct Refusal {
  const char16_t* windows;
  DWORD error;
};

class MapRefusals : public DriveMapTest, public testing::WithParamInterface<Refusal> {};

TEST_P(MapRefusals, GiveTheWindowsError) {
  const platform::LinuxPath mapped = platform::MapToLinux(GetParam().windows);
  EXPECT_FALSE(mapped);
  EXPECT_EQ(mapped.error, GetParam().error);
  EXPECT_TRUE(mapped.path.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MapRefusals,
    testing::Values(Refusal{u"\\\\server\\share\\file.txt", ERROR_BAD_NETPATH},
                    Refusal{u"//server/share/file.txt", ERROR_BAD_NETPATH},
                    Refusal{u"\\\\?\\UNC\\server\\share\\x", ERROR_BAD_NETPATH},
                    Refusal{u"D:\\data", ERROR_PATH_NOT_FOUND}, Refusal{u"q:\\", ERROR_PATH_NOT_FOUND},
                    Refusal{u"\\\\.\\pipe\\x", ERROR_PATH_NOT_FOUND}, Refusal{u"", ERROR_PATH_NOT_FOUND},
                    Refusal{u"C:\\a<b", ERROR_INVALID_NAME}, Refusal{u"C:\\dir\\a:b", ERROR_INVALID_NAME},
                    Refusal{u"C:\\what?\\x", ERROR_INVALID_NAME}, Refusal{u"C:\\tab\there", ERROR_INVALID_NAME}));

TEST_F(DriveMapTest, DriveCIsCreatedOnFirstUse) {
  EXPECT_FALSE(std::filesystem::exists(root_.DriveC()));
  EXPECT_EQ(platform::DriveCFolder(), root_.DriveC());
  EXPECT_TRUE(std::filesystem::is_directory(root_.DriveC()));
}

TEST_F(DriveMapTest, RelativePathsFollowTheCurrentDirectory) {
  MakeFolder("work");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  EXPECT_EQ(platform::MapToLinux(u"x\\y").path, root_.DriveC() + "/work/x/y");
  EXPECT_EQ(platform::MapToLinux(u"..\\y").path, root_.DriveC() + "/y");
  EXPECT_EQ(platform::MapToLinux(u"\\y").path, root_.DriveC() + "/y");
  EXPECT_EQ(platform::MapToLinux(u"C:y").path, root_.DriveC() + "/work/y");
  EXPECT_EQ(platform::MapToLinux(u"Z:etc").path, "/etc") << "another drive's root";
}

TEST_F(DriveMapTest, ExistingNamesMatchWithoutRegardToCase) {
  MakeFolder("Users/Data");
  MakeFile("Users/Data/File.TXT");
  EXPECT_EQ(platform::MapToLinux(u"C:\\users\\DATA\\file.txt").path, root_.DriveC() + "/Users/Data/File.TXT");
  EXPECT_EQ(platform::MapToLinux(u"C:\\USERS\\new\\Sub").path, root_.DriveC() + "/Users/new/Sub")
      << "a missing name and all below it keep the case given";
  EXPECT_EQ(platform::MapToLinux(u"c:\\users\\data\\").path, root_.DriveC() + "/Users/Data/");
}

TEST_F(DriveMapTest, ExactCaseWinsThenTheSmallestName) {
  MakeFolder("ab");
  MakeFolder("AB");
  EXPECT_EQ(platform::MapToLinux(u"C:\\ab").path, root_.DriveC() + "/ab");
  EXPECT_EQ(platform::MapToLinux(u"C:\\AB").path, root_.DriveC() + "/AB");
  EXPECT_EQ(platform::MapToLinux(u"C:\\Ab").path, root_.DriveC() + "/AB");
}

TEST_F(DriveMapTest, NamesOutsideAsciiAreUtf8AndFoldCase) {
  MakeFolder("\xC3\x84rger");  // "Ärger"
  EXPECT_EQ(platform::MapToLinux(u"C:\\\u00E4rger\\stra\u00DFe").path, root_.DriveC() +
                                                                           "/\xC3\x84rger/stra\xC3\x9F"
                                                                           "e");
  EXPECT_EQ(platform::MapToWindows(root_.DriveC() + "/\xC3\x84rger"), u"C:\\\u00C4rger");
}

struct Back {
  const char* linux;  // below drive C:'s folder when it begins with "~", else as it stands
  const char16_t* windows;
};

class LinuxToWindows : public DriveMapTest, public testing::WithParamInterface<Back> {};

TEST_P(LinuxToWindows, MapsBack) {
  const std::string linux = GetParam().linux;
  const std::string path = linux.starts_with("~") ? root_.DriveC() + linux.substr(1) : linux;
  EXPECT_EQ(platform::MapToWindows(path), GetParam().windows);
}

INSTANTIATE_TEST_SUITE_P(Paths, LinuxToWindows,
                         testing::Values(Back{"~/a/b", u"C:\\a\\b"}, Back{"~", u"C:\\"}, Back{"~/", u"C:\\"},
                                         Back{"~/a/../b/./c", u"C:\\b\\c"}, Back{"/usr/lib", u"Z:\\usr\\lib"},
                                         Back{"/", u"Z:\\"}, Back{"//usr//lib/", u"Z:\\usr\\lib"}));

TEST_F(DriveMapTest, ASiblingOfDriveCIsOnDriveZ) {
  const std::string sibling = root_.DriveC() + "x/y";
  std::u16string expected = u"Z:" + std::u16string(sibling.begin(), sibling.end());
  for (WCHAR& c : expected) {
    if (c == u'/') c = u'\\';
  }
  EXPECT_EQ(platform::MapToWindows(sibling), expected);
}

TEST_F(DriveMapTest, RelativeLinuxPathsStartAtTheWorkingDirectory) {
  char* working = getcwd(nullptr, 0);
  const std::u16string base = platform::MapToWindows(working);
  free(working);
  EXPECT_EQ(platform::MapToWindows("sub/file"), base + u"\\sub\\file");
}

}  // namespace
