// The path object's composition, canonical form, comparison, relations and file-system correction, including paths
// far above the classic 260-character limit, with python3's ntpath as a peer for ordinary drive paths.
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
std::u16string Text(const RkPath& path) { return Text(path.ToString()); }
std::u16string Long(char16_t c, size_t count) { return std::u16string(count, c); }

// ---- MakePath ----

struct MakeRow {
  const char16_t* root;
  const char16_t* dir;
  const char16_t* name;
  const char16_t* ext;
  const char16_t* expected;
  bool result;
};

void PrintTo(const MakeRow& row, std::ostream* os) {
  *os << Narrow(row.root) << " | " << Narrow(row.dir) << " | " << Narrow(row.name) << " | " << Narrow(row.ext);
}

const MakeRow kMakes[] = {
    {u"c:\\", u"\\a\\", u"f ", u"txt", u"c:\\a\\f .txt", true},
    {u"c:\\", u"\\a\\", u"f", u"txt ", u"c:\\a\\f.txt", false},
    {u"c:", u"a", u"f ", u"", u"c:\\a\\f", false},
    {u"\\\\srv\\share\\", u"d", u"", u"", u"\\\\srv\\share\\d\\", true},
    {u"", u"a", u"b", u"txt", u"a\\b.txt", true},
    {u"c", u"", u"b", u"txt", u"c:\\b.txt", true},
    {u"C:", u"", u"", u"", u"C:\\", true},
    {u"C:\\", u"x\\\\", u"f", u".dat", u"C:\\x\\f.dat", true},
    {u"D:/", u"dir  ", u"", u"", u"D:\\dir\\", true},
    {u"", u"", u"", u"", u"", true},
    {u"http://host", u"/a/", u"b", u"html", u"http://host/a/b.html", true},
};

class RkPathMake : public ::testing::TestWithParam<MakeRow> {};

