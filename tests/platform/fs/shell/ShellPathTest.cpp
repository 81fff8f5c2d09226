// The shell path functions against their Windows rules: tables of fixed cases, python3's ntpath as a peer for
// ordinary paths, and the MAX_PATH contract of the buffer-filling functions.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/ShellPath.h"
#include "platform/fs/shell/NtpathPeer.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

using ntpath_peer::Narrow;
using ntpath_peer::Wide;

constexpr DWORD kFile = 0x80;
constexpr DWORD kFolder = 0x10;

std::u16string Long(char16_t c, size_t count) { return std::u16string(count, c); }

// ---- classification ----

struct PredicateRow {
  const char16_t* path;
  BOOL unc, server, serverShare, url, root, relative;
  int drive;
};

void PrintTo(const PredicateRow& row, std::ostream* os) { *os << Narrow(row.path); }

const PredicateRow kPredicates[] = {
    {u"C:\\a\\b.txt", 0, 0, 0, 0, 0, 0, 2},
    {u"c:", 0, 0, 0, 0, 0, 0, 2},
    {u"C:\\", 0, 0, 0, 0, 1, 0, 2},
    {u"z:\\x", 0, 0, 0, 0, 0, 0, 25},
    {u"\\", 0, 0, 0, 0, 1, 0, -1},
    {u"\\a", 0, 0, 0, 0, 0, 0, -1},
    {u"a\\b", 0, 0, 0, 0, 0, 1, -1},
    {u"", 0, 0, 0, 0, 0, 1, -1},
    {u"\\\\srv", 1, 1, 0, 0, 1, 0, -1},
    {u"\\\\srv\\", 1, 0, 0, 0, 0, 0, -1},
    {u"\\\\srv\\share", 1, 0, 1, 0, 1, 0, -1},
    {u"\\\\srv\\share\\", 1, 0, 0, 0, 0, 0, -1},
    {u"\\\\srv\\share\\d\\f.txt", 1, 0, 0, 0, 0, 0, -1},
    {u"\\\\?\\C:\\x", 0, 0, 0, 0, 0, 0, -1},
    {u"\\\\?\\UNC\\srv\\share", 1, 0, 0, 0, 0, 0, -1},
    {u"//srv/share", 0, 0, 0, 0, 0, 1, -1},
    {u"http://host/a", 0, 0, 0, 1, 0, 1, -1},
    {u"ftp://host", 0, 0, 0, 1, 0, 1, -1},
    {u"mailto:a@b", 0, 0, 0, 1, 0, 1, -1},
    {u"upnp://dev/x", 0, 0, 0, 1, 0, 1, -1},
    {u"x-my.app+1:rest", 0, 0, 0, 1, 0, 1, -1},
    {u"microsoft.com", 0, 0, 0, 0, 0, 1, -1},
    {u"1a://x", 0, 0, 0, 0, 0, 1, -1},
};

class ShellPathPredicates : public ::testing::TestWithParam<PredicateRow> {};

TEST_P(ShellPathPredicates, ClassifyAsWindowsDoes) {
  const PredicateRow& row = GetParam();
  SCOPED_TRACE(Narrow(row.path));
  EXPECT_EQ(!!PathIsUNCW(row.path), !!row.unc);
  EXPECT_EQ(!!PathIsUNCServerW(row.path), !!row.server);
  EXPECT_EQ(!!PathIsUNCServerShareW(row.path), !!row.serverShare);
  EXPECT_EQ(!!PathIsURLW(row.path), !!row.url);
  EXPECT_EQ(!!PathIsRootW(row.path), !!row.root);
  EXPECT_EQ(!!PathIsRelativeW(row.path), !!row.relative);
  EXPECT_EQ(PathGetDriveNumberW(row.path), row.drive);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellPathPredicates, ::testing::ValuesIn(kPredicates));

TEST(ShellPathPredicates, NullPathsAreNeitherUncNorUrl) {
  EXPECT_FALSE(PathIsUNCW(nullptr));
  EXPECT_FALSE(PathIsURLW(nullptr));
  EXPECT_FALSE(PathIsRootW(nullptr));
  EXPECT_TRUE(PathIsRelativeW(nullptr));
  EXPECT_EQ(PathSkipRootW(nullptr), nullptr);
  EXPECT_FALSE(PathIsSameRootW(nullptr, u"C:\\"));
}

