// File attributes and facts as Windows reports them, the read-only attribute, and links reported as themselves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FsFixture.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

class FileAttributesTest : public FsTest {
 protected:
  FileAttributesTest() {
    MakeFolder("folder");
    Write("file.txt", "12345");
    Write(".profile", "");
    Write("folder/.hidden-folder/x", "");
    std::filesystem::create_symlink(Linux("file.txt"), Linux("file-link"));
    std::filesystem::create_directory_symlink(Linux("folder"), Linux("folder-link"));
    std::filesystem::create_symlink(Linux("gone"), Linux("dangling"));
  }
};

struct AttributeCase {
  const char* below;
  DWORD attributes;
};

class AttributeCases : public FileAttributesTest, public testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeCases, AreReported) {
  EXPECT_EQ(GetFileAttributesW(Windows(GetParam().below).c_str()), GetParam().attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AttributeCases,
    testing::Values(AttributeCase{"folder", FILE_ATTRIBUTE_DIRECTORY},
                    AttributeCase{"FOLDER\\", FILE_ATTRIBUTE_DIRECTORY},
                    AttributeCase{"file.txt", FILE_ATTRIBUTE_ARCHIVE},
                    AttributeCase{".profile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
                    AttributeCase{"folder/.hidden-folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
                    AttributeCase{"file-link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
                    AttributeCase{"folder-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
                    AttributeCase{"dangling", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT}));

TEST_F(FileAttributesTest, DriveRootsAreFolders) {
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"Z:\\") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

struct MissingCase {
  const char16_t* path;
  DWORD error;
};

class MissingCases : public FileAttributesTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingCases, GiveInvalidAttributes) {
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(GetParam().path), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingCases,
                         testing::Values(MissingCase{u"C:\\nothing.txt", ERROR_FILE_NOT_FOUND},
                                         MissingCase{u"C:\\no\\thing.txt", ERROR_PATH_NOT_FOUND},
                                         MissingCase{u"C:\\file.txt\\x", ERROR_PATH_NOT_FOUND},
                                         MissingCase{u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
                                         MissingCase{u"M:\\x", ERROR_PATH_NOT_FOUND},
                                         MissingCase{u"C:\\a|b", ERROR_INVALID_NAME}));

TEST_F(FileAttributesTest, ReadOnlyComesAndGoes) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\file.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY)
      << "hidden comes from the name only";
  struct stat status {};
  ASSERT_EQ(stat(Linux("file.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0222, 0u);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_EQ(stat(Linux("file.txt").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IWUSR, 0u);
}

TEST_F(FileAttributesTest, LinksKeepTheirTargetsAttributes) {
  SetLastError(0);
  EXPECT_FALSE(SetFileAttributesW(u"C:\\file-link", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt"), FILE_ATTRIBUTE_ARCHIVE) << "the target is not changed";
  EXPECT_FALSE(SetFileAttributesW(u"C:\\missing", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileAttributesTest, ExtendedDataHasSizeAndTimes) {
  const timespec times[2] = {{1600000000, 100}, {1700000000, 123456700}};
  ASSERT_EQ(utimensat(AT_FDCWD, Linux("file.txt").c_str(), times, 0), 0);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\file.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  const FILETIME expectedWrite = platform::FileTimeFromUnixTime(times[1]);
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &expectedWrite), 0);
  const FILETIME expectedAccess = platform::FileTimeFromUnixTime({1600000000, 100});
  EXPECT_EQ(CompareFileTime(&data.ftLastAccessTime, &expectedAccess), 0);
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\folder", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 0u) << "folders have no size";
  SetLastError(0);
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\file.txt", GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
