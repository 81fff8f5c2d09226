// The class library's file search: FindFile then one FindNextFile per match, the last returning FALSE while its
// match stays readable; paths are the pattern's folder made full and the match's name.
#include "platform/mfc/CFileFind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"

namespace {

namespace fs = std::filesystem;

class CFileFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvek-filefind-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    for (const char* name : {"one.log", "two.log", "three.txt"}) std::ofstream(m_folder + "/" + name) << name;
    m_windows = platform::MapToWindows(m_folder);
    m_previous = platform::CurrentDirectoryPath();
  }
  void TearDown() override {
    SetCurrentDirectoryW(m_previous.c_str());
    fs::remove_all(m_folder);
  }

  // Every path the search steps to.
  static std::set<std::u16string> Walk(CFileFind& find) {
    std::set<std::u16string> paths;
    BOOL more = TRUE;
    while (more) {
      more = find.FindNextFile();
      paths.insert(find.GetFilePath().GetString());
    }
    return paths;
  }

  std::string m_folder;
  std::u16string m_windows;
  std::u16string m_previous;
};

TEST_F(CFileFindTest, StepsThroughEveryMatchAndTheLastStepIsFalse) {
  CFileFind find;
  ASSERT_TRUE(find.FindFile((m_windows + u"\\*.LOG").c_str()));
  EXPECT_TRUE(find.GetFilePath().IsEmpty()) << "no match before the first step";
  EXPECT_EQ(Walk(find), (std::set<std::u16string>{m_windows + u"\\one.log", m_windows + u"\\two.log"}));
  EXPECT_FALSE(find.FindNextFile());
}

TEST_F(CFileFindTest, OneFileByItsPath) {
  CFileFind find;
  ASSERT_TRUE(find.FindFile((m_windows + u"/three.txt").c_str()));
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_EQ(std::u16string(find.GetFilePath().GetString()), m_windows + u"\\three.txt");
}

TEST_F(CFileFindTest, NothingMatchingIsFalse) {
  CFileFind find;
  EXPECT_FALSE(find.FindFile((m_windows + u"\\missing.txt").c_str()));
  EXPECT_FALSE(find.FindFile((m_windows + u"\\no-folder\\*.*").c_str()));
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_FALSE(find.FindFile((m_windows + u"\\*.*").c_str(), 1));
}

TEST_F(CFileFindTest, NullNameSearchesTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(m_windows.c_str()));
  CFileFind find;
  ASSERT_TRUE(find.FindFile());
  const std::set<std::u16string> paths = Walk(find);
  EXPECT_TRUE(paths.count(m_windows + u"\\one.log"));
  EXPECT_TRUE(paths.count(m_windows + u"\\three.txt"));
  ASSERT_TRUE(find.FindFile(u"t*.*"));
  EXPECT_EQ(Walk(find), (std::set<std::u16string>{m_windows + u"\\two.log", m_windows + u"\\three.txt"}));
}

}  // namespace