struct SkipRootRow {
  const char16_t* path;
  int skip;  // -1: no root
};

TEST(ShellPathRoots, SkipRootPointsBehindTheRoot) {
  const SkipRootRow rows[] = {
      {u"C:\\a", 3}, {u"\\a", 1}, {u"\\\\srv\\share\\a", 12}, {u"\\\\srv\\share", 11}, {u"\\\\srv", 5}, {u"a\\b", -1},
      {u"C:a", -1},  {u"", -1},
  };
  for (const SkipRootRow& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    LPWSTR skip = PathSkipRootW(row.path);
    if (row.skip < 0) {
      EXPECT_EQ(skip, nullptr);
    } else {
      ASSERT_NE(skip, nullptr);
      EXPECT_EQ(skip - row.path, row.skip);
    }
  }
}

struct PairRow {
  const char16_t* a;
  const char16_t* b;
  BOOL expected;
};

void PrintTo(const PairRow& row, std::ostream* os) { *os << Narrow(row.a) << " / " << Narrow(row.b); }

TEST(ShellPathRoots, SameRootComparesRootsWithoutCase) {
  const PairRow rows[] = {
      {u"C:\\a", u"c:\\b", 1},
      {u"C:\\a", u"D:\\a", 0},
      {u"\\a", u"\\b", 1},
      {u"\\\\srv\\share\\a", u"\\\\srv\\share\\b", 1},
      {u"\\\\srv\\share\\a", u"\\\\srv\\other\\a", 0},
      {u"a", u"a", 0},
  };
  for (const PairRow& row : rows) {
    SCOPED_TRACE(Narrow(row.a) + " / " + Narrow(row.b));
    EXPECT_EQ(!!PathIsSameRootW(row.a, row.b), !!row.expected);
  }
}

// ---- canonical form ----

struct TextRow {
  const char16_t* input;
  const char16_t* expected;
};

void PrintTo(const TextRow& row, std::ostream* os) { *os << Narrow(row.input); }

const TextRow kCanonical[] = {
    {u"A:\\name_1\\.\\name_2\\..\\name_3", u"A:\\name_1\\name_3"},
    {u"A:\\name_1\\..\\name_2\\.\\name_3", u"A:\\name_2\\name_3"},
    {u"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", u"A:\\name_1\\name_2\\name_4"},
    {u"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", u"A:\\name_1\\name_2"},
    {u"C:\\..", u"C:\\"},
    {u"C:\\a\\..\\..\\b", u"C:\\b"},
    {u"C:\\a\\b\\", u"C:\\a\\b\\"},
    {u"C:\\a\\b\\..\\", u"C:\\a\\"},
    {u"C:a\\..\\b", u"C:b"},
    {u"", u"\\"},
    {u".", u"\\"},
    {u"a\\..", u"\\"},
    {u"a\\..\\b", u"b"},
    {u"..\\a", u"a"},
    {u"\\a\\b\\..", u"\\a"},
    {u"\\a\\.\\b", u"\\a\\b"},
    {u"\\a\\b\\.\\", u"\\a\\b\\"},
    {u"\\\\srv\\share\\a\\..\\b", u"\\\\srv\\share\\b"},
    {u"\\\\srv\\share\\..", u"\\\\srv\\share\\"},
    {u"/a/./b", u"/a/./b"},
    {u"\\a\\...\\b", u"\\a\\...\\b"},
};

class ShellPathCanonical : public ::testing::TestWithParam<TextRow> {};

