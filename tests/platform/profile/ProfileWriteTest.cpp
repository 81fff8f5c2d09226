#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/PrivateProfile.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "tests/platform/profile/ProfileFixture.h"

namespace {

// A file written by hand: odd spacing, comments, mixed line ends, a line without "=" and no final line end.
const std::string kHandWritten =
    "; settings of the test\r\n"
    "[Main]\r\n"
    "  Alpha =  1  \r\n"
    "\tbeta=two\n"
    "loose line\r\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Other]\r\n"
    "gamma = \"quoted\"";

struct EditCase {
  const char* label;
  const char16_t* section;
  const char16_t* key;
  const char16_t* value;
  std::string expected;
};

const EditCase kEditCases[] = {
    {"ChangeKeepsTheKeySpellingAndLineEnd", u"main", u"ALPHA", u"9",
     "; settings of the test\r\n[Main]\r\nAlpha=9\r\n\tbeta=two\nloose line\r\n; trailing comment\r\n\r\n"
     "[Other]\r\ngamma = \"quoted\""},
    {"ChangeOfLastLineKeepsNoLineEnd", u"Other", u"gamma", u"new",
     "; settings of the test\r\n[Main]\r\n  Alpha =  1  \r\n\tbeta=two\nloose line\r\n; trailing comment\r\n\r\n"
     "[Other]\r\ngamma=new"},
    {"NewKeyGoesAfterTheLastEntry", u"Main", u"delta", u"4",
     "; settings of the test\r\n[Main]\r\n  Alpha =  1  \r\n\tbeta=two\ndelta=4\r\nloose line\r\n"
     "; trailing comment\r\n\r\n[Other]\r\ngamma = \"quoted\""},
    {"NewKeyAtTheEndOfTheFile", u"Other", u"epsilon", u"5",
     "; settings of the test\r\n[Main]\r\n  Alpha =  1  \r\n\tbeta=two\nloose line\r\n; trailing comment\r\n\r\n"
     "[Other]\r\ngamma = \"quoted\"\r\nepsilon=5\r\n"},
    {"NewSectionIsAppended", u"Fresh", u"k", u"v",
     "; settings of the test\r\n[Main]\r\n  Alpha =  1  \r\n\tbeta=two\nloose line\r\n; trailing comment\r\n\r\n"
     "[Other]\r\ngamma = \"quoted\"\r\n[Fresh]\r\nk=v\r\n"},
    {"DeleteKey", u"MAIN", u"beta", nullptr,
     "; settings of the test\r\n[Main]\r\n  Alpha =  1  \r\nloose line\r\n; trailing comment\r\n\r\n"
     "[Other]\r\ngamma = \"quoted\""},
    {"DeleteSection", u"main", nullptr, nullptr, "; settings of the test\r\n[Other]\r\ngamma = \"quoted\""},
    {"DeleteMissingKeyChangesNothing", u"Main", u"nope", nullptr, kHandWritten},
    {"SameValueChangesNothing", u"Main", u"Alpha", u"1", kHandWritten},
};

class ProfileEdit : public ProfileFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ProfileEdit, KeepsEveryOtherLineByteForByte) {
  const EditCase& row = GetParam();
  WriteBytes("edit.ini", kHandWritten);
  EXPECT_TRUE(Write("edit.ini", row.section, row.key, row.value));
  EXPECT_EQ(ReadBytes("edit.ini"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Edits, ProfileEdit, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.label); });

struct CodingCase {
  const char* label;
  std::string original;
  std::string expected;
};

const CodingCase kCodingCases[] = {
    {"AnsiStaysAnsi", "[s]\r\nold=\xe4\r\n", "[s]\r\nold=\xe4\r\nk=\xe4\x80\r\n"},
    {"Utf8BomStaysUtf8", "\xef\xbb\xbf[s]\nold=\xc3\xa4\n", "\xef\xbb\xbf[s]\nold=\xc3\xa4\nk=\xc3\xa4\xe2\x82\xac\n"},
    {"Utf16LeBomStaysUtf16", "\xff\xfe" + Utf16LeBytes(u"[s]\r\nold=\u00e4\r\n"),
     "\xff\xfe" + Utf16LeBytes(u"[s]\r\nold=\u00e4\r\nk=\u00e4\u20ac\r\n")},
};

class ProfileCoding : public ProfileFixture, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(ProfileCoding, WriteKeepsTheFilesCoding) {
  const CodingCase& row = GetParam();
  WriteBytes("coded.ini", row.original);
  ASSERT_TRUE(Write("coded.ini", u"s", u"k", u"\u00e4\u20ac"));
  EXPECT_EQ(ReadBytes("coded.ini"), row.expected);
  EXPECT_EQ(Get("coded.ini", u"S", u"K"), u"\u00e4\u20ac");
  EXPECT_EQ(Get("coded.ini", u"s", u"old"), u"\u00e4");
}

INSTANTIATE_TEST_SUITE_P(Codings, ProfileCoding, ::testing::ValuesIn(kCodingCases),
                         [](const ::testing::TestParamInfo<CodingCase>& info) {
                           return std::string(info.param.label);
                         });

using ProfileWrite = ProfileFixture;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "drive_c") names.push_back(entry.path().filename());
  }
  return names;
}

