// The library's pack operation: patterns of one file and of a folder with its subfolders, entry names relative to
// the pattern's folder, read back by Python's zipfile; links not followed, the archive not packed into itself, and
// a failed or stopped pack leaving an earlier archive as it was.
#include <filesystem>
#include <map>
#include <string>

#include "ZipModuleFixture.h"
#include "platform/types/ErrorCodes.h"

namespace {

using testsupport::ReadZip;
using testsupport::WriteTextFile;
using Entries = std::map<std::string, std::string>;

// Gives each test the same small tree: one file at the top, one a level down and one two levels
// down, with two different extensions. Expected entry lists can thus tell apart a pack that goes
// too deep, not deep enough, or takes the wrong names.
class RkZipPackTest : public ZipModuleTest {
 protected:
  void SetUp() override {
    ZipModuleTest::SetUp();
    WriteTextFile(m_scratch / "logs/app.log", "top level");
    WriteTextFile(m_scratch / "logs/old/app-1.log", "one level down");
    WriteTextFile(m_scratch / "logs/old/older/app-2.txt", "two levels down");
  }
  // Yields only the folder's Windows path; callers append a backslash and the file name or
  // wildcard themselves.
  std::u16string Pattern(const std::string& relative) const { return Windows(m_scratch / relative); }
};

TEST_F(RkZipPackTest, FolderPatternPacksSubfoldersRelativeToIt) {
  ASSERT_EQ(Zip(m_scratch / "all.zip", Pattern("logs") + u"\\*.*"), S_OK);
  EXPECT_EQ(ReadZip(m_scratch / "all.zip"),
            (Entries{{"app.log", "top level"}, {"old/app-1.log", "one level down"},
                     {"old/older/app-2.txt", "two levels down"}}));
  // One SetMode with the pack mode and one ResetMode, which the callback records as 0.
  EXPECT_EQ(m_callback.modes, (std::vector<DWORD>{kRkZipModePack, 0}));
  EXPECT_EQ(m_callback.modeDuringFiles, kRkZipModePack);
  ASSERT_EQ(m_callback.files.size(), 3u);
  // The order of the reported files is left open, so the loop searches for one. The flag makes a
  // missing report fail, since otherwise the inner check would simply not run.
  bool sawDeep = false;
  for (const auto& [packed, entry] : m_callback.files) {
    if (entry == u"old/older/app-2.txt") {
      sawDeep = true;
      EXPECT_EQ(packed, Pattern("logs") + u"\\old\\older\\app-2.txt");
    }
  }
  EXPECT_TRUE(sawDeep);
  ASSERT_FALSE(m_callback.progress.empty());
  EXPECT_EQ(m_callback.progress.back(), 100);
}

TEST_F(RkZipPackTest, WildcardNamesMatchInEveryFolderAndSubfoldersOnlyWhenAsked) {
  // The upper-case wildcard must match lower-case names, and it is applied again in the subfolder:
  // old/app-1.log is taken, app-2.txt is not.
  ASSERT_EQ(Zip(m_scratch / "logs.zip", Pattern("logs") + u"\\*.LOG"), S_OK);
  EXPECT_EQ(ReadZip(m_scratch / "logs.zip"), (Entries{{"app.log", "top level"}, {"old/app-1.log", "one level down"}}));
  ASSERT_EQ(Zip(m_scratch / "flat.zip", Pattern("logs") + u"\\*.*", FALSE), S_OK);
  EXPECT_EQ(ReadZip(m_scratch / "flat.zip"), (Entries{{"app.log", "top level"}}));
}

TEST_F(RkZipPackTest, FilePatternPacksThatFileAlone) {
  // The helper asks for subfolders by default, so a second app.log below shows that a plain file
  // name is not searched for further down.
  WriteTextFile(m_scratch / "logs/old/app.log", "same name below");
  ASSERT_EQ(Zip(m_scratch / "one.zip", Pattern("logs") + u"\\app.log"), S_OK);
  EXPECT_EQ(ReadZip(m_scratch / "one.zip"), (Entries{{"app.log", "top level"}}));
}

TEST_F(RkZipPackTest, TheArchiveIsNotPackedIntoItselfAndLinksAreNotFollowed) {
  WriteTextFile(m_scratch / "outside/secret.txt", "secret");
  std::filesystem::create_directory_symlink(m_scratch / "outside", m_scratch / "logs/linked");
  // Both kinds of link are tried, one to a folder and one to a file; neither may add an entry.
  std::filesystem::create_symlink(m_scratch / "outside/secret.txt", m_scratch / "logs/secret.txt");
  ASSERT_EQ(Zip(m_scratch / "logs/self.zip", Pattern("logs") + u"\\*.*"), S_OK);
  // On the second run self.zip already lies in the folder being packed, so the search meets the
  // earlier archive as well as the new one.
  ASSERT_EQ(Zip(m_scratch / "logs/self.zip", Pattern("logs") + u"\\*.*"), S_OK);
  EXPECT_EQ(ReadZip(m_scratch / "logs/self.zip"),
            (Entries{{"app.log", "top level"}, {"old/app-1.log", "one level down"},
                     {"old/older/app-2.txt", "two levels down"}}));
}

TEST_F(RkZipPackTest, NothingMatchingFailsAndKeepsAnEarlierArchive) {
  ASSERT_EQ(Zip(m_scratch / "kept.zip", Pattern("logs") + u"\\app.log"), S_OK);
  const auto before = ReadZip(m_scratch / "kept.zip");
  EXPECT_EQ(Zip(m_scratch / "kept.zip", Pattern("logs") + u"\\*.none"), E_FAIL);
  // A folder that does not exist gives the same answer as a wildcard without matches.
  EXPECT_EQ(Zip(m_scratch / "kept.zip", Pattern("missing") + u"\\*.*"), E_FAIL);
  EXPECT_EQ(ReadZip(m_scratch / "kept.zip"), before);
  // An empty or null pattern is a bad argument, E_INVALIDARG, unlike a valid pattern that finds
  // nothing, E_FAIL.
  const WCHAR* empty = u"";
  EXPECT_EQ(m_zip->Zip(Windows(m_scratch / "kept.zip").c_str(), &empty, TRUE, &m_callback), E_INVALIDARG);
  EXPECT_EQ(m_zip->Zip(Windows(m_scratch / "kept.zip").c_str(), nullptr, TRUE, &m_callback), E_INVALIDARG);
}

TEST_F(RkZipPackTest, StoppingFromProgressFailsAndKeepsAnEarlierArchive) {
  // 4 << 20 is 4,194,304 bytes. The pack has to reach a second progress call, or the stop below
  // would not take place.
  WriteTextFile(m_scratch / "logs/big.bin", std::string(4 << 20, 'q'));
  ASSERT_EQ(Zip(m_scratch / "kept.zip", Pattern("logs") + u"\\app.log"), S_OK);
  const auto before = ReadZip(m_scratch / "kept.zip");
  // Drops what the first pack recorded; otherwise its file report would still be in the list that
  // is expected to be empty.
  m_callback = RecordingCallback();
  m_callback.stopAtCall = 2;
  EXPECT_EQ(Zip(m_scratch / "kept.zip", Pattern("logs") + u"\\*.*"), E_FAIL);
  EXPECT_EQ(ReadZip(m_scratch / "kept.zip"), before);
  EXPECT_TRUE(m_callback.files.empty());
  for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path())) {
    // The trailing dot in the prefix leaves out kept.zip itself and catches names that extend it.
    EXPECT_FALSE(entry.path().filename().string().starts_with("kept.zip.")) << "no temporary left";
  }
}

TEST_F(RkZipPackTest, PackedArchivesUnpackToTheSameFiles) {
  ASSERT_EQ(Zip(m_scratch / "round.zip", Pattern("logs") + u"\\*.*"), S_OK);
  // The folder must be there first, because unpacking into a missing one fails.
  std::filesystem::create_directory(m_scratch / "back");
  ASSERT_EQ(Unzip(m_scratch / "round.zip", m_scratch / "back"), S_OK);
  EXPECT_EQ(testsupport::FolderTree(m_scratch / "back"), testsupport::FolderTree(m_scratch / "logs"));
}

}  // namespace