TEST_P(ShellPathCanonical, RemovesDotSegments) {
  WCHAR out[MAX_PATH];
  ASSERT_TRUE(PathCanonicalizeW(out, GetParam().input));
  EXPECT_EQ(std::u16string(out), GetParam().expected);
  EXPECT_EQ(shellpath::Canonicalize(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellPathCanonical, ::testing::ValuesIn(kCanonical));

// Paths of drive, rooted and UNC form built from ordinary, dot and long segments.
std::vector<std::u16string> GeneratedPaths() {
  const std::vector<std::u16string> segments = {u"a", u"Bb", u".", u"..", Long(u'n', 310), u"x.txt", u"Dir Name"};
  const std::vector<std::u16string> roots = {u"C:\\", u"\\", u"\\\\srv\\share\\"};
  std::vector<std::u16string> paths;
  for (const std::u16string& root : roots) {
    for (size_t i = 0; i < segments.size(); ++i) {
      for (size_t j = 0; j < segments.size(); ++j) {
        for (size_t k = 0; k < segments.size(); k += 2) {
          paths.push_back(root + segments[i] + u"\\" + segments[j] + u"\\" + segments[k]);
        }
      }
    }
  }
  return paths;
}

TEST(ShellPathCanonicalPeer, AgreesWithNtpathNormpath) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<std::u16string> paths = GeneratedPaths();
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& path : paths) {
    rows.push_back({Narrow(path)});
  }
  std::vector<std::string> answers = ntpath_peer::Map("ntpath.normpath(a[0])", rows);
  ASSERT_EQ(answers.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(shellpath::Canonicalize(paths[i]), Wide(answers[i])) << Narrow(paths[i]);
  }
}

TEST(ShellPathCanonicalLimits, BufferFormRefusesWhatDoesNotFitAndWritesNoFurther) {
  const std::u16string path = u"C:\\" + Long(u'd', 300) + u"\\.\\f.txt";
  std::array<WCHAR, MAX_PATH + 8> buffer;
  buffer.fill(u'#');
  SetLastError(0);
  EXPECT_FALSE(PathCanonicalizeW(buffer.data(), path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(buffer[0], 0);
  for (size_t i = MAX_PATH; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], u'#');
  }
  EXPECT_EQ(shellpath::Canonicalize(path), u"C:\\" + Long(u'd', 300) + u"\\f.txt");
}

