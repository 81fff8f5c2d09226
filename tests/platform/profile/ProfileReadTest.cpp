#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/profile/PrivateProfile.h"
#include "tests/platform/profile/ProfileFixture.h"

namespace {

struct LookupCase {
  const char* label;
  std::string bytes;
  const char16_t* section;
  const char16_t* key;
  std::u16string expected;
};

const LookupCase kLookupCases[] = {
    {"OddSpacing", "  [ Main ]  \r\n  Key\t=\t  value with  spaces \t \r\n", u"main", u"KEY", u"value with  spaces"},
    {"DoubleQuotesDropped", "[s]\r\nk=\"  quoted \"\r\n", u"s", u"k", u"  quoted "},
    {"SingleQuotesDropped", "[s]\r\nk='single'\r\n", u"s", u"k", u"single"},
    {"OnlyOnePairDropped", "[s]\r\nk=\"\"twice\"\"\r\n", u"s", u"k", u"\"twice\""},
    {"MismatchedQuotesKept", "[s]\r\nk=\"mixed'\r\n", u"s", u"k", u"\"mixed'"},
    {"EmptyQuotes", "[s]\r\nk=\"\"\r\n", u"s", u"k", u""},
    {"EmptyValueIsFound", "[s]\r\nk=\r\n", u"s", u"k", u""},
    {"FirstKeyWins", "[s]\r\nk=first\r\nK=second\r\n", u"s", u"k", u"first"},
    {"FirstSectionWins", "[s]\r\nk=first\r\n[other]\r\n[S]\r\nk=second\r\n", u"S", u"k", u"first"},
    {"CommentIsNoKey", "[s]\r\n;k=commented\r\nk=real ; not a comment\r\n", u"s", u"k", u"real ; not a comment"},
    {"LineWithoutEqualsIgnored", "[s]\r\nk\r\nk=after\r\n", u"s", u"k", u"after"},
    {"LfLines", "[s]\nk=lf\nother=x\n", u"s", u"k", u"lf"},
    {"NoFinalLineEnd", "[s]\r\nk=last", u"s", u"k", u"last"},
    {"KeysBeforeAnySectionIgnored", "k=orphan\r\n[s]\r\nj=1\r\n", u"s", u"k", u"<default>"},
    {"SectionEndsAtNextHeader", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n", u"a", u"y", u"<default>"},
    {"EqualsInValue", "[s]\r\nurl=http://h/?a=b\r\n", u"s", u"url", u"http://h/?a=b"},
    {"AnsiBytes", "[s]\r\nk=\xe4\x80\x9f\r\n", u"s", u"k", u"\u00e4\u20ac\u0178"},
    {"Utf8Bom", "\xef\xbb\xbf[S\xc3\xa9]\r\nk=\xe2\x82\xac \xf0\x9f\x98\x80\r\n", u"s\u00c9", u"k",
     u"\u20ac \U0001F600"},
    {"Utf16LeBom", "\xff\xfe" + Utf16LeBytes(u"[s]\r\nk = \u20ac\u00e4\r\n"), u"S", u"K", u"\u20ac\u00e4"},
    {"Utf16LeBomLf", "\xff\xfe" + Utf16LeBytes(u"[s]\nk=\u0100\n"), u"s", u"k", u"\u0100"},
};

class ProfileLookup : public ProfileFixture, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ProfileLookup, FollowsTheWindowsRules) {
  const LookupCase& row = GetParam();
  WriteBytes("test.ini", row.bytes);
  EXPECT_EQ(Get("test.ini", row.section, row.key), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) {
                           return std::string(info.param.label);
                         });

using ProfileRead = ProfileFixture;

std::u16string List(const WCHAR* buffer, DWORD length) { return std::u16string(buffer, length); }

TEST_F(ProfileRead, ListsSectionsAndKeysWithTheirTerminators) {
  WriteBytes("list.ini", "[one]\r\na=1\r\n;c=2\r\nnoequals\r\nbb=2\r\n[two]\r\n[three]\r\n");
  const std::u16string path = WindowsPath("list.ini");
  WCHAR buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  DWORD length = GetPrivateProfileStringW(nullptr, nullptr, u"x", buffer, 64, path.c_str());
  EXPECT_EQ(length, 14u);
  EXPECT_EQ(List(buffer, 16), std::u16string(u"one\0two\0three\0\0#", 16)) << "nothing after the final NUL";
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 64, path.c_str()), 14u);

  length = GetPrivateProfileStringW(u"ONE", nullptr, u"x", buffer, 64, path.c_str());
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(List(buffer, 6), std::u16string(u"a\0bb\0\0", 6));

  length = GetPrivateProfileStringW(u"missing", nullptr, u"x", buffer, 64, path.c_str());
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], u'\0');
}

