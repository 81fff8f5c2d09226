// The path object's model: assignment, lazy splitting of local, UNC and URL paths, component getters, drive numbers
// and classification; ordinary local and UNC paths are split against python3's ntpath as well.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/shell/NtpathPeer.h"
#include "rkosal/RkPath.h"

namespace {

using ntpath_peer::Narrow;
using ntpath_peer::Wide;
using RkOSAL::RkPath;
using RkOSAL::RkString;

std::u16string Text(const RkString& text) { return std::u16string(text.c_str(), text.GetLength()); }

std::u16string Long(char16_t c, size_t count) { return std::u16string(count, c); }

struct SplitRow {
  const char16_t* path;
  const char16_t* root;
  const char16_t* dir;
  const char16_t* name;
  const char16_t* ext;
};

void PrintTo(const SplitRow& row, std::ostream* os) { *os << Narrow(row.path); }

const SplitRow kSplits[] = {
    {u"C:\\a\\b\\c.txt", u"C:", u"\\a\\b\\", u"c", u".txt"},
    {u"C:/a//b/c.txt", u"C:", u"\\a\\b\\", u"c", u".txt"},
    {u"a\\b.tar.gz", u"", u"a\\", u"b.tar", u".gz"},
    {u"\\rooted\\f", u"", u"\\rooted\\", u"f", u""},
    {u"C:name.txt", u"C:", u"", u"name", u".txt"},
    {u"C:\\dir\\.cfg", u"C:", u"\\dir\\", u"", u".cfg"},
    {u"file.", u"", u"", u"file", u"."},
    {u"\\\\srv\\share", u"\\\\srv\\share", u"\\", u"", u""},
    {u"\\\\srv", u"\\\\srv", u"", u"", u""},
    {u"\\\\srv\\share\\d\\f.txt", u"\\\\srv\\share", u"\\d\\", u"f", u".txt"},
    {u"\\\\srv\\share\\", u"\\\\srv\\share", u"\\", u"", u""},
    {u"ftp://host/a/b.html?x=1", u"ftp://host", u"/a/", u"b", u".html?x=1"},
    {u"ftp://host", u"ftp://host", u"", u"", u""},
    {u"ftp://host/.cfg", u"ftp://host", u"/", u"", u".cfg"},
    {u"http://host/dir/page", u"http://host", u"/dir/", u"page", u""},
    {u"mailto:someone@host", u"mailto:someone@host", u"", u"", u""},
    {u"file:x/y.z", u"file:x", u"/", u"y", u".z"},
};

class RkPathSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(RkPathSplit, SplitsEachKindOfPath) {
  const SplitRow& row = GetParam();
  const RkPath path(row.path);
  EXPECT_EQ(Text(path.GetRoot()), row.root);
  EXPECT_EQ(Text(path.GetDir()), row.dir);
  EXPECT_EQ(Text(path.GetFileName()), row.name);
  EXPECT_EQ(Text(path.GetExt()), row.ext);
  EXPECT_EQ(Text(path.ToString()), row.path) << "the full text stays as assigned";
  RkString root, dir, name, ext;
  EXPECT_TRUE(RkPath::SplitPath(path, root, dir, name, ext));
  EXPECT_EQ(Text(root + dir + name + ext), Text(path.GetRoot() + path.GetDir() + path.GetFileName() + path.GetExt()));
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathSplit, ::testing::ValuesIn(kSplits));

TEST(RkPathModel, ADriveAloneGetsItsBackslash) {
  RkPath path(u"c:");
  EXPECT_EQ(Text(path.ToString()), u"c:\\");
  EXPECT_EQ(path.GetDriveNumber(), RkOSAL::eDriveC);
  EXPECT_EQ(RkPath(u"\\\\srv\\share\\x.txt").GetDriveNumber(), RkOSAL::eDriveNetwork);
  EXPECT_EQ(RkPath(u"rel\\x.txt").GetDriveNumber(), RkOSAL::eDriveNone);
  EXPECT_EQ(Text(RkPath(u"c:x").ToString()), u"c:x");
  EXPECT_EQ(Text(RkPath(u"1:").ToString()), u"1:");
}

TEST(RkPathModel, ConstructionForms) {
  EXPECT_TRUE(RkPath().IsEmpty());
  EXPECT_TRUE(RkPath(static_cast<const WCHAR*>(nullptr)).IsEmpty());
  EXPECT_EQ(Text(RkPath(RkOSAL::eDriveC).ToString()), u"C:\\");
  EXPECT_EQ(Text(RkPath(RkOSAL::eDriveZ).ToString()), u"Z:\\");
  EXPECT_TRUE(RkPath(static_cast<RkOSAL::EDriveNumber>(26)).IsEmpty());
  EXPECT_TRUE(RkPath(RkOSAL::eDriveNone).IsEmpty());
  EXPECT_EQ(Text(RkPath(RkString(u"C:\\x")).ToString()), u"C:\\x");
  RkPath assigned;
  assigned = RkString(u"d:");
  EXPECT_EQ(Text(assigned.ToString()), u"d:\\");
  assigned = u"";
  EXPECT_TRUE(assigned.IsEmpty());
  EXPECT_TRUE(assigned.GetRoot().IsEmpty());
}

TEST(RkPathModel, CopiesShareTheirStringsAndComponents) {
  RkPath original(u"C:\\a\\b.txt");
  original.GetDir();
  RkPath copy(original);
  EXPECT_EQ(copy.ToString().c_str(), original.ToString().c_str());
  EXPECT_EQ(Text(copy.GetDir()), u"\\a\\");
  RkPath other;
  other = original;
  EXPECT_EQ(other.ToString().c_str(), original.ToString().c_str());
  EXPECT_EQ(Text(other.GetExt()), u".txt");
}

TEST(RkPathModel, AssigningOwnComponentKeepsIt) {
  RkPath path(u"C:\\folder\\file.txt");
  path = path.GetDir();
  EXPECT_EQ(Text(path.ToString()), u"\\folder\\");
  path = path;
  EXPECT_EQ(Text(path.ToString()), u"\\folder\\");
}

TEST(RkPathModel, ReassignmentInvalidatesComponents) {
  RkPath path(u"C:\\a\\b.txt");
  EXPECT_EQ(Text(path.GetFileName()), u"b");
  path = u"D:\\x\\y\\z.doc";
  EXPECT_EQ(Text(path.GetRoot()), u"D:");
  EXPECT_EQ(Text(path.GetDir()), u"\\x\\y\\");
  EXPECT_EQ(Text(path.GetFileName()), u"z");
  EXPECT_EQ(Text(path.GetExt()), u".doc");
}

TEST(RkPathModel, DirectoryOfADriveRelativeName) {
  RkPath path(u"C:name.txt");
  EXPECT_TRUE(path.GetDir().IsEmpty());
  EXPECT_EQ(Text(path.GetRootAndDir()), u"C:\\");
  EXPECT_FALSE(path.GotoParent());
  EXPECT_EQ(Text(path.GetDir()), u"\\");
}

TEST(RkPathModel, CombinedGetters) {
  const RkPath path(u"C:\\a\\b\\f.txt");
  EXPECT_EQ(Text(path.GetRootAndDir()), u"C:\\a\\b\\");
  EXPECT_EQ(Text(path.GetFileNameAndExt()), u"f.txt");
  EXPECT_EQ(Text(path.GetPathWithoutExtension()), u"C:\\a\\b\\f");
  EXPECT_EQ(Text(path.GetPathWithoutRoot()), u"\\a\\b\\f.txt");
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(path)), u"C:\\a\\b\\f.txt");
  EXPECT_TRUE(path.HasRoot() && path.HasDirectory() && path.HasFilename() && path.HasExtension());
}