TEST(ShellPathCanonicalLimits, NullArgumentsFail) {
  WCHAR out[MAX_PATH];
  SetLastError(0);
  EXPECT_FALSE(PathCanonicalizeW(out, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PathCanonicalizeW(nullptr, u"C:\\"));
}

// ---- common prefix ----

struct PrefixRow {
  const char16_t* a;
  const char16_t* b;
  const char16_t* prefix;
};

TEST(ShellPathCommonPrefix, CountsWholeComponents) {
  const PrefixRow rows[] = {
      {u"C:\\a\\b", u"C:\\a\\c", u"C:\\a"},
      {u"C:\\a", u"C:\\b", u"C:\\"},
      {u"C:\\a", u"D:\\a", u""},
      {u"C:\\ab", u"C:\\abc", u"C:\\"},
      {u"C:\\A\\x", u"c:\\a\\y", u"C:\\A"},
      {u"C:\\a\\", u"C:\\a\\b", u"C:\\a"},
      {u"C:\\a", u"C:\\a", u"C:\\a"},
      {u"C:", u"C:\\a", u"C:"},
      {u"\\a\\b", u"\\a\\c", u"\\a"},
      {u"\\a", u"\\b", u""},
      {u"\\\\srv\\share\\a", u"\\\\srv\\share\\b", u"\\\\srv\\share"},
      {u"\\\\srv\\a", u"\\\\srv\\b", u"\\\\srv"},
      {u"\\\\srv", u"\\\\other", u""},
      {u"", u"C:\\", u""},
  };
  for (const PrefixRow& row : rows) {
    SCOPED_TRACE(Narrow(row.a) + " / " + Narrow(row.b));
    WCHAR out[MAX_PATH];
    int length = PathCommonPrefixW(row.a, row.b, out);
    EXPECT_EQ(std::u16string(out), row.prefix);
    EXPECT_EQ(length, static_cast<int>(std::u16string_view(row.prefix).size()));
    EXPECT_EQ(PathCommonPrefixW(row.a, row.b, nullptr), length);
  }
}

TEST(ShellPathCommonPrefix, AgreesWithNtpathCommonpath) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> pieces = {u"a", u"ab", u"b", Long(u'q', 305)};
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (const std::u16string& x : pieces) {
    for (const std::u16string& y : pieces) {
      for (const std::u16string& z : pieces) {
        pairs.emplace_back(u"C:\\" + x + u"\\" + y, u"C:\\" + x + u"\\" + z + u"\\f.txt");
        pairs.emplace_back(u"C:\\" + x, u"C:\\" + y + u"\\" + z);
      }
    }
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& pair : pairs) {
    rows.push_back({Narrow(pair.first), Narrow(pair.second)});
  }
  std::vector<std::string> answers = ntpath_peer::Map("ntpath.commonpath([a[0], a[1]])", rows);
  ASSERT_EQ(answers.size(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    size_t length = shellpath::CommonPrefixLength(pairs[i].first, pairs[i].second);
    EXPECT_EQ(pairs[i].first.substr(0, length), Wide(answers[i])) << Narrow(pairs[i].first);
  }
}

// ---- relative paths ----

struct RelativeRow {
  const char16_t* from;
  DWORD fromAttributes;
  const char16_t* to;
  DWORD toAttributes;
  const char16_t* expected;  // null: no common prefix, the call fails
};

void PrintTo(const RelativeRow& row, std::ostream* os) { *os << Narrow(row.from) << " -> " << Narrow(row.to); }

const RelativeRow kRelative[] = {
    {u"c:\\FolderA\\FolderB\\FolderC", kFolder, u"c:\\FolderA\\FolderD\\FolderE", kFolder, u"..\\..\\FolderD\\FolderE"},
    {u"\\FolderA\\FolderB\\FolderC", kFolder, u"\\FolderA\\FolderD\\FolderE", kFolder, u"..\\..\\FolderD\\FolderE"},
    {u"c:\\FolderA\\FolderB", kFolder, u"a:\\FolderA\\FolderD", kFolder, nullptr},
    {u"\\FolderA\\FolderB", kFolder, u"\\FolderC\\FolderD", kFolder, nullptr},
    {u"C:\\a\\", kFolder, u"C:\\a\\b\\c.txt", kFile, u".\\b\\c.txt"},
    {u"C:\\a\\f.txt", kFile, u"C:\\a\\g.txt", kFile, u".\\g.txt"},
    {u"C:\\a\\b", kFolder, u"C:\\a\\x.txt", kFile, u"..\\x.txt"},
    {u"C:\\a\\b\\f.txt", kFile, u"C:\\a\\x.txt", kFile, u"..\\x.txt"},
    {u"C:\\", kFolder, u"C:\\x\\y.txt", kFile, u".\\x\\y.txt"},
    {u"C:\\a", kFolder, u"C:\\a", kFolder, u"."},
    {u"C:\\A\\b", kFolder, u"c:\\a\\C", kFolder, u"..\\C"},
    {u"C:\\ab", kFolder, u"C:\\abc", kFolder, u"..\\abc"},
    {u"\\\\srv\\share\\a", kFolder, u"\\\\srv\\share\\b\\f.txt", kFile, u"..\\b\\f.txt"},
};

class ShellPathRelative : public ::testing::TestWithParam<RelativeRow> {};

TEST_P(ShellPathRelative, RelatesThroughTheCommonPrefix) {
  const RelativeRow& row = GetParam();
  WCHAR out[MAX_PATH];
  BOOL ok = PathRelativePathToW(out, row.from, row.fromAttributes, row.to, row.toAttributes);
  std::optional<std::u16string> relative =
      shellpath::RelativePathTo(row.from, row.fromAttributes, row.to, row.toAttributes);
  if (!row.expected) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(relative.has_value());
    return;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::u16string(out), row.expected);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(*relative, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellPathRelative, ::testing::ValuesIn(kRelative));

TEST(ShellPathRelativePeer, AgreesWithNtpathRelpathForFolders) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> folders = {
      u"C:\\a",
      u"C:\\a\\b",
      u"C:\\a\\b\\c",
      u"C:\\a\\B\\d",
      u"C:\\x\\y",
      u"C:\\" + Long(u'L', 301),
      u"C:\\" + Long(u'L', 301) + u"\\" + Long(u'M', 280),
      u"C:\\ab\\c",
  };
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& from : folders) {
    for (const std::u16string& to : folders) {
      rows.push_back({Narrow(from), Narrow(to)});
    }
  }
  std::vector<std::string> answers = ntpath_peer::Map("ntpath.relpath(a[1], a[0])", rows);
  ASSERT_EQ(answers.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::optional<std::u16string> relative =
        shellpath::RelativePathTo(Wide(rows[i][0]), kFolder, Wide(rows[i][1]), kFolder);
    ASSERT_TRUE(relative.has_value()) << rows[i][0];
    std::u16string mine = *relative;
    if (mine.rfind(u".\\", 0) == 0) {
      mine.erase(0, 2);
    }
    EXPECT_EQ(mine, Wide(answers[i])) << rows[i][0] << " -> " << rows[i][1];
  }
}

