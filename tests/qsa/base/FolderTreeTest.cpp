#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa/base/FolderTree.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

// Drive C: below a temporary root; paths in the tests are Windows paths on it.
class FolderTreeTest : public ::testing::Test {
 protected:
  fs::path Linux(const std::string& relative) const { return fs::path(m_root.DriveC()) / relative; }
  void MakeFile(const std::string& relative) const {
    fs::create_directories(Linux(relative).parent_path());
    std::ofstream(Linux(relative)) << "data";
  }
  void MakeFolder(const std::string& relative) const { fs::create_directories(Linux(relative)); }

  testsupport::TempRoot m_root;
};

TEST_F(FolderTreeTest, DirectoryExistsTable) {
  MakeFolder("Windows");
  MakeFile("x.txt");
  fs::create_directory_symlink(Linux("Windows"), Linux("link"));
  const struct {
    const WCHAR* path;
    BOOL expected;
  } rows[] = {
      {u"C:", TRUE},
      {u"C:\\", TRUE},
      {u"c:\\", TRUE},
      {u"Z:\\", TRUE},
      {u"Q:\\", FALSE},
      {u"Q:", FALSE},
      {u"C:\\Windows", TRUE},
      {u"C:\\Windows\\", TRUE},
      {u"C:\\WINDOWS\\", TRUE},
      {u"C:\\x.txt", FALSE},
      {u"C:\\x.txt\\", FALSE},
      {u"C:\\nothing\\", FALSE},
      {u"ab", FALSE},
      {u"", FALSE},
      {u"C:\\link\\", TRUE},
      {u"C:/", FALSE},
      {u"1:\\", FALSE},
  };
  for (const auto& row : rows) EXPECT_EQ(DirectoryExists(CString(row.path)), row.expected) << Utf16ToUtf8(row.path);
}

TEST_F(FolderTreeTest, CreateDirectoryPathMakesEveryMissingFolder) {
  EXPECT_TRUE(CreateDirectoryPath(u"C:\\a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(Linux("a/b/c")));
  const auto written = fs::last_write_time(Linux("a/b/c"));
  EXPECT_TRUE(CreateDirectoryPath(u"C:\\a\\b\\c\\"));
  EXPECT_EQ(fs::last_write_time(Linux("a/b/c")), written);
  EXPECT_TRUE(CreateDirectoryPath(u"C:\\a\\B\\d\\"));
  EXPECT_TRUE(fs::is_directory(Linux("a/b/d")));
  EXPECT_FALSE(CreateDirectoryPath(nullptr));
  MakeFile("file");
  EXPECT_FALSE(CreateDirectoryPath(u"C:\\file"));
  EXPECT_FALSE(CreateDirectoryPath(u"C:\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(u"Q:\\sub"));
}

TEST_F(FolderTreeTest, CreateDirectoryPathFromManyThreadsAtOnce) {
  constexpr int kThreads = 16;
  std::vector<std::thread> threads;
  std::vector<int> results(kThreads, -1);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&results, i] { results[i] = CreateDirectoryPath(u"C:\\same\\deep\\folder\\tree"); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const int result : results) EXPECT_EQ(result, TRUE);
  EXPECT_TRUE(fs::is_directory(Linux("same/deep/folder/tree")));
}

TEST_F(FolderTreeTest, CreateSubDirectory) {
  EXPECT_EQ(std::u16string(CreateSubDirectory(u"C:\\base", u"News Feed Info\\")), u"C:\\base\\News Feed Info\\");
  EXPECT_TRUE(fs::is_directory(Linux("base/News Feed Info")));
  EXPECT_EQ(std::u16string(CreateSubDirectory(u"C:\\base\\", u"one\\two")), u"C:\\base\\one\\two\\");
  EXPECT_TRUE(fs::is_directory(Linux("base/one/two")));
  EXPECT_TRUE(CreateSubDirectory(nullptr, u"x").IsEmpty());
  EXPECT_TRUE(CreateSubDirectory(u"C:\\base", nullptr).IsEmpty());
  MakeFile("plain");
  EXPECT_TRUE(CreateSubDirectory(u"C:\\plain", u"x").IsEmpty());
  EXPECT_TRUE(CreateSubDirectory(u"Q:\\", u"x").IsEmpty());
}

TEST_F(FolderTreeTest, DeleteTreeRemovesLinksButNotWhatTheyPointTo) {
  MakeFile("outside/keep.txt");
  MakeFile("tree/a.txt");
  MakeFile("tree/sub/b.txt");
  MakeFile("tree/sub/deeper/c.txt");
  fs::create_directory_symlink(Linux("outside"), Linux("tree/sub/folderlink"));
  fs::create_symlink(Linux("outside/keep.txt"), Linux("tree/filelink"));
  fs::create_symlink(Linux("nowhere"), Linux("tree/dangling"));
  EXPECT_TRUE(DeleteDirectoryTree(u"C:\\tree", TRUE));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Linux("tree"))));
  EXPECT_TRUE(fs::is_regular_file(Linux("outside/keep.txt")));
}

