// Mapped paths are remembered, and every change that alters a mapping is seen at the next call: names created,
// renamed or removed on the path by this or another process, drive C:'s folder removed, and a new drive root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/DriveMap.h"
#include "support/ChildProcess.h"
#include "tests/platform/fs/FsFixture.h"

namespace {

using MappedPathCacheTest = FsTest;

std::string Mapped(const std::u16string& windows) {
  const platform::LinuxPath mapped = platform::MapToLinux(windows);
  EXPECT_TRUE(mapped) << mapped.error;
  return mapped.path;
}

// One change of the names on C:\data\settings.ini, made by another process between two mappings.
struct NameChange {
  const char* name;
  const char* before;   // folders and files (ending in "/" for a folder) made first, ";"-separated
  const char* command;  // shell command run in drive C:'s folder
  const char* expected; // the mapping afterwards, below drive C:
};

class MappedPathChanges : public MappedPathCacheTest, public testing::WithParamInterface<NameChange> {};

TEST_P(MappedPathChanges, AreSeenAtTheNextMapping) {
  const NameChange& change = GetParam();
  std::string list = change.before;
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find(';', start), list.size());
    const std::string item = list.substr(start, end - start);
    if (item.ends_with('/')) {
      MakeFolder(item);
    } else {
      Write(item, "[s]\n");
    }
    start = end + 1;
  }
  const std::u16string windows = u"C:\\data\\settings.ini";
  Mapped(windows);
  // The same answer a second time, now from the cache.
  const std::string first = Mapped(windows);
  EXPECT_EQ(first, Mapped(windows));
  ASSERT_EQ(testsupport::RunShell("cd '" + root_.DriveC() + "' && " + change.command), 0);
  EXPECT_EQ(Mapped(windows), Linux(change.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MappedPathChanges,
    testing::Values(
        NameChange{"FolderRenamedAndAnotherMade", "Data/Settings.ini", "mv Data Old && mkdir DATA && touch DATA/SETTINGS.INI",
                   "DATA/SETTINGS.INI"},
        NameChange{"FolderMadeWhereNoneWas", "", "mkdir DaTa", "DaTa/settings.ini"},
        NameChange{"FileMadeInOtherCase", "Data/", "touch Data/Settings.INI", "Data/Settings.INI"},
        NameChange{"FileRemoved", "Data/SETTINGS.ini", "rm Data/SETTINGS.ini", "Data/settings.ini"},
        NameChange{"ExactNameMadeBesideAnother", "Data/SETTINGS.ini", "touch Data/settings.ini",
                   "Data/settings.ini"},
        NameChange{"FolderRemovedWithItsFile", "Data/Settings.ini", "rm -r Data", "data/settings.ini"}),
    [](const testing::TestParamInfo<NameChange>& info) { return std::string(info.param.name); });

TEST_F(MappedPathCacheTest, ARemovedDriveFolderIsMadeAgain) {
  Mapped(u"C:\\file.txt");
  std::filesystem::remove_all(root_.DriveC());
  EXPECT_EQ(Mapped(u"C:\\file.txt"), Linux("file.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(root_.DriveC()));
}

TEST_F(MappedPathCacheTest, ANewDriveRootMapsBelowIt) {
  MakeFolder("Data");
  EXPECT_EQ(Mapped(u"C:\\data"), Linux("Data"));
  testsupport::TempRoot other;
  EXPECT_EQ(Mapped(u"C:\\data"), other.DriveC() + "/data");
}

TEST_F(MappedPathCacheTest, AFolderOnDriveZIsWatchedToo) {
  const std::string folder = root_.Path() + "/Outside";
  std::u16string windows = u"Z:";
  for (const char c : root_.Path() + "/outside/x") windows += c == '/' ? u'\\' : static_cast<char16_t>(c);
  EXPECT_EQ(Mapped(windows), root_.Path() + "/outside/x");
  ASSERT_EQ(testsupport::RunShell("mkdir '" + folder + "'"), 0);
  EXPECT_EQ(Mapped(windows), folder + "/x");
}

}  // namespace
