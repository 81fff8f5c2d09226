// The change count moves when another process touches a watched name, or this process notes a change, and stands
// still for other names of a watched folder; a snapshot tells whether its answers rested on watched names only.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileChangeWatch.h"
#include "support/ChildProcess.h"
#include "tests/platform/fs/FsFixture.h"

namespace {

using FileChangeWatchTest = FsTest;

// The count once every pending event was read.
uint64_t Generation() {
  const platform::ChangeSnapshot snapshot;
  return snapshot.Generation();
}

TEST_F(FileChangeWatchTest, TheCountMovesForWatchedNamesOnly) {
  Write("data/settings.ini", "[s]\n");
  platform::ChangeDependencies watched;
  watched.Add(Linux("data"), u"Settings.INI");
  const uint64_t start = Generation();
  ASSERT_EQ(testsupport::RunShell("touch '" + Linux("data/other.ini") + "'"), 0);
  EXPECT_EQ(Generation(), start);
  ASSERT_EQ(testsupport::RunShell("printf 'k=v\\n' >> '" + Linux("data/settings.ini") + "'"), 0);
  const uint64_t edited = Generation();
  EXPECT_GT(edited, start);
  platform::NoteChange();
  EXPECT_GT(Generation(), edited);
}

TEST_F(FileChangeWatchTest, ASnapshotKnowsWhetherItsAnswersRestOnWatchedNames) {
  Write("data/settings.ini", "[s]\n");
  {
    const platform::ChangeSnapshot snapshot;
    ASSERT_TRUE(platform::MapToLinux(Windows("data/settings.ini")));
    EXPECT_TRUE(snapshot.AllWatched());
  }
  {
    const platform::ChangeSnapshot snapshot;
    ASSERT_TRUE(platform::MapToLinux(u"data\\settings.ini"));
    EXPECT_FALSE(snapshot.AllWatched());
  }
  {
    const platform::ChangeSnapshot snapshot;
    platform::ChangeDependencies watched;
    watched.Add(Linux("no such folder"), u"settings.ini");
    EXPECT_FALSE(snapshot.AllWatched());
  }
}

}  // namespace