TEST(ShellPathRelativeLimits, LongPathsFailInTheBufferFormOnly) {
  const std::u16string base = u"C:\\" + Long(u'p', 280);
  const std::u16string to = base + u"\\sub\\f.txt";
  WCHAR out[MAX_PATH];
  EXPECT_FALSE(PathRelativePathToW(out, u"C:\\other", kFolder, to.c_str(), kFile));
  std::optional<std::u16string> relative = shellpath::RelativePathTo(u"C:\\other", kFolder, to, kFile);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(*relative, u"..\\" + Long(u'p', 280) + u"\\sub\\f.txt");
}

// ---- joining ----

struct JoinRow {
  const char16_t* directory;
  const char16_t* file;
  const char16_t* combined;
  const char16_t* appended;
};

void PrintTo(const JoinRow& row, std::ostream* os) { *os << Narrow(row.directory) << " + " << Narrow(row.file); }

const JoinRow kJoin[] = {
    {u"C:\\a", u"b.txt", u"C:\\a\\b.txt", u"C:\\a\\b.txt"},
    {u"C:\\a\\", u"b.txt", u"C:\\a\\b.txt", u"C:\\a\\b.txt"},
    {u"C:\\a", u"\\b", u"C:\\b", u"C:\\a\\b"},
    {u"C:\\a", u"D:\\x", u"D:\\x", u"D:\\x"},
    {u"C:\\a\\b", u"..\\c", u"C:\\a\\c", u"C:\\a\\c"},
    {u"C:\\a", u"", u"C:\\a", u"C:\\a"},
    {u"", u"b", u"b", u"b"},
    {u"\\\\srv\\share\\a", u"\\x", u"\\\\srv\\share\\x", u"\\\\srv\\share\\a\\x"},
    {u"C:\\a", u"\\\\srv\\share", u"\\\\srv\\share", u"\\\\srv\\share"},
    {u"\\a", u".\\b", u"\\a\\b", u"\\a\\b"},
};

class ShellPathJoin : public ::testing::TestWithParam<JoinRow> {};

TEST_P(ShellPathJoin, CombineAndAppend) {
  const JoinRow& row = GetParam();
  WCHAR out[MAX_PATH];
  ASSERT_EQ(PathCombineW(out, row.directory, row.file), out);
  EXPECT_EQ(std::u16string(out), row.combined);
  WCHAR path[MAX_PATH];
  std::u16string(row.directory).copy(path, MAX_PATH);
  path[std::u16string_view(row.directory).size()] = 0;
  ASSERT_TRUE(PathAppendW(path, row.file));
  EXPECT_EQ(std::u16string(path), row.appended);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellPathJoin, ::testing::ValuesIn(kJoin));

TEST(ShellPathJoinPeer, CombineAgreesWithNtpathJoinAndNormpath) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> folders = {u"C:\\a", u"C:\\a\\b\\", u"\\r", u"\\\\srv\\share\\d",
                                               u"C:\\" + Long(u'z', 320)};
  const std::vector<std::u16string> files = {u"f.txt", u"..\\g",    u"s\\.\\t.doc",
                                             u"\\top", u"E:\\x\\y", Long(u'w', 290) + u".bin"};
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& folder : folders) {
    for (const std::u16string& file : files) {
      rows.push_back({Narrow(folder), Narrow(file)});
    }
  }
  std::vector<std::string> answers = ntpath_peer::Map("ntpath.normpath(ntpath.join(a[0], a[1]))", rows);
  ASSERT_EQ(answers.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(shellpath::Combine(Wide(rows[i][0]), Wide(rows[i][1])), Wide(answers[i]))
        << rows[i][0] << " + " << rows[i][1];
  }
}