// Component buffers used to be 255 characters; longer components now split like short ones.
TEST(RkPathModel, LongComponentsSplit) {
  const std::u16string dir = u"\\" + Long(u'd', 300) + u"\\" + Long(u'e', 300) + u"\\";
  const std::u16string name = Long(u'n', 400);
  const std::u16string ext = u"." + Long(u'x', 280);
  const RkPath path((u"C:" + dir + name + ext).c_str());
  EXPECT_EQ(Text(path.GetRoot()), u"C:");
  EXPECT_EQ(Text(path.GetDir()), dir);
  EXPECT_EQ(Text(path.GetFileName()), name);
  EXPECT_EQ(Text(path.GetExt()), ext);
  EXPECT_TRUE(path.IsFullPath());
}

TEST(RkPathModel, DriveNumbers) {
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u"x"), RkOSAL::eDriveX);
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u"C:"), RkOSAL::eDriveC);
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u"a?"), RkOSAL::eDriveA);
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u"1:"), RkOSAL::eDriveNone);
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u"ab:"), RkOSAL::eDriveNone);
  EXPECT_EQ(RkPath::GetDriveNumberFromRoot(u""), RkOSAL::eDriveNone);
  EXPECT_EQ(Text(RkPath::GetRootFromDriveNumber(RkOSAL::eDriveA)), u"A:");
  EXPECT_EQ(Text(RkPath::GetRootFromDriveNumber(RkOSAL::eDriveZ)), u"Z:");
  EXPECT_TRUE(RkPath::GetRootFromDriveNumber(RkOSAL::eDriveNetwork).IsEmpty());
}

