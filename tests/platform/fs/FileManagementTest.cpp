// Creating and removing folders, deleting, moving and copying files, with the Windows errors, the read-only rule
// and links acted on as themselves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/fs/FsFixture.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

class FileManagementTest : public FsTest {
 protected:
  // Names in a folder of drive C:, sorted.
  std::vector<std::string> Listing(const std::string& below) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Linux(below))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

void ExpectFailure(BOOL result, DWORD error) {
  EXPECT_FALSE(result);
  EXPECT_EQ(GetLastError(), error);
}

TEST_F(FileManagementTest, CreateAndRemoveFolders) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\new", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Linux("new")));
  ExpectFailure(CreateDirectoryW(u"C:\\NEW", nullptr), ERROR_ALREADY_EXISTS);
  ExpectFailure(CreateDirectoryW(u"C:\\", nullptr), ERROR_ALREADY_EXISTS);
  ExpectFailure(CreateDirectoryW(u"C:\\missing\\new", nullptr), ERROR_PATH_NOT_FOUND);
  ExpectFailure(CreateDirectoryW(u"\\\\server\\share\\new", nullptr), ERROR_BAD_NETPATH);
  Write("new/file.txt", "x");
  ExpectFailure(RemoveDirectoryW(u"C:\\new"), ERROR_DIR_NOT_EMPTY);
  ExpectFailure(RemoveDirectoryW(u"C:\\new\\file.txt"), ERROR_DIRECTORY);
  ExpectFailure(RemoveDirectoryW(u"C:\\gone"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(RemoveDirectoryW(u"C:\\gone\\deeper"), ERROR_PATH_NOT_FOUND);
  std::filesystem::remove(Linux("new/file.txt"));
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\New\\"));
  EXPECT_FALSE(Exists("new"));
}

TEST_F(FileManagementTest, RemoveDirectoryOfALinkRemovesTheLink) {
  Write("target/kept.txt", "x");
  std::filesystem::create_directory_symlink(Linux("target"), Linux("link"));
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\link"));
  EXPECT_FALSE(Exists("link"));
  EXPECT_TRUE(Exists("target/kept.txt"));
  std::filesystem::create_symlink(Linux("target/kept.txt"), Linux("file-link"));
  ExpectFailure(RemoveDirectoryW(u"C:\\file-link"), ERROR_DIRECTORY);
}

TEST_F(FileManagementTest, DeleteFiles) {
  Write("a.txt", "x");
  ASSERT_TRUE(DeleteFileW(u"C:\\A.TXT"));
  EXPECT_FALSE(Exists("a.txt"));
  ExpectFailure(DeleteFileW(u"C:\\a.txt"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(DeleteFileW(u"C:\\no\\a.txt"), ERROR_PATH_NOT_FOUND);
  MakeFolder("folder");
  ExpectFailure(DeleteFileW(u"C:\\folder"), ERROR_ACCESS_DENIED);
  Write("locked.txt", "x");
  MakeReadOnly("locked.txt");
  ExpectFailure(DeleteFileW(u"C:\\locked.txt"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Exists("locked.txt"));
  std::filesystem::create_symlink(Linux("locked.txt"), Linux("link"));
  ASSERT_TRUE(DeleteFileW(u"C:\\link")) << "the link goes, not its target";
  EXPECT_FALSE(Exists("link"));
  EXPECT_TRUE(Exists("locked.txt"));
  std::filesystem::create_directory_symlink(Linux("folder"), Linux("folder-link"));
  ExpectFailure(DeleteFileW(u"C:\\folder-link"), ERROR_ACCESS_DENIED);
}

TEST_F(FileManagementTest, MoveKeepsAnExistingTargetUnlessAskedToReplace) {
  Write("a.txt", "A");
  Write("b.txt", "B");
  ExpectFailure(MoveFileW(u"C:\\a.txt", u"C:\\b.txt"), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read("a.txt"), "A");
  EXPECT_EQ(Read("b.txt"), "B");
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(Read("b.txt"), "A");
  ASSERT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\c.txt"));
  EXPECT_EQ(Read("c.txt"), "A");
}

TEST_F(FileManagementTest, MoveChangesOnlyTheCase) {
  Write("folder/report.txt", "r");
  ASSERT_TRUE(MoveFileW(u"C:\\folder\\report.txt", u"C:\\FOLDER\\Report.TXT"));
  EXPECT_EQ(Listing("folder"), std::vector<std::string>{"Report.TXT"});
  ASSERT_TRUE(MoveFileW(u"C:\\folder", u"C:\\Folder"));
  EXPECT_EQ(Listing(""), std::vector<std::string>{"Folder"});
}

TEST_F(FileManagementTest, MoveFolders) {
  Write("from/inner/x.txt", "x");
  MakeFolder("to");
  ASSERT_TRUE(MoveFileW(u"C:\\from", u"C:\\to\\moved"));
  EXPECT_EQ(Read("to/moved/inner/x.txt"), "x");
  MakeFolder("other");
  ExpectFailure(MoveFileExW(u"C:\\to\\moved", u"C:\\other", MOVEFILE_REPLACE_EXISTING), ERROR_ACCESS_DENIED);
}

struct MoveRefusal {
  const char16_t* from;
  const char16_t* to;
  DWORD flags;
  DWORD error;
};

class MoveRefusals : public FileManagementTest, public testing::WithParamInterface<MoveRefusal> {};

TEST_P(MoveRefusals, LeaveEverythingInPlace) {
  Write("a.txt", "A");
  Write("locked.txt", "L");
  MakeReadOnly("locked.txt");
  MakeFolder("folder");
  SetLastError(0);
  ExpectFailure(MoveFileExW(GetParam().from, GetParam().to, GetParam().flags), GetParam().error);
  EXPECT_EQ(Read("a.txt"), "A");
  EXPECT_EQ(Read("locked.txt"), "L");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRefusals,
    testing::Values(MoveRefusal{u"C:\\missing.txt", u"C:\\x.txt", 0, ERROR_FILE_NOT_FOUND},
                    MoveRefusal{u"C:\\a.txt", u"C:\\no\\x.txt", 0, ERROR_PATH_NOT_FOUND},
                    MoveRefusal{u"C:\\a.txt", u"C:\\locked.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
                    MoveRefusal{u"C:\\a.txt", u"C:\\folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
                    MoveRefusal{u"C:\\a.txt", u"C:\\x.txt", MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_NOT_SUPPORTED},
                    MoveRefusal{u"C:\\a.txt", u"C:\\x.txt", 0x100, ERROR_INVALID_PARAMETER},
                    MoveRefusal{u"C:\\a.txt", u"\\\\server\\share\\x.txt", 0, ERROR_BAD_NETPATH}));

TEST_F(FileManagementTest, MoveAcrossFileSystemsNeedsCopyAllowed) {
  const std::string other = "/dev/shm";
  struct stat shm {
  }, root{};
  if (stat(other.c_str(), &shm) != 0 || stat(Linux("").c_str(), &root) != 0 || shm.st_dev == root.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  Write("a.txt", "A");
  const std::filesystem::path target = std::filesystem::path(other) / ("orvek-move-" + std::to_string(getpid()));
  std::u16string windowsTarget = u"Z:";
  for (const char c : target.string()) windowsTarget += c == '/' ? u'\\' : static_cast<char16_t>(c);
  ExpectFailure(MoveFileW(u"C:\\a.txt", windowsTarget.c_str()), ERROR_NOT_SAME_DEVICE);
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", windowsTarget.c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_TRUE(std::filesystem::exists(target));
  std::filesystem::remove(target);
}

TEST_F(FileManagementTest, CopyKeepsContentTimeAndReadOnly) {
  Write("src.bin", std::string(200000, 'q') + "end");
  const timespec times[2] = {{1500000000, 0}, {1600000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, Linux("src.bin").c_str(), times, 0), 0);
  MakeReadOnly("src.bin");
  ASSERT_TRUE(CopyFileW(u"C:\\src.bin", u"C:\\copy.bin", TRUE));
  EXPECT_EQ(Read("copy.bin"), Read("src.bin"));
  struct stat status {};
  ASSERT_EQ(stat(Linux("copy.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 500);
  EXPECT_EQ(GetFileAttributesW(u"C:\\copy.bin") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Listing(""), (std::vector<std::string>{"copy.bin", "src.bin"})) << "no temporary file is left";
}

TEST_F(FileManagementTest, CopyOverAnExistingFile) {
  Write("src.txt", "new");
  Write("dst.txt", "old");
  ExpectFailure(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("dst.txt"), "old");
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\DST.TXT", FALSE));
  EXPECT_EQ(Read("dst.txt"), "new");
  EXPECT_EQ(Listing(""), (std::vector<std::string>{"dst.txt", "src.txt"}));
}

TEST_F(FileManagementTest, CopyReplacesALinkNotItsTarget) {
  Write("src.txt", "new");
  Write("target.txt", "untouched");
  std::filesystem::create_symlink(Linux("target.txt"), Linux("link.txt"));
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\link.txt", FALSE));
  EXPECT_EQ(Read("target.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(Linux("link.txt")));
  EXPECT_EQ(Read("link.txt"), "new");
}

struct CopyRefusal {
  const char16_t* from;
  const char16_t* to;
  DWORD error;
};

class CopyRefusals : public FileManagementTest, public testing::WithParamInterface<CopyRefusal> {};

TEST_P(CopyRefusals, LeaveTheTargetAlone) {
  Write("src.txt", "S");
  Write("locked.txt", "L");
  MakeReadOnly("locked.txt");
  MakeFolder("folder");
  SetLastError(0);
  ExpectFailure(CopyFileW(GetParam().from, GetParam().to, FALSE), GetParam().error);
  EXPECT_EQ(Read("locked.txt"), "L");
  EXPECT_EQ(Listing(""), (std::vector<std::string>{"folder", "locked.txt", "src.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRefusals,
                         testing::Values(CopyRefusal{u"C:\\missing.txt", u"C:\\x.txt", ERROR_FILE_NOT_FOUND},
                                         CopyRefusal{u"C:\\no\\x.txt", u"C:\\x.txt", ERROR_PATH_NOT_FOUND},
                                         CopyRefusal{u"C:\\src.txt", u"C:\\locked.txt", ERROR_ACCESS_DENIED},
                                         CopyRefusal{u"C:\\src.txt", u"C:\\folder", ERROR_ACCESS_DENIED},
                                         CopyRefusal{u"C:\\folder", u"C:\\x", ERROR_ACCESS_DENIED},
                                         CopyRefusal{u"C:\\src.txt", u"C:\\no\\x.txt", ERROR_PATH_NOT_FOUND},
                                         CopyRefusal{u"C:\\src.txt", u"C:\\src.txt", ERROR_SHARING_VIOLATION}));

}  // namespace