TEST(ShellPathJoinLimits, CombineRefusesResultsAboveMaxPath) {
  const std::u16string file = Long(u'f', 300);
  WCHAR out[MAX_PATH];
  EXPECT_EQ(PathCombineW(out, u"C:\\a", file.c_str()), nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PathCombineW(out, nullptr, nullptr), nullptr);
  EXPECT_EQ(shellpath::Combine(u"C:\\a", file), u"C:\\a\\" + file);
  WCHAR path[MAX_PATH] = u"C:\\a";
  EXPECT_FALSE(PathAppendW(path, file.c_str()));
}

// ---- taking paths apart ----

struct RemoveRow {
  const char16_t* path;
  const char16_t* expected;
  BOOL changed;
};

TEST(ShellPathParts, RemoveFileSpecDropsTheLastComponent) {
  const RemoveRow rows[] = {
      {u"C:\\a\\b.txt", u"C:\\a", 1},
      {u"C:\\a.txt", u"C:\\", 1},
      {u"C:\\", u"C:\\", 0},
      {u"C:\\a\\", u"C:\\a", 1},
      {u"\\a", u"\\", 1},
      {u"\\", u"\\", 0},
      {u"a", u"", 1},
      {u"", u"", 0},
      {u"C:a", u"C:", 1},
      {u"\\\\srv\\share\\x", u"\\\\srv\\share", 1},
  };
  for (const RemoveRow& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    WCHAR path[MAX_PATH];
    std::u16string(row.path).copy(path, MAX_PATH);
    path[std::u16string_view(row.path).size()] = 0;
    EXPECT_EQ(!!PathRemoveFileSpecW(path), !!row.changed);
    EXPECT_EQ(std::u16string(path), row.expected);
  }
}

TEST(ShellPathParts, StripToRootKeepsTheRoot) {
  const RemoveRow rows[] = {
      {u"C:\\a\\b", u"C:\\", 1}, {u"\\\\srv\\share\\x", u"\\\\srv\\share", 1}, {u"\\a", u"\\", 1}, {u"a\\b", u"", 0},
      {u"C:a", u"C:", 1},
  };
  for (const RemoveRow& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    WCHAR path[MAX_PATH];
    std::u16string(row.path).copy(path, MAX_PATH);
    path[std::u16string_view(row.path).size()] = 0;
    EXPECT_EQ(!!PathStripToRootW(path), !!row.changed);
    EXPECT_EQ(std::u16string(path), row.expected);
  }
}

TEST(ShellPathParts, FindFileNameAndExtension) {
  struct Row {
    const char16_t* path;
    const char16_t* name;
    const char16_t* extension;
  };
  const Row rows[] = {
      {u"C:\\a\\b.txt", u"b.txt", u".txt"},
      {u"C:\\a.b\\c", u"c", u""},
      {u"file.tar.gz", u"file.tar.gz", u".gz"},
      {u".cfg", u".cfg", u".cfg"},
      {u"C:\\a\\", u"a\\", u""},
      {u"C:foo", u"foo", u""},
      {u"a/b", u"b", u""},
      {u"", u"", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    EXPECT_EQ(std::u16string(PathFindFileNameW(row.path)), row.name);
    EXPECT_EQ(std::u16string(PathFindExtensionW(row.path)), row.extension);
  }
}

TEST(ShellPathPartsPeer, DirnameBasenameAndSplitextAgreeWithNtpath) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> paths = {
      u"C:\\a\\b.txt",
      u"C:\\a.txt",
      u"\\a",
      u"a",
      u"C:a",
      u"x\\y\\archive.tar.gz",
      u"C:\\dir.d\\noext",
      u"C:\\" + Long(u'k', 302) + u"\\" + Long(u'm', 299) + u".ext",
      u"\\\\srv\\share\\d\\f.txt",
      u"C:\\a b\\c d.e f",
  };
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& path : paths) {
    rows.push_back({Narrow(path)});
  }
  std::vector<std::string> answers =
      ntpath_peer::Map("(ntpath.dirname(a[0]), ntpath.basename(a[0]), ntpath.splitext(a[0])[1])", rows);
  ASSERT_EQ(answers.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    const std::string& answer = answers[i];
    size_t first = answer.find('\x1f');
    size_t second = answer.find('\x1f', first + 1);
    EXPECT_EQ(paths[i].substr(0, shellpath::RemoveFileSpecLength(paths[i])), Wide(answer.substr(0, first)));
    EXPECT_EQ(std::u16string(PathFindFileNameW(paths[i].c_str())), Wide(answer.substr(first + 1, second - first - 1)));
    EXPECT_EQ(std::u16string(PathFindExtensionW(paths[i].c_str())), Wide(answer.substr(second + 1)));
  }
}

