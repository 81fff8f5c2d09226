// Folder searches: the DOS meanings of "*", "?" and "." in patterns, "." and ".." outside drive roots, the data of
// each entry, and the errors and closing of find handles.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/FileNameMatch.h"
#include "platform/fs/FindFile.h"
#include "platform/fs/FsFixture.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

struct PatternCase {
  const char16_t* pattern;
  const char16_t* name;
  bool matches;
};

class Patterns : public testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, MatchAsWindowsDoes) {
  EXPECT_EQ(platform::FileNameMatchesPattern(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, Patterns,
    testing::Values(PatternCase{u"*", u"anything.at.all", true}, PatternCase{u"*.*", u"noextension", true},
                    PatternCase{u"*.*", u"a.b.c", true}, PatternCase{u"*.*", u".profile", true},
                    PatternCase{u"*.txt", u"A.TXT", true}, PatternCase{u"*.txt", u"a.txt.bak", false},
                    PatternCase{u"*.txt", u"a.b.txt", true}, PatternCase{u"*.", u"readme", true},
                    PatternCase{u"*.", u"read.me", false}, PatternCase{u"?.txt", u"a.txt", true},
                    PatternCase{u"?.txt", u"ab.txt", false}, PatternCase{u"a??", u"a", true},
                    PatternCase{u"a??", u"abc", true}, PatternCase{u"a??", u"abcd", false},
                    PatternCase{u"???.txt", u"a.txt", true}, PatternCase{u"*.htm?", u"x.htm", true},
                    PatternCase{u"*.htm?", u"x.html", true}, PatternCase{u"*.htm?", u"x.htmls", false},
                    PatternCase{u"data.*", u"data", true}, PatternCase{u"data.*", u"data.tar.gz", true},
                    PatternCase{u"*a*b*", u"xxaxxbxx", true}, PatternCase{u"*a*b*", u"xxbxxaxx", false},
                    PatternCase{u"\u00C4*", u"\u00E4rger", true}, PatternCase{u"abc", u"ABC", true},
                    PatternCase{u"abc", u"abcd", false},
                    PatternCase{u"**********z", u"aaaaaaaaaaaaaaaaaaaaaaaay", false}));

class FindFileTest : public FsTest {
 protected:
  FindFileTest() {
    for (const char* name : {"find/a.txt", "find/B.TXT", "find/readme", "find/data.tar.gz", "find/.hidden",
                             "find/x.htm", "find/x.html", "find/sub/inner.txt"}) {
      Write(name, "12345");
    }
    std::filesystem::create_symlink(Linux("find/a.txt"), Linux("find/link"));
  }

  // Every name a search reports, sorted; empty when the search fails.
  static std::vector<std::string> Names(const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(Utf16ToUtf8(data.cFileName));
    } while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct SearchCase {
  const char16_t* pattern;
  std::vector<std::string> names;
};

class Searches : public FindFileTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(Searches, ReportTheMatchingEntries) { EXPECT_EQ(Names(GetParam().pattern), GetParam().names); }

using NameList = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Folder, Searches,
    testing::Values(SearchCase{u"C:\\find\\*", NameList{".", "..", ".hidden", "B.TXT", "a.txt", "data.tar.gz", "link",
                                                        "readme", "sub", "x.htm", "x.html"}},
                    SearchCase{u"C:\\find\\*.*", NameList{".", "..", ".hidden", "B.TXT", "a.txt", "data.tar.gz", "link",
                                                          "readme", "sub", "x.htm", "x.html"}},
                    SearchCase{u"C:\\FIND\\*.txt", NameList{"B.TXT", "a.txt"}},
                    SearchCase{u"c:/find/*.TXT", NameList{"B.TXT", "a.txt"}},
                    SearchCase{u"C:\\find\\*.", NameList{".", "..", "link", "readme", "sub"}},
                    SearchCase{u"C:\\find\\??????", NameList{"link", "readme", "sub"}},
                    SearchCase{u"C:\\find\\?.txt", NameList{"B.TXT", "a.txt"}},
                    SearchCase{u"C:\\find\\data.*", NameList{"data.tar.gz"}},
                    SearchCase{u"C:\\find\\*.htm", NameList{"x.htm"}},
                    SearchCase{u"C:\\find\\*.htm?", NameList{"x.htm", "x.html"}},
                    SearchCase{u"C:\\find\\*hid*", NameList{".hidden"}}, SearchCase{u"C:\\find\\SUB", NameList{"sub"}},
                    SearchCase{u"C:\\find\\sub\\*", NameList{".", "..", "inner.txt"}},
                    SearchCase{u"C:\\find", NameList{"find"}}, SearchCase{u"C:\\*", NameList{"find"}}));

TEST_F(FindFileTest, RelativePatternsUseTheCurrentDirectory) {
  WCHAR buffer[4096];
  const std::u16string previous(buffer, GetCurrentDirectoryW(4096, buffer));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\find"));
  EXPECT_EQ(Names(u"*.txt"), (std::vector<std::string>{"B.TXT", "a.txt"}));
  EXPECT_EQ(Names(u"sub\\*.txt"), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(Names(u"C:*.gz"), std::vector<std::string>{"data.tar.gz"});
  SetCurrentDirectoryW(previous.c_str());
}

TEST_F(FindFileTest, EntriesCarryTheirData) {
  WIN32_FIND_DATAW data{};
  std::map<std::string, WIN32_FIND_DATAW> found;
  const HANDLE search = FindFirstFileW(u"C:\\find\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    found[Utf16ToUtf8(data.cFileName)] = data;
  } while (FindNextFileW(search, &data));
  FindClose(search);
  EXPECT_EQ(found["a.txt"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(found["a.txt"].nFileSizeLow, 5u);
  EXPECT_EQ(found["a.txt"].cAlternateFileName[0], u'\0');
  EXPECT_EQ(found["sub"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(found["."].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(found[".."].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(found[".hidden"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(found["link"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(found["link"].dwReserved0, IO_REPARSE_TAG_SYMLINK);
  EXPECT_EQ(found["link"].nFileSizeLow, 0u);
  WIN32_FILE_ATTRIBUTE_DATA direct{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\find\\a.txt", GetFileExInfoStandard, &direct));
  EXPECT_EQ(CompareFileTime(&found["a.txt"].ftLastWriteTime, &direct.ftLastWriteTime), 0);
}

struct FindRefusal {
  const char16_t* pattern;
  DWORD error;
};

class FindRefusals : public FindFileTest, public testing::WithParamInterface<FindRefusal> {};

TEST_P(FindRefusals, GiveTheWindowsError) {
  WIN32_FIND_DATAW data{};
  SetLastError(0);
  EXPECT_EQ(FindFirstFileW(GetParam().pattern, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindRefusals,
                         testing::Values(FindRefusal{u"C:\\find\\*.tar", ERROR_FILE_NOT_FOUND},
                                         FindRefusal{u"C:\\find\\", ERROR_FILE_NOT_FOUND},
                                         FindRefusal{u"C:\\missing\\*", ERROR_PATH_NOT_FOUND},
                                         FindRefusal{u"C:\\find\\a.txt\\*", ERROR_PATH_NOT_FOUND},
                                         FindRefusal{u"\\\\server\\share\\*", ERROR_BAD_NETPATH},
                                         FindRefusal{u"", ERROR_FILE_NOT_FOUND}));

TEST_F(FindFileTest, FindHandlesCloseOnlyWithFindClose) {
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(u"C:\\find\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(search));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(FindNextFileW(search, &data)) << "still open";
  EXPECT_TRUE(FindClose(search));
  SetLastError(0);
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindFileTest, DriveZRootHasNoDotEntries) {
  const std::vector<std::string> names = Names(u"Z:\\*");
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "usr"), 1);
}

}  // namespace