TEST_F(FolderTreeTest, DeleteTreeGivenALinkRemovesOnlyTheLink) {
  MakeFile("outside/keep.txt");
  fs::create_directory_symlink(Linux("outside"), Linux("link"));
  EXPECT_TRUE(DeleteDirectoryTree(u"C:\\link", TRUE));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Linux("link"))));
  EXPECT_TRUE(fs::is_regular_file(Linux("outside/keep.txt")));
}

TEST_F(FolderTreeTest, DeleteTreeWithoutRecurseKeepsSubfoldersAndSaysSo) {
  MakeFile("tree/a.txt");
  MakeFile("tree/sub/b.txt");
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DeleteDirectoryTree(u"C:\\tree", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(fs::exists(Linux("tree/a.txt")));
  EXPECT_TRUE(fs::exists(Linux("tree/sub/b.txt")));
  MakeFile("flat/a.txt");
  MakeFile("flat/b.txt");
  EXPECT_TRUE(DeleteDirectoryTree(u"C:\\flat\\", FALSE));
  EXPECT_FALSE(fs::exists(Linux("flat")));
}

TEST_F(FolderTreeTest, DeleteTreeReportsFailure) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DeleteDirectoryTree(u"C:\\missing", TRUE));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  MakeFile("file.txt");
  EXPECT_FALSE(DeleteDirectoryTree(u"C:\\file.txt", TRUE));
  EXPECT_TRUE(fs::exists(Linux("file.txt")));
  EXPECT_FALSE(DeleteDirectoryTree(nullptr, TRUE));
  EXPECT_FALSE(DeleteDirectoryTree(u"", TRUE));
}

TEST_F(FolderTreeTest, DeleteTreeKeepsReadOnlyFilesAndSaysSo) {
  MakeFile("tree/sub/locked.txt");
  MakeFile("tree/sub/free.txt");
  fs::permissions(Linux("tree/sub/locked.txt"), fs::perms::owner_read);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DeleteDirectoryTree(u"C:\\tree", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(fs::exists(Linux("tree/sub/locked.txt")));
  EXPECT_FALSE(fs::exists(Linux("tree/sub/free.txt")));
}

TEST_F(FolderTreeTest, DeleteTreeBelowReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  MakeFile("tree/locked/inside.txt");
  MakeFile("tree/free.txt");
  fs::permissions(Linux("tree/locked"), fs::perms::owner_read | fs::perms::owner_exec);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DeleteDirectoryTree(u"C:\\tree", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(fs::exists(Linux("tree/locked/inside.txt")));
  EXPECT_FALSE(fs::exists(Linux("tree/free.txt")));
  fs::permissions(Linux("tree/locked"), fs::perms::owner_all);
}

}  // namespace
