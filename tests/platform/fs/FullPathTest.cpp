// Full paths by the rules of GetFullPathNameW, checked against a table and against python3's ntpath, and the
// process's current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FullPath.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

// Runs with the current directory at C:\cur\dir and puts the previous one back afterwards.
class FullPathTest : public testing::Test {
 protected:
  FullPathTest() {
    WCHAR buffer[4096];
    previous_ = std::u16string(buffer, GetCurrentDirectoryW(4096, buffer));
    std::filesystem::create_directories(root_.DriveC() + "/cur/dir");
    EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\cur\\dir"));
  }
  ~FullPathTest() override { SetCurrentDirectoryW(previous_.c_str()); }

  static std::u16string Full(const std::u16string& path) {
    WCHAR buffer[1024];
    return std::u16string(buffer, GetFullPathNameW(path.c_str(), 1024, buffer, nullptr));
  }

  testsupport::TempRoot root_;
  std::u16string previous_;
};

struct FullCase {
  const char16_t* path;
  const char16_t* full;
};

class FullPathCases : public FullPathTest, public testing::WithParamInterface<FullCase> {};

TEST_P(FullPathCases, FollowTheWindowsRules) { EXPECT_EQ(Full(GetParam().path), GetParam().full); }

INSTANTIATE_TEST_SUITE_P(
    Texts, FullPathCases,
    testing::Values(FullCase{u"a", u"C:\\cur\\dir\\a"}, FullCase{u".", u"C:\\cur\\dir"}, FullCase{u"..", u"C:\\cur"},
                    FullCase{u"..\\..\\..\\..\\x", u"C:\\x"}, FullCase{u"\\x", u"C:\\x"},
                    FullCase{u"/x/y", u"C:\\x\\y"}, FullCase{u"C:x", u"C:\\cur\\dir\\x"},
                    FullCase{u"c:x", u"C:\\cur\\dir\\x"}, FullCase{u"D:x", u"D:\\x"}, FullCase{u"D:", u"D:\\"},
                    FullCase{u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"}, FullCase{u"C:/a//b", u"C:\\a\\b"},
                    FullCase{u"C:\\a\\", u"C:\\a\\"}, FullCase{u"C:\\a\\..\\", u"C:\\"},
                    FullCase{u"C:\\a\\b. . ", u"C:\\a\\b"}, FullCase{u"C:\\a\\b. \\", u"C:\\a\\b. \\"},
                    FullCase{u"C:\\a.\\b", u"C:\\a\\b"}, FullCase{u"C:\\...\\b", u"C:\\...\\b"},
                    FullCase{u"c:\\X", u"c:\\X"}, FullCase{u"\\\\srv\\share\\a\\..\\..\\b", u"\\\\srv\\share\\b"},
                    FullCase{u"//srv/share/a", u"\\\\srv\\share\\a"},
                    FullCase{u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"}));

TEST_F(FullPathTest, BufferSizesAndFilePart) {
  const std::u16string full = u"C:\\cur\\dir\\name.txt";
  WCHAR buffer[64];
  buffer[0] = u'#';
  EXPECT_EQ(GetFullPathNameW(u"name.txt", static_cast<DWORD>(full.size()), buffer, nullptr), full.size() + 1);
  EXPECT_EQ(buffer[0], u'#') << "a short buffer is left alone";
  EXPECT_EQ(GetFullPathNameW(u"name.txt", 0, nullptr, nullptr), full.size() + 1);
  LPWSTR filePart = nullptr;
  EXPECT_EQ(GetFullPathNameW(u"name.txt", static_cast<DWORD>(full.size() + 1), buffer, &filePart), full.size());
  EXPECT_EQ(std::u16string(buffer), full);
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"name.txt");
  EXPECT_EQ(GetFullPathNameW(u"sub\\", 64, buffer, &filePart), 15u);
  EXPECT_EQ(filePart, nullptr) << "a path that ends in a separator has no file part";
  SetLastError(0);
  EXPECT_EQ(GetFullPathNameW(u"", 64, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

// Absolute paths without trailing separators, dots or blanks, where ntpath.normpath and Windows agree.
TEST_F(FullPathTest, AgreesWithPythonNtpath) {
  const std::vector<std::u16string> paths = {u"C:\\a\\b\\c",
                                             u"C:\\a\\..\\..\\b",
                                             u"C:\\a\\.\\b",
                                             u"C:/a/b\\c",
                                             u"Z:\\x\\y\\..\\z",
                                             u"C:\\a\\\\\\b",
                                             u"c:\\A\\b\\..\\C",
                                             u"\\\\host\\share\\x",
                                             u"C:\\..",
                                             u"C:\\a\\b\\..\\..\\..",
                                             u"Z:\\p q\\r\\s\\..",
                                             u"\\\\host\\share\\x\\..",
                                             u"C:\\x\\.\\.\\y\\.",
                                             u"Z:\\\u00E4\\\u00DF"};
  std::string script = "import ntpath,sys\nfor line in sys.stdin.read().splitlines(): print(ntpath.normpath(line))\n";
  std::string input;
  for (const std::u16string& path : paths) input += Utf16ToUtf8(path) + "\n";
  const std::string inputFile = root_.Path() + "/paths.txt";
  std::ofstream(inputFile) << input;
  const std::string command = "python3 -c '" + script + "' < " + inputFile + " 2>/dev/null";
  FILE* python = popen(command.c_str(), "r");
  ASSERT_NE(python, nullptr);
  std::string output;
  char chunk[512];
  while (size_t n = fread(chunk, 1, sizeof chunk, python)) output.append(chunk, n);
  if (pclose(python) != 0) GTEST_SKIP() << "python3 is not available";
  std::vector<std::string> lines;
  for (size_t start = 0; start < output.size();) {
    const size_t end = output.find('\n', start);
    lines.push_back(output.substr(start, end - start));
    start = end == std::string::npos ? output.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(Full(paths[i])), lines[i]) << Utf16ToUtf8(paths[i]);
  }
}

TEST_F(FullPathTest, CurrentDirectoryIsKeptWithoutTrailingSeparator) {
  WCHAR buffer[256];
  EXPECT_EQ(std::u16string(buffer, GetCurrentDirectoryW(256, buffer)), u"C:\\cur\\dir");
  ASSERT_TRUE(SetCurrentDirectoryW(u"..\\"));
  EXPECT_EQ(std::u16string(buffer, GetCurrentDirectoryW(256, buffer)), u"C:\\cur");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  EXPECT_EQ(std::u16string(buffer, GetCurrentDirectoryW(256, buffer)), u"C:\\");
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:/CUR/Dir/"));
  EXPECT_EQ(std::u16string(buffer, GetCurrentDirectoryW(256, buffer)), u"c:\\CUR\\Dir") << "kept as given";
  EXPECT_EQ(GetCurrentDirectoryW(5, buffer), 11u) << "the room needed";
  EXPECT_EQ(GetCurrentDirectoryW(10, buffer), 11u);
  EXPECT_EQ(GetCurrentDirectoryW(11, buffer), 10u);
}

struct CurrentRefusal {
  const char16_t* path;
  DWORD error;
};

class CurrentDirectoryRefusals : public FullPathTest, public testing::WithParamInterface<CurrentRefusal> {};

TEST_P(CurrentDirectoryRefusals, KeepThePreviousDirectory) {
  std::ofstream(root_.DriveC() + "/cur/file.txt") << "x";
  SetLastError(0);
  EXPECT_FALSE(SetCurrentDirectoryW(GetParam().path));
  EXPECT_EQ(GetLastError(), GetParam().error);
  WCHAR buffer[256];
  EXPECT_EQ(std::u16string(buffer, GetCurrentDirectoryW(256, buffer)), u"C:\\cur\\dir");
}

INSTANTIATE_TEST_SUITE_P(Paths, CurrentDirectoryRefusals,
                         testing::Values(CurrentRefusal{u"C:\\missing", ERROR_FILE_NOT_FOUND},
                                         CurrentRefusal{u"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
                                         CurrentRefusal{u"C:\\cur\\file.txt", ERROR_DIRECTORY},
                                         CurrentRefusal{u"\\\\server\\share", ERROR_BAD_NETPATH},
                                         CurrentRefusal{u"Q:\\", ERROR_PATH_NOT_FOUND}));

TEST(CurrentDirectoryStart, IsTheWorkingDirectoryOnDriveZ) {
  char* working = getcwd(nullptr, 0);
  const std::u16string expected = platform::MapToWindows(working);
  free(working);
  WCHAR buffer[4096];
  const std::u16string current(buffer, GetCurrentDirectoryW(4096, buffer));
  EXPECT_EQ(current, expected) << "every test that moves it puts it back";
}

}  // namespace
