// The Linux names of Windows paths, links resolved, and the batch that makes one change check for many lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileChangeWatch.h"
#include "platform/system/LinuxHooks.h"
#include "support/TempRoot.h"

namespace {

class LinuxHooksTest : public testing::Test {
 protected:
  LinuxHooksTest() {
    std::filesystem::create_directories(root_.DriveC() + "/pages/sub");
    std::ofstream(root_.DriveC() + "/pages/Start.htm") << "<p>start</p>";
    std::filesystem::create_symlink(root_.DriveC() + "/pages/Start.htm", root_.DriveC() + "/link.htm");
    std::filesystem::create_symlink(root_.DriveC() + "/pages/sub", root_.DriveC() + "/shortcut");
  }

  // The folder of drive C: with its own links resolved, as the hook answers below it.
  std::string DriveC() const { return std::filesystem::canonical(root_.DriveC()).string(); }

  testsupport::TempRoot root_;
};

TEST_F(LinuxHooksTest, LinuxFileNameResolvesCaseAndLinks) {
  const struct {
    const char16_t* windowsPath;
    std::string below;
  } rows[] = {{u"C:\\pages\\Start.htm", "/pages/Start.htm"},
              {u"c:\\PAGES\\start.HTM", "/pages/Start.htm"},
              {u"C:/pages/Start.htm", "/pages/Start.htm"},
              {u"C:\\pages\\", "/pages"},
              {u"C:\\link.htm", "/pages/Start.htm"},
              {u"C:\\Shortcut", "/pages/sub"},
              {u"C:\\", ""}};
  for (const auto& row : rows) {
    EXPECT_EQ(platform::hooks::LinuxFileName(row.windowsPath), DriveC() + row.below) << row.below;
  }
}

TEST_F(LinuxHooksTest, LinuxFileNameIsEmptyWithoutMappingOrFile) {
  for (const char16_t* path : {u"C:\\pages\\missing.htm", u"C:\\missing\\Start.htm", u"\\\\server\\share\\Start.htm",
                               u"Q:\\pages\\Start.htm", u"C:\\pa|ges\\Start.htm", u""}) {
    EXPECT_EQ(platform::hooks::LinuxFileName(path), "");
  }
  EXPECT_EQ(platform::hooks::LinuxFileName(nullptr), "");
}

TEST_F(LinuxHooksTest, LinuxFileNameToCreateNamesFilesThatDoNotExistYet) {
  const std::string driveC = root_.DriveC();
  EXPECT_EQ(platform::hooks::LinuxFileNameToCreate(u"C:\\pages\\new.log"), driveC + "/pages/new.log");
  EXPECT_EQ(platform::hooks::LinuxFileNameToCreate(u"c:\\PAGES\\start.HTM"), driveC + "/pages/Start.htm");
  EXPECT_EQ(platform::hooks::LinuxFileNameToCreate(u"Z:\\tmp\\x.log"), "/tmp/x.log");
  for (const char16_t* path : {u"\\\\server\\share\\x.log", u"Q:\\x.log", u"C:\\pa|ges\\x.log", u""}) {
    EXPECT_EQ(platform::hooks::LinuxFileNameToCreate(path), "");
  }
  EXPECT_EQ(platform::hooks::LinuxFileNameToCreate(nullptr), "");
}

TEST_F(LinuxHooksTest, ABatchSeesTheCountAsItBegan) {
  platform::hooks::FileChangeBatch first;
  const uint64_t start = first.Generation();
  platform::NoteChange();
  EXPECT_EQ(first.Generation(), start);
  const platform::hooks::FileChangeBatch second;
  EXPECT_GT(second.Generation(), start);
}

TEST_F(LinuxHooksTest, ABatchKnowsWhetherItsAnswersRestOnWatchedNames) {
  {
    const platform::hooks::FileChangeBatch batch;
    ASSERT_TRUE(platform::MapToLinux(u"C:\\pages\\Start.htm"));
    EXPECT_TRUE(batch.AllWatched());
  }
  {
    const platform::hooks::FileChangeBatch batch;
    ASSERT_TRUE(platform::MapToLinux(u"pages\\Start.htm"));
    EXPECT_FALSE(batch.AllWatched());
  }
}

}  // namespace