TEST(ShellPathParts, AddBackslashStopsBelowMaxPath) {
  WCHAR path[MAX_PATH] = u"C:\\a";
  LPWSTR end = PathAddBackslashW(path);
  EXPECT_EQ(std::u16string(path), u"C:\\a\\");
  EXPECT_EQ(end, path + 5);
  EXPECT_EQ(PathAddBackslashW(path), path + 5);
  WCHAR empty[MAX_PATH] = u"";
  EXPECT_EQ(PathAddBackslashW(empty), empty);
  EXPECT_EQ(empty[0], 0);

  std::array<WCHAR, MAX_PATH + 4> full;
  full.fill(u'#');
  std::u16string text = u"C:\\" + Long(u'x', MAX_PATH - 4);
  text.copy(full.data(), text.size());
  full[text.size()] = 0;
  EXPECT_EQ(PathAddBackslashW(full.data()), nullptr);
  EXPECT_EQ(std::u16string(full.data()), text);
  EXPECT_EQ(full[MAX_PATH], u'#');
}

TEST(ShellPathParts, RemoveBackslashKeepsRoots) {
  struct Row {
    const char16_t* path;
    const char16_t* expected;
    int end;
  };
  const Row rows[] = {
      {u"C:\\a\\", u"C:\\a", 4},
      {u"C:\\", u"C:\\", 2},
      {u"\\", u"\\", 0},
      {u"C:\\a", u"C:\\a", 3},
      {u"\\\\srv\\share\\", u"\\\\srv\\share", 11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    WCHAR path[MAX_PATH];
    std::u16string(row.path).copy(path, MAX_PATH);
    path[std::u16string_view(row.path).size()] = 0;
    EXPECT_EQ(PathRemoveBackslashW(path) - path, row.end);
    EXPECT_EQ(std::u16string(path), row.expected);
  }
}

// ---- wildcards ----

const PairRow kMatch[] = {
    {u"a.txt", u"*.txt", 1},
    {u"A.TXT", u"*.txt", 1},
    {u"a.txt", u"*.doc", 0},
    {u"a.txt", u"*.doc;*.txt", 1},
    {u"a.txt", u"*.doc; *.txt", 1},
    {u"noext", u"*.*", 1},
    {u"abc", u"a?c", 1},
    {u"ac", u"a?c", 0},
    {u"abc", u"*", 1},
    {u"", u"*", 1},
    {u"abc", u"", 0},
    {u"a.b.c", u"*.c", 1},
    {u"abcabd", u"*ab?", 1},
    {u"xyz", u"x*z*", 1},
    {u"*abc", u"*", 1},
};

class ShellPathMatch : public ::testing::TestWithParam<PairRow> {};

TEST_P(ShellPathMatch, MatchesWildcards) {
  EXPECT_EQ(!!PathMatchSpecW(GetParam().a, GetParam().b), !!GetParam().expected)
      << Narrow(GetParam().a) << " ~ " << Narrow(GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellPathMatch, ::testing::ValuesIn(kMatch));

TEST(ShellPathMatchPeer, AgreesWithFnmatchForSinglePatterns) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> names = {u"a.txt", u"README", u"x.tar.gz", u"abcabc", u"Photo 01.JPG", u""};
  const std::vector<std::u16string> patterns = {u"*.txt", u"*",     u"a*c",  u"*.jpg",
                                                u"?????", u"*.*.*", u"*b*c", u"photo ??.jpg"};
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& name : names) {
    for (const std::u16string& pattern : patterns) {
      rows.push_back({Narrow(name), Narrow(pattern)});
    }
  }
  std::vector<std::string> answers =
      ntpath_peer::Map("str(int(fnmatch.fnmatchcase(a[0].lower(), a[1].lower())))", rows);
  ASSERT_EQ(answers.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(PathMatchSpecW(Wide(rows[i][0]).c_str(), Wide(rows[i][1]).c_str()) ? "1" : "0", answers[i])
        << rows[i][0] << " ~ " << rows[i][1];
  }
}

}  // namespace