struct ClassRow {
  const char16_t* path;
  RkOSAL::EPathType type;
  bool relative, root, directory, file, full, unc, url;
};

void PrintTo(const ClassRow& row, std::ostream* os) { *os << Narrow(row.path); }

const ClassRow kClasses[] = {
    {u"a\\b.txt", RkOSAL::ePathRelative, true, false, false, true, false, false, false},
    {u"C:\\x", RkOSAL::ePathDrive, false, false, false, true, true, false, false},
    {u"C:\\", RkOSAL::ePathDrive, false, true, true, false, false, false, false},
    {u"C:\\a\\", RkOSAL::ePathDrive, false, false, true, false, false, false, false},
    {u"C:\\a\\b.txt", RkOSAL::ePathDrive, false, false, false, true, true, false, false},
    {u"C:\\a\\b", RkOSAL::ePathDrive, false, false, false, true, true, false, false},
    {u"C:\\a.txt", RkOSAL::ePathDrive, false, false, false, true, true, false, false},
    {u"1:\\x", RkOSAL::ePathRooted, false, false, false, true, true, false, false},
    {u"\\", RkOSAL::ePathRelative, true, true, true, false, false, false, false},
    {u"\\\\srv\\share", RkOSAL::ePathUNC, false, true, true, false, false, true, false},
    {u"\\\\srv\\share\\f.txt", RkOSAL::ePathUNC, false, false, false, true, true, true, false},
    {u"http://host/a.html", RkOSAL::ePathURL, false, false, false, true, true, false, true},
    {u"ftp://host", RkOSAL::ePathURL, false, true, false, false, false, false, true},
};

class RkPathClassify : public ::testing::TestWithParam<ClassRow> {};

TEST_P(RkPathClassify, LooksAtTheTextOnly) {
  const ClassRow& row = GetParam();
  const RkPath path(row.path);
  EXPECT_EQ(path.GetPathType(), row.type);
  EXPECT_EQ(path.IsRelative(), row.relative);
  EXPECT_EQ(RkPath::IsRelative(RkString(row.path)), row.relative);
  EXPECT_EQ(path.IsRoot(), row.root);
  EXPECT_EQ(path.IsDirectory(), row.directory);
  EXPECT_EQ(path.IsFile(), row.file);
  EXPECT_EQ(path.IsFullPath(), row.full);
  EXPECT_EQ(path.IsUNC(), row.unc);
  EXPECT_EQ(path.IsURL(), row.url);
  EXPECT_EQ(path.IsNetwork(), row.unc || row.url);
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathClassify, ::testing::ValuesIn(kClasses));

TEST(RkPathModel, UncServerAndShareTests) {
  EXPECT_TRUE(RkPath(u"\\\\srv").IsUNCServer());
  EXPECT_TRUE(RkPath(u"\\\\srv\\").IsUNCServer());
  EXPECT_FALSE(RkPath(u"\\\\srv\\share").IsUNCServer());
  EXPECT_TRUE(RkPath(u"\\\\srv\\share").IsUNCServerShare());
  EXPECT_TRUE(RkPath(u"\\\\srv\\share\\").IsUNCServerShare());
  EXPECT_FALSE(RkPath(u"\\\\srv\\share\\d\\").IsUNCServerShare());
  EXPECT_FALSE(RkPath(u"C:\\").IsUNCServer());
}

