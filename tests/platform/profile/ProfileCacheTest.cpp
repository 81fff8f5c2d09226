// Parsed ini files are answered from the cache, and every change by another process is seen at the next read: a
// file rewritten in place, replaced by rename or made again with the same size and time stamp, a folder on its
// path renamed; and a large file is looked up by its index with the first match winning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ChildProcess.h"
#include "tests/platform/profile/ProfileFixture.h"

namespace {

using ProfileCache = ProfileFixture;

struct OutsideChange {
  const char* name;
  const char* command;  // run by /bin/sh in the test folder, where d/c.ini holds k=one
  const char16_t* expected;
};

class ProfileOutsideChanges : public ProfileCache, public testing::WithParamInterface<OutsideChange> {};

TEST_P(ProfileOutsideChanges, AreSeenAtTheNextRead) {
  std::filesystem::create_directories(LinuxPath("d"));
  WriteBytes("d/c.ini", "[s]\nk=one\n");
  EXPECT_EQ(Get("d/c.ini", u"s", u"k"), u"one");
  EXPECT_EQ(Get("d/c.ini", u"s", u"k"), u"one");
  ASSERT_EQ(testsupport::RunShell("cd '" + root_ + "' && " + GetParam().command), 0);
  EXPECT_EQ(Get("d/c.ini", u"s", u"k"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProfileOutsideChanges,
    testing::Values(
        OutsideChange{"RewrittenInPlace", "printf '[s]\\nk=three\\n' > d/c.ini", u"three"},
        // Same size and the very same modification time: only the new name tells.
        OutsideChange{"ReplacedByRenameWithTheSameStamp",
                      "printf '[s]\\nk=two\\n' > d/n.ini && touch -r d/c.ini d/n.ini && mv d/n.ini d/c.ini", u"two"},
        OutsideChange{"RemovedAndMadeAgainWithTheSameStamp",
                      "touch -r d/c.ini stamp && rm d/c.ini && printf '[s]\\nk=two\\n' > d/c.ini && "
                      "touch -r stamp d/c.ini",
                      u"two"},
        OutsideChange{"FolderRenamedAndAnotherPutInItsPlace",
                      "mv d old && mkdir d && printf '[s]\\nk=new\\n' > d/c.ini && touch -r old/c.ini d/c.ini", u"new"},
        OutsideChange{"Removed", "rm d/c.ini", u"<default>"}),
    [](const testing::TestParamInfo<OutsideChange>& info) { return std::string(info.param.name); });

TEST_F(ProfileCache, AWriteOfThisProcessIsReadBack) {
  WriteBytes("w.ini", "[s]\nk=one\n");
  EXPECT_EQ(Get("w.ini", u"s", u"k"), u"one");
  ASSERT_TRUE(Write("w.ini", u"s", u"k", u"two"));
  EXPECT_EQ(Get("w.ini", u"s", u"k"), u"two");
  ASSERT_TRUE(Write("w.ini", u"S", u"K", nullptr));
  EXPECT_EQ(Get("w.ini", u"s", u"k"), u"<default>");
}

struct IndexedLookup {
  const char16_t* section;
  const char16_t* key;
  const char16_t* expected;
};

class ProfileLargeFile : public ProfileCache, public testing::WithParamInterface<IndexedLookup> {};

// Ten thousand keys, a key repeated in another case later in the section, and a second section of the same name.
TEST_P(ProfileLargeFile, FindsTheFirstMatchWithoutRegardToCase) {
  std::string text = "[Big]\n";
  for (int k = 0; k < 10000; ++k) text += "key" + std::to_string(k) + "=value" + std::to_string(k) + "\n";
  text += "KEY5=later\nonly=first\n[BIG]\nKey5=second section\nextra=second section\n[other]\nkey5=other\n";
  WriteBytes("big.ini", text);
  EXPECT_EQ(Get("big.ini", GetParam().section, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ProfileLargeFile,
                         testing::Values(IndexedLookup{u"big", u"key0", u"value0"},
                                         IndexedLookup{u"BIG", u"Key9999", u"value9999"},
                                         IndexedLookup{u" big ", u" KEY5 ", u"value5"},
                                         IndexedLookup{u"Big", u"ONLY", u"first"},
                                         IndexedLookup{u"big", u"extra", u"<default>"},
                                         IndexedLookup{u"other", u"KEY5", u"other"},
                                         IndexedLookup{u"big", u"key10000", u"<default>"}));

}  // namespace
