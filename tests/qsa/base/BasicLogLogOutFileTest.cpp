// The log file output on a temporary drive C:: plain files with their byte-order mark, the banner, the encrypted
// and packed modes with their live file in the browser cache folder (read back with the decryption and with the
// unzip program), stored logs that cannot be restored set aside, the cut-back, and files only the owner may open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogFileTestSupport.h"
#include "platform/system/Module.h"
#include "qsa/base/BasicLogLogOutFile.h"
#include "qsa/base/BasicLogLogOutFileStaging.h"
#include "support/ChildProcess.h"

namespace {

using namespace logfiletest;

const std::u16string kFolder = u"C:\\x\\";

class BasicLogLogOutFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Linux(kFolder));
    // The ZIP library lies beside the component library; loaded once, the bridge finds it by name.
    const std::string zipModule = fs::path(ORVEK_COMPONENT_LIBRARY).parent_path() / "libRkZip_u_x64.so";
    ASSERT_NE(LoadLibraryW(platform::MapToWindows(zipModule).c_str()), nullptr);
  }

  std::vector<std::string> FolderNames(const std::u16string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Linux(folder))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempRoot m_root;
};

TEST_F(BasicLogLogOutFileTest, PlainFileTakesTheLinesOfItsLevelBehindAByteOrderMark) {
  {
    C_BasicLog_LogOut_File output((kFolder + u"app.LOG").c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(output.GetMode(), C_BasicLog_LogOutFileStore::eModePlain);
    EXPECT_EQ(output.GetFileName(), CString((kFolder + u"app.LOG").c_str()));
    output.WriteLine(LOG_ERR, u"first");
    output.WriteLine(LOG_WARNING, u"too detailed");
    output.WriteLine(LOG_CRIT, u"second");
    output.WriteLine(LOG_ERR, nullptr);
  }
  EXPECT_EQ(ReadText(Linux(kFolder + u"app.LOG")), std::u16string(1, kBom) + u"first\r\nsecond\r\n");
  EXPECT_EQ(Permissions(Linux(kFolder + u"app.LOG")), 0600u);
}

TEST_F(BasicLogLogOutFileTest, LevelOfTheBannerStartsTheFileWithIt) {
  { C_BasicLog_LogOut_File output((kFolder + u"app.log").c_str(), C_BasicLog_LogOut_File::kBannerLevel, 0, 0); }
  const std::u16string dashes(57, u'-');
  EXPECT_EQ(ReadText(Linux(kFolder + u"app.log")), std::u16string(1, kBom) + u"\r\n" + dashes +
                                                       u"\r\n   START OF NEW LOGGING INSTANCE\r\n" + dashes +
                                                       u"\r\n\r\n");
}

TEST_F(BasicLogLogOutFileTest, EncryptedFileIsRestoredIntoTheCacheFolderAndStoredAgain) {
  const std::u16string stored = kFolder + u"app.CRP";
  const std::u16string live = CacheFolder() + u"app.LOG";
  WriteEncrypted(stored, std::u16string(1, kBom) + u"earlier run\r\n");
  {
    C_BasicLog_LogOut_File output(stored.c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(output.GetMode(), C_BasicLog_LogOutFileStore::eModeEncrypted);
    EXPECT_EQ(output.GetFileName(), CString(live.c_str()));
    EXPECT_FALSE(fs::exists(Linux(stored)));
    EXPECT_EQ(ReadText(Linux(live)), std::u16string(1, kBom) + u"earlier run\r\n");
    EXPECT_EQ(Permissions(Linux(live)), 0600u);
    output.WriteLine(LOG_ERR, u"this run");
  }
  EXPECT_FALSE(fs::exists(Linux(live)));
  EXPECT_EQ(Permissions(Linux(stored)), 0600u);
  EXPECT_EQ(DecryptedText(stored), std::u16string(1, kBom) + u"earlier run\r\nthis run\r\n");
  EXPECT_EQ(FolderNames(CacheFolder()), std::vector<std::string>{}) << "the private folder of the restore is gone";
}

TEST_F(BasicLogLogOutFileTest, PackedFileEndsAsAnArchiveHoldingTheEncryptedFile) {
  const std::u16string configured = kFolder + u"app.zip";
  {
    C_BasicLog_LogOut_File output(configured.c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(output.GetMode(), C_BasicLog_LogOutFileStore::eModePacked);
    EXPECT_EQ(output.GetStoredName(), CString((kFolder + u"app.CRP").c_str()));
    output.WriteLine(LOG_ERR, u"packed line");
  }
  EXPECT_EQ(FolderNames(kFolder), std::vector<std::string>{"app.ZIP"});
  EXPECT_EQ(Permissions(Linux(kFolder + u"app.ZIP")), 0600u);
  EXPECT_FALSE(fs::exists(Linux(CacheFolder() + u"app.LOG")));
  const std::string listing = (Linux(kFolder) / "listing.txt").string();
  ASSERT_EQ(testsupport::RunShell("unzip -Z1 '" + Linux(kFolder + u"app.ZIP").string() + "' > '" + listing + "'"), 0);
  EXPECT_EQ(ReadBytes(listing), "app.CRP\n");
  fs::remove(listing);

  // The next run unpacks the archive and continues its text.
  {
    C_BasicLog_LogOut_File output(configured.c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(ReadText(Linux(CacheFolder() + u"app.LOG")), std::u16string(1, kBom) + u"packed line\r\n");
    output.WriteLine(LOG_ERR, u"second run");
  }
  ASSERT_EQ(testsupport::RunShell("cd '" + Linux(kFolder).string() + "' && unzip -q app.ZIP && rm app.ZIP"), 0);
  EXPECT_EQ(DecryptedText(kFolder + u"app.CRP"), std::u16string(1, kBom) + u"packed line\r\nsecond run\r\n");
}

TEST_F(BasicLogLogOutFileTest, UnpackingTakesOnlyTheEncryptedLogOutOfTheArchive) {
  const fs::path folder = Linux(kFolder);
  WriteEncrypted(kFolder + u"app.CRP", std::u16string(1, kBom) + u"kept\r\n");
  WriteBytes(folder / "other.txt", "not a log");
  ASSERT_EQ(testsupport::RunShell("cd '" + folder.string() + "' && zip -q app.ZIP app.CRP other.txt && rm app.CRP other.txt"),
            0);
  {
    C_BasicLog_LogOut_File output((kFolder + u"app.ZIP").c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(FolderNames(kFolder), std::vector<std::string>{});
    EXPECT_EQ(ReadText(Linux(CacheFolder() + u"app.LOG")), std::u16string(1, kBom) + u"kept\r\n");
  }
}

TEST_F(BasicLogLogOutFileTest, StoredLogThatCannotBeReadIsSetAsideAndTheRunStartsAfresh) {
  const std::u16string stored = kFolder + u"app.CRP";
  const std::u16string aside = kFolder + u"app.unreadable.CRP";
  WriteBytes(Linux(aside), "an older unreadable log");
  WriteBytes(Linux(stored), std::string(64, 'x'));
  {
    C_BasicLog_LogOut_File output(stored.c_str(), LOG_ERR, 0, 0);
    EXPECT_EQ(ReadBytes(Linux(aside)), std::string(64, 'x'));
    output.WriteLine(LOG_ERR, u"fresh");
  }
  EXPECT_EQ(DecryptedText(stored), std::u16string(1, kBom) + u"fresh\r\n");
  EXPECT_EQ(ReadBytes(Linux(aside)), std::string(64, 'x'));
}

TEST_F(BasicLogLogOutFileTest, StoredLogBesideALiveFileOfACrashedRunIsSetAside) {
  const std::u16string stored = kFolder + u"app.CRP";
  WriteEncrypted(stored, std::u16string(1, kBom) + u"stored\r\n");
  WriteBytes(Linux(CacheFolder() + u"app.LOG"), Utf16Bytes(std::u16string(1, kBom) + u"crashed run\r\n"));
  { C_BasicLog_LogOut_File output(stored.c_str(), LOG_ERR, 0, 0); }
  EXPECT_EQ(DecryptedText(kFolder + u"app.unreadable.CRP"), std::u16string(1, kBom) + u"stored\r\n");
  EXPECT_EQ(DecryptedText(stored), std::u16string(1, kBom) + u"crashed run\r\n");
}

struct CutCase {
  const char* name;
  int minSize;
  int maxSize;
  std::u16string before;  // behind the byte-order mark
  std::u16string after;   // behind the byte-order mark, before the appended line
};

TEST_F(BasicLogLogOutFileTest, CutBackKeepsWholeLinesOfTheLastMinimumBytesBehindAByteOrderMark) {
  const CutCase cases[] = {
      // 30 bytes; the last 10 start inside "gh", so the text after its line break stays.
      {"past the maximum", 10, 20, u"abcdef\r\ngh\r\nij", u"ij"},
      {"minimum equals maximum", 20, 20, u"abcdef\r\ngh\r\nij", u"abcdef\r\ngh\r\nij"},
      {"both 0", 0, 0, u"abcdef\r\ngh\r\nij", u"abcdef\r\ngh\r\nij"},
      {"not above the maximum", 10, 30, u"abcdef\r\ngh\r\nij", u"abcdef\r\ngh\r\nij"},
      {"no line break in the kept part", 6, 20, u"abcdef\r\nghijkl", u""},
      {"several line breaks in a row", 12, 20, u"abcdefg\r\n\r\n\nhi", u"hi"},
  };
  const std::u16string file = kFolder + u"cut.LOG";
  for (const CutCase& c : cases) {
    WriteBytes(Linux(file), Utf16Bytes(std::u16string(1, kBom) + c.before));
    { C_BasicLog_LogOut_File output(file.c_str(), LOG_ERR, c.minSize, c.maxSize); output.WriteLine(LOG_ERR, u"new"); }
    EXPECT_EQ(ReadText(Linux(file)), std::u16string(1, kBom) + c.after + u"new\r\n") << c.name;
  }
}

TEST_F(BasicLogLogOutFileTest, LinesPastTheLimitsKeepTheFileWholeLinesBehindItsByteOrderMark) {
  const std::u16string file = kFolder + u"limits.LOG";
  constexpr int kMin = 2000;
  constexpr int kMax = 4000;
  C_BasicLog_LogOut_File output(file.c_str(), LOG_ERR, kMin, kMax);
  for (int i = 0; i < 500; ++i) {
    output.WriteLine(LOG_ERR, (u"line " + Utf8ToUtf16(std::to_string(i))).c_str());
    const std::u16string text = ReadText(Linux(file));
    ASSERT_EQ(text[0], kBom) << i;
    ASSERT_EQ(text.compare(1, 5, u"line "), 0) << i;
    ASSERT_LE(fs::file_size(Linux(file)), static_cast<uintmax_t>(kMax + 24)) << i;
  }
  const std::u16string text = ReadText(Linux(file));
  EXPECT_NE(text.find(u"line 499\r\n"), std::u16string::npos);
  EXPECT_GE(fs::file_size(Linux(file)), static_cast<uintmax_t>(kMin / 2));
}

TEST_F(BasicLogLogOutFileTest, AFileLeftEmptyGetsItsByteOrderMark) {
  const std::u16string file = kFolder + u"empty.LOG";
  WriteBytes(Linux(file), "");
  C_BasicLog_LogOut_File output(file.c_str(), LOG_ERR, 0, 0);
  output.WriteLine(LOG_ERR, u"x");
  EXPECT_EQ(ReadText(Linux(file)), std::u16string(1, kBom) + u"x\r\n");
}

TEST_F(BasicLogLogOutFileTest, LineToAFolderThatCannotHoldTheFileIsLost) {
  const std::u16string file = u"C:\\missing\\app.LOG";
  C_BasicLog_LogOut_File output(file.c_str(), LOG_ERR, 0, 0);
  output.WriteLine(LOG_ERR, u"lost");
  EXPECT_FALSE(output.OpenForAppend().IsOpen());
  EXPECT_FALSE(fs::exists(Linux(u"C:\\missing")));
}

TEST_F(BasicLogLogOutFileTest, StagingFolderIsTheOwnersAloneAndGoesWithAllItHolds) {
  fs::path made;
  {
    const C_BasicLog_StagingFolder staging(CString(kFolder.c_str()));
    ASSERT_TRUE(staging.IsReady());
    made = Linux(std::u16string(staging.GetPath().GetString()));
    EXPECT_EQ(Permissions(made), 0700u);
    WriteBytes(made / "inside" / "file", "x");
    const C_BasicLog_StagingFolder second(CString(kFolder.c_str()));
    EXPECT_NE(second.GetPath(), staging.GetPath());
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_FALSE(C_BasicLog_StagingFolder(CString(u"C:\\missing")).IsReady());
}

}  // namespace