struct TruncationCase {
  const char* label;
  const char16_t* section;  // null lists the sections
  const char16_t* key;      // null lists the keys
  DWORD size;
  DWORD result;
  std::u16string contents;  // the first `result + 2` characters of the buffer (or result + 1 for one value)
};

const TruncationCase kTruncationCases[] = {
    {"ValueFits", u"s", u"k", 7, 6, std::u16string(u"abcdef\0", 7)},
    {"ValueCutToSizeMinusOne", u"s", u"k", 4, 3, std::u16string(u"abc\0", 4)},
    {"ValueInOneCharacter", u"s", u"k", 1, 0, std::u16string(u"\0", 1)},
    {"SectionListFits", nullptr, nullptr, 15, 14, std::u16string(u"one\0two\0three\0\0", 15)},
    {"SectionListCutToSizeMinusTwo", nullptr, nullptr, 8, 6, std::u16string(u"one\0tw\0\0", 8)},
    {"SectionListCutInsideAName", nullptr, nullptr, 12, 10, std::u16string(u"one\0two\0th\0\0", 12)},
    {"KeyListCut", u"s", nullptr, 4, 2, std::u16string(u"k\0\0\0", 4)},
};

class ProfileTruncation : public ProfileFixture, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(ProfileTruncation, CutsAndTerminatesAsDocumented) {
  const TruncationCase& row = GetParam();
  WriteBytes("cut.ini", "[one]\r\n[two]\r\n[three]\r\n[s]\r\nk=abcdef\r\nkk=1\r\n");
  // Sections are listed from a file that has only the three named ones.
  if (row.section == nullptr) WriteBytes("cut.ini", "[one]\r\n[two]\r\n[three]\r\n");
  const std::u16string path = WindowsPath("cut.ini");
  std::vector<WCHAR> buffer(row.size + 4, u'#');
  EXPECT_EQ(GetPrivateProfileStringW(row.section, row.key, u"dflt", buffer.data(), row.size, path.c_str()), row.result);
  EXPECT_EQ(std::u16string(buffer.data(), row.contents.size()), row.contents);
  EXPECT_EQ(buffer[row.size], u'#') << "nothing is written past nSize";
}

INSTANTIATE_TEST_SUITE_P(Buffers, ProfileTruncation, ::testing::ValuesIn(kTruncationCases),
                         [](const ::testing::TestParamInfo<TruncationCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(ProfileRead, DefaultLosesTrailingBlanksAndMissingFilesGiveIt) {
  WriteBytes("d.ini", "[s]\r\n");
  EXPECT_EQ(Get("d.ini", u"s", u"absent", u" dflt \t "), u" dflt");
  EXPECT_EQ(Get("nothere.ini", u"s", u"k", u"fallback"), u"fallback");
  EXPECT_EQ(Get("nothere.ini", u"s", u"k", nullptr), u"");
  EXPECT_EQ(Get("nothere.ini", nullptr, nullptr), u"");
}

struct IntCase {
  const char* text;
  UINT expected;
};

TEST_F(ProfileRead, IntReadsLeadingDecimalDigits) {
  const IntCase cases[] = {
      {"42", 42}, {"  -17  ", static_cast<UINT>(-17)}, {"+5", 5}, {"12abc", 12}, {"0x1F", 0}, {"abc", 0},
      {"'7'", 7}, {"4294967295", 4294967295u},         {"- 3", 0}};
  for (const IntCase& row : cases) {
    WriteBytes("n.ini", std::string("[s]\r\nn=") + row.text + "\r\nempty=\r\n");
    const std::u16string path = WindowsPath("n.ini");
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"n", 99, path.c_str()), row.expected) << row.text;
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"missing", 99, path.c_str()), 99u);
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"empty", -4, path.c_str()), static_cast<UINT>(-4));
  }
}