TEST_F(ProfileWrite, NewFileIsAnsiWithCrlfLines) {
  ASSERT_TRUE(Write("new.ini", u" Section ", u" key ", u"v\u00e9"));
  EXPECT_EQ(ReadBytes("new.ini"), "[Section]\r\nkey=v\xe9\r\n");
  ASSERT_TRUE(Write("new.ini", u"section", u"second", u"2"));
  EXPECT_EQ(ReadBytes("new.ini"), "[Section]\r\nkey=v\xe9\r\nsecond=2\r\n");
}

TEST_F(ProfileWrite, ReplacesTheFileAtomicallyAndLeavesNoTemporaryFile) {
  WriteBytes("atomic.ini", "[s]\r\nk=1\r\n");
  ASSERT_EQ(chmod(LinuxPath("atomic.ini").c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(LinuxPath("atomic.ini").c_str(), &before), 0);
  ASSERT_TRUE(Write("atomic.ini", u"s", u"k", u"2"));
  struct stat after {};
  ASSERT_EQ(stat(LinuxPath("atomic.ini").c_str(), &after), 0);
  // Only the first replacement is compared: a freed inode number may be handed out again to a later temporary file.
  EXPECT_NE(after.st_ino, before.st_ino) << "the file was replaced by a rename, not rewritten in place";
  for (int i = 1; i < 5; ++i) {
    ASSERT_TRUE(Write("atomic.ini", u"s", u"k", std::u16string(1, static_cast<char16_t>(u'2' + i)).c_str()));
  }
  ASSERT_EQ(stat(LinuxPath("atomic.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u) << "the replacement keeps the permissions";
  EXPECT_EQ(ReadBytes("atomic.ini"), "[s]\r\nk=6\r\n");
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"atomic.ini"});
}

TEST_F(ProfileWrite, FailuresReportTheReasonAndChangeNothing) {
  const std::u16string missingFolder = WindowsPath("no/such/folder.ini");
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", missingFolder.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WriteBytes("keep.ini", "[s]\r\nk=1\r\n");
  SetLastError(0);
  EXPECT_FALSE(Write("keep.ini", u"s", u"k", u"line\r\nbreak=1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Write("keep.ini", nullptr, u"k", u"v"));
  EXPECT_EQ(ReadBytes("keep.ini"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"keep.ini"});

  EXPECT_TRUE(Write("absent.ini", u"s", nullptr, nullptr)) << "deleting from a missing file is no error";
  EXPECT_FALSE(std::filesystem::exists(LinuxPath("absent.ini")));
}

TEST_F(ProfileWrite, FlushWithAllNamesNullDropsTheCachedCopy) {
  WriteBytes("flush.ini", "[s]\r\nk=one\r\n");
  EXPECT_EQ(Get("flush.ini", u"s", u"k"), u"one");
  struct stat before {};
  ASSERT_EQ(stat(LinuxPath("flush.ini").c_str(), &before), 0);
  WriteBytes("flush.ini", "[s]\r\nk=two\r\n");
  timespec same[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, LinuxPath("flush.ini").c_str(), same, 0), 0);
  EXPECT_FALSE(Write("flush.ini", nullptr, nullptr, nullptr));
  EXPECT_EQ(Get("flush.ini", u"s", u"k"), u"two");
}

TEST_F(ProfileWrite, WriteSectionReplacesItsLines) {
  WriteBytes("sec.ini", "[a]\r\nx=1\r\n; note\r\n[b]\r\ny=2\r\n");
  const std::u16string path = WindowsPath("sec.ini");
  const std::u16string lines(u"p=1\0q = 2\0\0", 11);
  ASSERT_TRUE(WritePrivateProfileSectionW(u"A", lines.c_str(), path.c_str()));
  EXPECT_EQ(ReadBytes("sec.ini"), "[a]\r\np=1\r\nq = 2\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"c", lines.c_str(), path.c_str()));
  EXPECT_EQ(ReadBytes("sec.ini"), "[a]\r\np=1\r\nq = 2\r\n[b]\r\ny=2\r\n[c]\r\np=1\r\nq = 2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"b", nullptr, path.c_str()));
  EXPECT_EQ(ReadBytes("sec.ini"), "[a]\r\np=1\r\nq = 2\r\n[c]\r\np=1\r\nq = 2\r\n");
  EXPECT_EQ(Get("sec.ini", u"c", u"q"), u"2");
}

TEST_F(ProfileWrite, BareNameIsWrittenInTheWindowsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"orvek-test.ini"));
  std::ifstream in(root_ + "/drive_c/windows/orvek-test.ini", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "[s]\r\nk=v\r\n");
}

TEST_F(ProfileWrite, ThreadsWritingOneFileLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t]() {
      for (int i = 0; i < 25; ++i) {
        const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
        const std::u16string wide(key.begin(), key.end());
        EXPECT_TRUE(Write("threads.ini", u"s", wide.c_str(), u"1"));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  WCHAR buffer[4096];
  const std::u16string path = WindowsPath("threads.ini");
  const DWORD length = GetPrivateProfileStringW(u"s", nullptr, u"", buffer, 4096, path.c_str());
  size_t keys = 0;
  for (DWORD i = 0; i < length; ++i) keys += buffer[i] == u'\0';
  EXPECT_EQ(keys, 100u);
}

}  // namespace