TEST(RkPathModel, ExportedConstants) {
  EXPECT_EQ(std::u16string(RkPath::PathSeparator), u"\\");
  EXPECT_EQ(std::u16string(RkPath::GetPathSeparator()), u"\\");
  EXPECT_EQ(std::u16string(RkPath::m_sSeparatorAlternative), u"/");
  EXPECT_EQ(std::u16string(RkPath::m_sRootColon), u":");
  EXPECT_EQ(std::u16string(RkPath::sPathParent), u"\\..\\");
  EXPECT_EQ(std::u16string(RkPath::sPathLeading), u".\\");
  EXPECT_EQ(std::u16string(RkPath::sPathIgnore), u"\\.\\");
  EXPECT_EQ(std::u16string(RkPath::UPnPProtocol), u"upnp://");
  EXPECT_EQ(RkPath::m_eSplitMethod, 2);
  EXPECT_EQ(sizeof(RkOSAL::EDriveNumber), 4u);
  EXPECT_EQ(sizeof(RkOSAL::EPathType), 4u);
  EXPECT_EQ(sizeof(RkPath::ESpecialFolders), 4u);
  // Virtual table pointer, five flags, five one-pointer strings.
  EXPECT_EQ(sizeof(RkPath), 2 * sizeof(void*) + 5 * sizeof(RkString));
}

// Local paths built from drives, rooted and relative starts, both separators and long names, split against ntpath.
std::vector<std::u16string> LocalPaths() {
  const std::vector<std::u16string> starts = {u"", u"C:", u"c:\\", u"\\", u"D:/", u"z:"};
  const std::vector<std::u16string> dirs = {u"", u"a\\", u"a/b/", u"Dir Name\\sub.d\\", Long(u'L', 300) + u"\\"};
  const std::vector<std::u16string> files = {
      u"", u"f.txt", u"archive.tar.gz", u"noext", Long(u'F', 300) + u".ext", u"x.", u"n." + Long(u'E', 280)};
  std::vector<std::u16string> paths;
  for (const std::u16string& start : starts) {
    for (const std::u16string& dir : dirs) {
      for (const std::u16string& file : files) {
        if (!(start + dir + file).empty()) {
          paths.push_back(start + dir + file);
        }
      }
    }
  }
  return paths;
}

void ExpectSplitsAsPeer(const std::vector<std::u16string>& paths, const std::string& prepare) {
  std::vector<RkPath> objects;
  std::vector<std::vector<std::string>> rows;
  for (const std::u16string& text : paths) {
    objects.emplace_back(text.c_str());
    rows.push_back({Narrow(Text(objects.back().ToString()))});
  }
  const std::string expression =
      "(lambda q: (lambda d, r: (d, r[:len(r) - len(ntpath.basename(r))], "
      "ntpath.splitext(ntpath.basename(r))[0], ntpath.splitext(ntpath.basename(r))[1]))"
      "(*ntpath.splitdrive(q)))(" +
      prepare + ")";
  std::vector<std::string> answers = ntpath_peer::Map(expression, rows);
  ASSERT_EQ(answers.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t end; (end = answers[i].find('\x1f', start)) != std::string::npos; start = end + 1) {
      parts.push_back(Wide(answers[i].substr(start, end - start)));
    }
    parts.push_back(Wide(answers[i].substr(start)));
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(Text(objects[i].GetRoot()), parts[0]);
    EXPECT_EQ(Text(objects[i].GetDir()), parts[1]);
    EXPECT_EQ(Text(objects[i].GetFileName()), parts[2]);
    EXPECT_EQ(Text(objects[i].GetExt()), parts[3]);
  }
}

TEST(RkPathSplitPeer, LocalPathsSplitAsNtpathSplitsThem) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  ExpectSplitsAsPeer(LocalPaths(), "a[0].replace('/', '\\\\')");
}

TEST(RkPathSplitPeer, UncPathsSplitAsNtpathSplitsThem) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<std::u16string> paths;
  for (const std::u16string& rest : {std::u16string(u"\\d\\f.txt"), std::u16string(u"\\"),
                                     u"\\" + Long(u'u', 320) + u"\\g.tar.gz", std::u16string(u"\\a/b/c")}) {
    paths.push_back(u"\\\\server\\share" + rest);
  }
  ExpectSplitsAsPeer(paths, "a[0]");
}

}  // namespace