TEST_P(RkPathMake, NormalisesAndJoinsTheComponents) {
  const MakeRow& row = GetParam();
  RkPath path;
  EXPECT_EQ(path.MakePath(RkString(row.root), RkString(row.dir), RkString(row.name), RkString(row.ext)), row.result);
  EXPECT_EQ(Text(path), row.expected);
  RkPath viaText;
  EXPECT_EQ(viaText.MakePath(row.root, row.dir, row.name, row.ext), row.result);
  EXPECT_EQ(Text(viaText), row.expected);
  RkPath viaStatic;
  EXPECT_EQ(RkPath::MakePath(viaStatic, RkString(row.root), RkString(row.dir), RkString(row.name), RkString(row.ext)),
            row.result);
  EXPECT_EQ(Text(viaStatic), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathMake, ::testing::ValuesIn(kMakes));

TEST(RkPathCompose, MakePathFromADriveNumber) {
  RkPath path;
  EXPECT_TRUE(path.MakePath(RkOSAL::eDriveE, u"x", u"f", u"txt"));
  EXPECT_EQ(Text(path), u"E:\\x\\f.txt");
}

// ---- changing one component ----

struct ChangeRow {
  const char16_t* start;
  const char* what;
  const char16_t* value;
  const char16_t* expected;
};

void PrintTo(const ChangeRow& row, std::ostream* os) {
  *os << Narrow(row.start) << " " << row.what << " " << Narrow(row.value);
}

const ChangeRow kChanges[] = {
    {u"C:\\a\\f.txt", "ext", u"bak", u"C:\\a\\f.bak"},
    {u"C:\\a\\f.txt", "name", u"", u"C:\\a\\"},
    {u"C:\\a\\f.txt", "name", u"g", u"C:\\a\\g.txt"},
    {u"C:\\a\\f.txt", "root", u"D:", u"D:\\a\\f.txt"},
    {u"C:\\a\\f.txt", "dir", u"\\b", u"C:\\b\\f.txt"},
    {u"C:\\a\\f.txt", "nameext", u"archive.tar.gz", u"C:\\a\\archive.tar.gz"},
    {u"C:\\a\\f.txt", "nameext", u"plain", u"C:\\a\\plain"},
    {u"C:\\a\\f.txt", "nameext", u"", u"C:\\a\\"},
    {u"C:\\a\\f.txt", "rootdir", u"D:\\x", u"D:\\x\\f.txt"},
    {u"C:\\a\\f.txt", "rootdir", u"", u"f.txt"},
    {u"C:\\a\\b\\f.txt", "lastdir", u"c", u"C:\\a\\c\\f.txt"},
    {u"f.txt", "lastdir", u"c", u"c\\f.txt"},
};

class RkPathChange : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(RkPathChange, ReplacesOneComponent) {
  const ChangeRow& row = GetParam();
  RkPath path(row.start);
  const std::string what = row.what;
  const RkString value(row.value);
  bool done = what == "ext"       ? path.SetExt(value)
              : what == "name"    ? path.SetFileName(value)
              : what == "root"    ? path.SetRoot(value)
              : what == "dir"     ? path.SetDir(value)
              : what == "nameext" ? path.SetFileNameAndExt(value)
              : what == "rootdir" ? path.SetRootAndDir(value)
                                  : path.SetDirLastComponent(value);
  EXPECT_TRUE(done);
  EXPECT_EQ(Text(path), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathChange, ::testing::ValuesIn(kChanges));

TEST(RkPathCompose, SetFileNameAndExtSplitsAtTheLastDot) {
  RkPath path(u"C:\\a\\f.txt");
  path.SetFileNameAndExt(u"archive.tar.gz");
  EXPECT_EQ(Text(path.GetFileName()), u"archive.tar");
  EXPECT_EQ(Text(path.GetExt()), u".gz");
}

TEST(RkPathCompose, DirLastComponent) {
  EXPECT_EQ(Text(RkPath(u"C:\\a\\b\\f.txt").GetDirLastComponent()), u"b");
  EXPECT_EQ(Text(RkPath(u"C:\\a\\b\\\\").GetDirLastComponent()), u"b");
  EXPECT_TRUE(RkPath(u"a\\f.txt").GetDirLastComponent().IsEmpty());
  EXPECT_TRUE(RkPath(u"f.txt").GetDirLastComponent().IsEmpty());
}

// ---- directories ----

struct AppendRow {
  const char16_t* start;
  const char16_t* sub;
  const char16_t* expected;
};

void PrintTo(const AppendRow& row, std::ostream* os) { *os << Narrow(row.start) << " + " << Narrow(row.sub); }

const AppendRow kAppends[] = {
    {u"C:\\a\\f.txt", u"b", u"C:\\a\\b\\f.txt"}, {u"C:\\a\\b\\", u"..\\x", u"C:\\a\\x\\"},
    {u"C:\\a\\", u"\\b\\c\\", u"C:\\a\\b\\c\\"}, {u"C:\\a\\", u"b/c", u"C:\\a\\b\\c\\"},
    {u"C:\\a\\b\\", u"..\\..\\..", u"C:\\"},     {u"f.txt", u"sub", u"sub\\f.txt"},
    {u"C:f.txt", u"\\", u"C:\\f.txt"},
};

class RkPathAppend : public ::testing::TestWithParam<AppendRow> {};

TEST_P(RkPathAppend, AppendsACanonicalDirectory) {
  RkPath path(GetParam().start);
  EXPECT_TRUE(path.AppendDir(GetParam().sub));
  EXPECT_EQ(Text(path), GetParam().expected);
  RkPath viaString(GetParam().start);
  EXPECT_TRUE(viaString.AppendDir(RkString(GetParam().sub)));
  EXPECT_EQ(Text(viaString), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathAppend, ::testing::ValuesIn(kAppends));

TEST(RkPathCompose, AppendDirRefusesSubPathsWithRootOrFile) {
  RkPath path(u"C:\\a\\");
  EXPECT_FALSE(path.AppendDir(RkPath(u"b\\c.txt")));
  EXPECT_FALSE(path.AppendDir(RkPath(u"D:\\b\\")));
  EXPECT_FALSE(path.AppendDir(RkPath(u"b\\.cfg")));
  EXPECT_EQ(Text(path), u"C:\\a\\");
}

TEST(RkPathCompose, GotoParent) {
  RkPath root(u"C:\\");
  EXPECT_FALSE(root.GotoParent());
  EXPECT_EQ(Text(root), u"C:\\");
  RkPath folder(u"C:\\a\\");
  EXPECT_TRUE(folder.GotoParent());
  EXPECT_EQ(Text(folder), u"C:\\");
  RkPath file(u"C:\\a\\b\\f.txt");
  EXPECT_TRUE(file.GotoParent());
  EXPECT_EQ(Text(file), u"C:\\a\\f.txt");
  EXPECT_EQ(Text(file.GetDir()), u"\\a\\");
  RkPath unc(u"\\\\srv\\share\\d\\e\\");
  EXPECT_TRUE(unc.GotoParent());
  EXPECT_EQ(Text(unc), u"\\\\srv\\share\\d\\");
  RkPath noDir(u"f.txt");
  EXPECT_FALSE(noDir.GotoParent());
}

TEST(RkPathCompose, CombinePath) {
  RkPath out;
  EXPECT_TRUE(RkPath::CombinePath(RkPath(u"C:\\a\\"), RkPath(u"b\\c.txt"), out));
  EXPECT_EQ(Text(out), u"C:\\a\\b\\c.txt");
  EXPECT_TRUE(RkPath::CombinePath(RkPath(u"b\\c.txt"), RkPath(u"C:\\a\\"), out));
  EXPECT_EQ(Text(out), u"C:\\a\\b\\c.txt");
  EXPECT_TRUE(RkPath::CombinePath(RkPath(u"a\\"), RkPath(u"b\\c.txt"), out));
  EXPECT_EQ(Text(out), u"a\\b\\c.txt");
  EXPECT_TRUE(RkPath::CombinePath(RkPath(u"C:\\a\\"), RkPath(u"\\b\\c.txt"), out));
  EXPECT_EQ(Text(out), u"C:\\a\\b\\c.txt");
  EXPECT_FALSE(RkPath::CombinePath(RkPath(u"C:\\a\\"), RkPath(u"D:\\b\\c.txt"), out));
  EXPECT_TRUE(out.IsEmpty());
}

// ---- canonical form and comparison ----

TEST(RkPathCanonical, CanonicalizeOnlyWhenNeeded) {
  RkPath path(u"C:\\a\\.\\b\\..\\f.txt");
  EXPECT_FALSE(path.IsCanonicalized());
  EXPECT_TRUE(path.Canonicalize());
  EXPECT_EQ(Text(path), u"C:\\a\\f.txt");
  EXPECT_TRUE(path.IsCanonicalized());
  EXPECT_FALSE(path.Canonicalize());
  // The canonical test looks for backslash forms only, so forward-slash dot segments stay.
  RkPath slashes(u"C:/a/./b/");
  EXPECT_TRUE(slashes.IsCanonicalized());
  EXPECT_FALSE(slashes.Canonicalize());
  EXPECT_EQ(Text(slashes), u"C:/a/./b/");
  RkPath root(u"C:\\");
  EXPECT_FALSE(root.Canonicalize());
  EXPECT_FALSE(RkPath(u".\\x").IsCanonicalized());
  EXPECT_FALSE(RkPath(u"C:\\a\\..\\b").IsCanonicalized());
}

TEST(RkPathCanonical, MakePrettyLowerCasesTheCanonicalForm) {
  RkPath path(u"C:\\Data\\.\\Sub\\..\\File.TXT");
  path.MakePretty();
  EXPECT_EQ(Text(path), u"c:\\data\\file.txt");
  EXPECT_EQ(Text(path.GetRoot()), u"c:");
  EXPECT_EQ(Text(path.GetDir()), u"\\data\\");
  EXPECT_EQ(Text(path.GetFileName()), u"file");
}

struct EqualRow {
  const char16_t* a;
  const char16_t* b;
  bool equal;
};

void PrintTo(const EqualRow& row, std::ostream* os) { *os << Narrow(row.a) << " == " << Narrow(row.b); }

const EqualRow kEquals[] = {
    {u"C:\\A\\x.TXT", u"c:\\a\\.\\x.txt", true}, {u"C:\\a\\b\\..\\x.txt", u"c:\\A\\X.txt", true},
    {u"C:\\a\\x.txt", u"C:\\a\\y.txt", false},   {u"C:\\a\\", u"C:\\a", false},
    {u"C:/a/x.txt", u"C:\\a\\x.txt", false},     {u"\\\\Srv\\Share\\x", u"\\\\srv\\share\\x", true},
};

class RkPathEquality : public ::testing::TestWithParam<EqualRow> {};

TEST_P(RkPathEquality, ComparesCanonicalFormsWithoutCase) {
  const EqualRow& row = GetParam();
  const RkPath a(row.a);
  EXPECT_EQ(a == RkPath(row.b), row.equal);
  EXPECT_EQ(a == RkString(row.b), row.equal);
  EXPECT_EQ(a == row.b, row.equal);
  EXPECT_EQ(a != RkPath(row.b), !row.equal);
  EXPECT_EQ(a != RkString(row.b), !row.equal);
  EXPECT_EQ(a != row.b, !row.equal);
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathEquality, ::testing::ValuesIn(kEquals));

// ---- relations ----

TEST(RkPathRelations, SameRoot) {
  EXPECT_TRUE(RkPath(u"C:\\a\\x").IsSameRoot(RkPath(u"c:\\b\\")));
  EXPECT_FALSE(RkPath(u"C:\\a\\x").IsSameRoot(u"D:\\a\\x"));
  EXPECT_TRUE(RkPath(u"C:f.txt").IsSameRoot(RkString(u"C:\\x\\")));
  EXPECT_TRUE(RkPath(u"\\\\srv\\share\\a").IsSameRoot(u"\\\\srv\\share\\b\\c"));
  EXPECT_FALSE(RkPath(u"\\\\srv\\share\\a").IsSameRoot(u"\\\\srv\\other\\a"));
}

TEST(RkPathRelations, SubDirectoriesAndSubPaths) {
  EXPECT_TRUE(RkPath(u"C:\\a\\b\\").IsDirectSubDir(RkPath(u"C:\\a\\")));
  EXPECT_TRUE(RkPath(u"C:\\A\\b\\").IsDirectSubDir(RkPath(u"c:\\a\\")));
  EXPECT_FALSE(RkPath(u"C:\\a\\b\\c\\").IsDirectSubDir(RkPath(u"C:\\a\\")));
  EXPECT_FALSE(RkPath(u"C:\\").IsDirectSubDir(RkPath(u"C:\\")));
  EXPECT_TRUE(RkPath(u"C:\\a\\b\\c.txt").IsSubPath(RkPath(u"C:\\a\\")));
  EXPECT_FALSE(RkPath(u"C:\\a\\").IsSubPath(RkPath(u"C:\\a\\")));
  EXPECT_FALSE(RkPath(u"C:\\ab\\c.txt").IsSubPath(RkPath(u"C:\\a\\")));
  EXPECT_FALSE(RkPath(u"D:\\a\\c.txt").IsSubPath(RkPath(u"C:\\a\\")));
}

TEST(RkPathRelations, CommonPath) {
  RkPath path(u"C:\\a\\b\\f.txt");
  EXPECT_EQ(Text(path.GetCommonPath(RkPath(u"C:\\a\\c\\g.txt"))), u"C:\\a\\");
  EXPECT_EQ(Text(path.GetCommonPath(RkString(u"C:\\a\\b\\f.txt"))), u"C:\\a\\b\\f.txt");
  EXPECT_EQ(Text(path.GetCommonPath(u"C:\\x")), u"C:\\");
  EXPECT_TRUE(path.GetCommonPath(u"D:\\a").IsEmpty());
  EXPECT_EQ(Text(path.GetCommonPath(u"c:\\A\\.\\b\\x\\")), u"C:\\a\\b\\");
  EXPECT_EQ(Text(RkPath::GetCommonPath(RkString(u"C:\\a\\b"), RkString(u"C:\\a\\c"))), u"C:\\a\\");
}

struct RelativeRow {
  const char16_t* from;
  const char16_t* to;
  const char16_t* expected;  // null: no relation
};

void PrintTo(const RelativeRow& row, std::ostream* os) { *os << Narrow(row.from) << " -> " << Narrow(row.to); }

const RelativeRow kRelatives[] = {
    {u"C:\\a\\b\\", u"C:\\a\\c\\f.txt", u"..\\c\\f.txt"},
    {u"C:\\a\\b\\x.txt", u"C:\\a\\c\\", u"..\\c\\"},
    {u"C:\\a\\", u"C:\\a\\b\\c.txt", u".\\b\\c.txt"},
    {u"C:\\a\\f.txt", u"C:\\a\\g.txt", u".\\g.txt"},
    {u"C:\\a\\", u"D:\\a\\", nullptr},
};

class RkPathRelative : public ::testing::TestWithParam<RelativeRow> {};

TEST_P(RkPathRelative, RelativePathTo) {
  const RelativeRow& row = GetParam();
  const RkPath from(row.from);
  RkPath out(u"previous");
  RkString text(u"previous");
  EXPECT_EQ(from.RelativePathTo(RkPath(row.to), out), row.expected != nullptr);
  EXPECT_EQ(from.RelativePathTo(RkString(row.to), text), row.expected != nullptr);
  RkString fromPointer(u"previous");
  EXPECT_EQ(from.RelativePathTo(row.to, fromPointer), row.expected != nullptr);
  if (row.expected) {
    EXPECT_EQ(Text(out), row.expected);
    EXPECT_EQ(Text(text), row.expected);
    EXPECT_EQ(Text(fromPointer), row.expected);
  } else {
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(Text(text), u"previous");
    EXPECT_EQ(Text(fromPointer), u"previous");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RkPathRelative, ::testing::ValuesIn(kRelatives));

// ---- paths above the classic limit of 260 characters ----

TEST(RkPathLongPaths, ComposeCanonicaliseAndRelate) {
  const std::u16string deep = u"\\" + Long(u'a', 200) + u"\\" + Long(u'b', 200) + u"\\";
  RkPath path((u"C:" + deep + u"file.txt").c_str());
  EXPECT_TRUE(path.AppendDir(Long(u'c', 150).c_str()));
  EXPECT_EQ(Text(path), u"C:" + deep + Long(u'c', 150) + u"\\file.txt");
  EXPECT_TRUE(path.GotoParent());
  EXPECT_EQ(Text(path), u"C:" + deep + u"file.txt");
  EXPECT_TRUE(path.AppendDir((u"..\\" + Long(u'd', 300)).c_str()));
  EXPECT_EQ(Text(path), u"C:\\" + Long(u'a', 200) + u"\\" + Long(u'd', 300) + u"\\file.txt");

  RkPath messy((u"C:\\" + Long(u'x', 300) + u"\\.\\y\\..\\z.bin").c_str());
  EXPECT_TRUE(messy.Canonicalize());
  EXPECT_EQ(Text(messy), u"C:\\" + Long(u'x', 300) + u"\\z.bin");

  RkString relative;
  EXPECT_TRUE(RkPath((u"C:\\" + Long(u'x', 300) + u"\\").c_str())
                  .RelativePathTo((u"C:\\" + Long(u'y', 300) + u"\\f.txt").c_str(), relative));
  EXPECT_EQ(Text(relative), u"..\\" + Long(u'y', 300) + u"\\f.txt");

  EXPECT_TRUE(RkPath((u"C:\\" + Long(u'x', 300) + u"\\sub\\f.txt").c_str())
                  .IsSubPath(RkPath((u"C:\\" + Long(u'x', 300) + u"\\").c_str())));
  EXPECT_TRUE(RkPath((u"C:\\" + Long(u'x', 300) + u"\\sub\\").c_str())
                  .IsDirectSubDir(RkPath((u"C:\\" + Long(u'x', 300) + u"\\").c_str())));
}

TEST(RkPathComposePeer, CanonicalizeCombineAndRelateAgreeWithNtpath) {
  if (!ntpath_peer::Available()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const std::vector<std::u16string> folders = {u"C:\\a\\", u"C:\\a\\b\\", u"C:\\" + Long(u'L', 300) + u"\\",
                                               u"C:\\x y\\z.d\\", u"C:\\"};
  const std::vector<std::u16string> relatives = {u"f.txt", u"s\\t.doc", u"..\\up.bin", u".\\here\\..\\there.x",
                                                 Long(u'R', 280) + u"\\n.e"};
  std::vector<std::vector<std::string>> rows;
  std::vector<std::u16string> combined, relation;
  for (const std::u16string& folder : folders) {
    for (const std::u16string& relative : relatives) {
      rows.push_back({Narrow(folder), Narrow(relative)});
      RkPath out;
      EXPECT_TRUE(RkPath::CombinePath(RkPath(folder.c_str()), RkPath(relative.c_str()), out));
      out.Canonicalize();
      combined.push_back(Text(out));
      RkString text;
      EXPECT_TRUE(RkPath(folder.c_str()).RelativePathTo(out.ToString(), text));
      relation.push_back(Text(text));
    }
  }
  std::vector<std::string> answers =
      ntpath_peer::Map("(lambda j: (j, ntpath.relpath(j, a[0])))(ntpath.normpath(ntpath.join(a[0], a[1])))", rows);
  ASSERT_EQ(answers.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][0] + " + " + rows[i][1]);
    const size_t cut = answers[i].find('\x1f');
    EXPECT_EQ(combined[i], Wide(answers[i].substr(0, cut)));
    std::u16string mine = relation[i];
    if (mine.rfind(u".\\", 0) == 0) {
      mine.erase(0, 2);
    }
    EXPECT_EQ(mine, Wide(answers[i].substr(cut + 1)));
  }
}

// ---- file-system correction and the string rules ----

TEST(RkPathCorrection, CorrectPathForFileSystem) {
  RkString text(u"C:\\a:b?c*.txt.");
  EXPECT_TRUE(RkPath::CorrectPathForFileSystem(text));
  EXPECT_EQ(Text(text), u"C:\\a;bc-.txt");
  RkString dropped(
      u"a?\x01"
      u"b\x7F"
      u"c");
  EXPECT_FALSE(RkPath::CorrectPathForFileSystem(dropped));
  EXPECT_EQ(Text(dropped), u"abc");
  RkString all(u"x\"y<z>w|v/u");
  EXPECT_TRUE(RkPath::CorrectPathForFileSystem(all));
  EXPECT_EQ(Text(all), u"x'y(z)w!v-u");
  RkString dots(u"folder...\\");
  EXPECT_FALSE(RkPath::CorrectPathForFileSystem(dots));
  EXPECT_EQ(Text(dots), u"folder\\");
  RkString wide(u"\u00e4\u0416\u4e2d:");
  EXPECT_TRUE(RkPath::CorrectPathForFileSystem(wide));
  EXPECT_EQ(Text(wide), u"\u00e4\u0416\u4e2d;");
  RkString empty;
  EXPECT_FALSE(RkPath::CorrectPathForFileSystem(empty));
}

TEST(RkPathCorrection, CorrectPathObjectsLeaveNetworkPathsAlone) {
  RkPath local(u"C:\\a\\b?*.txt");
  EXPECT_TRUE(RkPath::CorrectPathForFileSystem(local));
  EXPECT_EQ(Text(local), u"C:\\a\\b-.txt");
  EXPECT_EQ(Text(local.GetFileName()), u"b-");
  RkPath url(u"http://host/a?b=*");
  EXPECT_FALSE(RkPath::CorrectPathForFileSystem(url));
  EXPECT_EQ(Text(url), u"http://host/a?b=*");
  RkPath unc(u"\\\\srv\\share\\a*b");
  EXPECT_FALSE(RkPath::CorrectPathForFileSystem(unc));
  EXPECT_EQ(Text(unc), u"\\\\srv\\share\\a*b");
}

TEST(RkPathCorrection, CorrectPathComponent) {
  RkString name(u"a/b:c ");
  EXPECT_TRUE(RkPath::CorrectPathComponentForFileSystem(name));
  EXPECT_EQ(Text(name), u"a-b c");
  RkString back(u"x\\y");
  EXPECT_TRUE(RkPath::CorrectPathComponentForFileSystem(back));
  EXPECT_EQ(Text(back), u"x-y");
  RkString question(u"what?");
  EXPECT_FALSE(RkPath::CorrectPathComponentForFileSystem(question));
  EXPECT_EQ(Text(question), u"what");
}

TEST(RkPathStrings, SeparatorAndPeriodRules) {
  RkString path(u"a//b\\\\\\c");
  EXPECT_TRUE(RkPath::CheckAndRepairLocalPath(path));
  EXPECT_EQ(Text(path), u"a\\b\\c");
  EXPECT_FALSE(RkPath::CheckAndRepairLocalPath(path));
  RkString slashes(u"a/b");
  EXPECT_TRUE(RkPath::ConvertFromAlternativePathSeparator(slashes));
  EXPECT_EQ(Text(slashes), u"a\\b");
  EXPECT_FALSE(RkPath::ConvertFromAlternativePathSeparator(slashes));

  RkString trailing(u"a");
  RkPath::VerifyTrailingPathSeparator(trailing);
  EXPECT_EQ(Text(trailing), u"a\\");
  RkString forward(u"a/");
  RkPath::VerifyTrailingBackSlash(forward);
  EXPECT_EQ(Text(forward), u"a/");
  RkString none;
  RkPath::VerifyTrailingPathSeparator(none);
  EXPECT_TRUE(none.IsEmpty());

  RkString many(u"a\\\\\\");
  RkPath::RemoveTrailingPathSeparator(many);
  EXPECT_EQ(Text(many), u"a");
  RkPath::RemoveTrailingPathSeparator(forward);
  EXPECT_EQ(Text(forward), u"a/");

  RkString leading(u"a");
  RkPath::VerifyLeadingPathSeparator(leading);
  EXPECT_EQ(Text(leading), u"\\a");
  RkString leadingSlash(u"/a");
  RkPath::VerifyLeadingPathSeparator(leadingSlash);
  EXPECT_EQ(Text(leadingSlash), u"/a");

  RkString ext(u"txt");
  RkPath::VerifyLeadingPeriod(ext);
  EXPECT_EQ(Text(ext), u".txt");
  RkPath::VerifyLeadingPeriod(ext);
  EXPECT_EQ(Text(ext), u".txt");
}

}  // namespace