TEST_F(ProfileRead, SectionGivesItsLines) {
  WriteBytes("sec.ini", "[s]\r\n  a = 1 \r\n; comment\r\nb='x'\r\n\r\nloose line\r\n[t]\r\nc=3\r\n");
  const std::u16string path = WindowsPath("sec.ini");
  WCHAR buffer[64];
  const DWORD length = GetPrivateProfileSectionW(u"S", buffer, 64, path.c_str());
  const std::u16string expected(u"a=1\0b='x'\0loose line\0\0", 22);
  EXPECT_EQ(length, expected.size() - 1);
  EXPECT_EQ(std::u16string(buffer, expected.size()), expected);
  EXPECT_EQ(GetPrivateProfileSectionW(u"s", buffer, 6, path.c_str()), 4u);
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"a=1\0\0\0", 6));
}

TEST_F(ProfileRead, BareNameIsInTheWindowsFolder) {
  std::filesystem::create_directories(root_ + "/drive_c/windows");
  std::ofstream(root_ + "/drive_c/windows/orvek.ini") << "[s]\r\nk=windows folder\r\n";
  WCHAR buffer[32];
  const DWORD length = GetPrivateProfileStringW(u"s", u"k", u"", buffer, 32, u"ORVEK.INI");
  EXPECT_EQ(std::u16string(buffer, length), u"windows folder");
  const DWORD viaDrive = GetPrivateProfileStringW(u"s", u"k", u"", buffer, 32, u"c:\\Windows\\orvek.ini");
  EXPECT_EQ(std::u16string(buffer, viaDrive), u"windows folder");
}

TEST_F(ProfileRead, CacheReadsTheFileAgainWhenItChanges) {
  WriteBytes("c.ini", "[s]\r\nk=one\r\n");
  EXPECT_EQ(Get("c.ini", u"s", u"k"), u"one");
  struct stat before {};
  ASSERT_EQ(stat(LinuxPath("c.ini").c_str(), &before), 0);

  // Same size, same time stamp and file: the parsed copy stands.
  WriteBytes("c.ini", "[s]\r\nk=two\r\n");
  timespec same[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, LinuxPath("c.ini").c_str(), same, 0), 0);
  EXPECT_EQ(Get("c.ini", u"s", u"k"), u"one");

  // One nanosecond later is a change.
  timespec later[2] = {before.st_atim, before.st_mtim};
  later[1].tv_nsec = (later[1].tv_nsec + 1) % 1000000000;
  ASSERT_EQ(utimensat(AT_FDCWD, LinuxPath("c.ini").c_str(), later, 0), 0);
  EXPECT_EQ(Get("c.ini", u"s", u"k"), u"two");

  // So is a new size with the old time stamp.
  WriteBytes("c.ini", "[s]\r\nk=three\r\n");
  ASSERT_EQ(utimensat(AT_FDCWD, LinuxPath("c.ini").c_str(), later, 0), 0);
  EXPECT_EQ(Get("c.ini", u"s", u"k"), u"three");

  std::filesystem::remove(LinuxPath("c.ini"));
  EXPECT_EQ(Get("c.ini", u"s", u"k"), u"<default>");
}

}  // namespace
