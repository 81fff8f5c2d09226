// The class library's file over the file handles: open flags, reads, writes, seeks and lengths, the exceptions of
// the calls without a result, and the cause a system error stands for.
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MfcTestPrint.h"
#include "platform/types/ErrorCodes.h"
#include "support/TempRoot.h"

namespace {

class CFileTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.DriveC()); }
  std::string Contents(const std::string& name) const {
    std::ifstream in(root_.DriveC() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testsupport::TempRoot root_;
};

TEST_F(CFileTest, WritesReadsSeeksAndKnowsItsLength) {
  CFile file;
  ASSERT_TRUE(file.Open(u"C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite));
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.GetPosition(), 10u);
  EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u) << "at the end";
  EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
  EXPECT_EQ(file.Seek(3, CFile::current), 5u);
  EXPECT_EQ(file.GetFilePath(), u"C:\\data.bin");
  file.Flush();
  file.Close();
  EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Contents("data.bin"), "0123456789");
  EXPECT_EQ(file.GetBufferPtr(0), 0u);
}

TEST_F(CFileTest, CreateTruncatesUnlessNoTruncateIsGiven) {
  std::ofstream(root_.DriveC() + "/keep.txt") << "old";
  {
    CFile file(u"C:\\keep.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    EXPECT_EQ(file.GetLength(), 3u);
  }
  {
    CFile file(u"C:\\keep.txt", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetLength(), 0u);
  }
  CFile reader(u"C:\\keep.txt", CFile::modeRead);
  try {
    reader.Write("x", 1);
    ADD_FAILURE() << "a file opened for reading was written";
  } catch (CFileException* error) {
    EXPECT_EQ(error->m_cause, CFileException::accessDenied);
    error->Delete();
  }
}

TEST_F(CFileTest, AMissingFileIsReportedInTheRecordOrThrown) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(u"C:\\none.txt", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(error.m_strFileName, u"C:\\none.txt");
  WCHAR text[128] = {};
  ASSERT_TRUE(error.GetErrorMessage(text, 128));
  EXPECT_NE(std::u16string(text).find(u"C:\\none.txt"), std::u16string::npos);
  try {
    CFile thrown(u"C:\\none\\x.txt", CFile::modeRead);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* thrown) {
    EXPECT_EQ(thrown->m_cause, CFileException::badPath);
    EXPECT_EQ(thrown->m_strFileName, u"C:\\none\\x.txt");
    thrown->Delete();
  }
}

TEST(CFileExceptionTest, SystemErrorsStandForTheirCauses) {
  const struct {
    LONG error;
    int cause;
  } cases[] = {{ERROR_SUCCESS, CFileException::none},
               {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
               {ERROR_PATH_NOT_FOUND, CFileException::badPath},
               {ERROR_ACCESS_DENIED, CFileException::accessDenied},
               {ERROR_INVALID_HANDLE, CFileException::invalidFile},
               {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
               {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
               {ERROR_DISK_FULL, CFileException::diskFull},
               {ERROR_HANDLE_EOF, CFileException::endOfFile},
               {ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException}};
  for (const auto& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
}

TEST(CFileExceptionTest, AnUnopenedFileThrowsOnItsCalls) {
  CFile file;
  try {
    file.GetLength();
    ADD_FAILURE() << "no exception";
  } catch (CFileException* error) {
    EXPECT_EQ(error->m_cause, CFileException::invalidFile);
    error->Delete();
  }
  file.Flush();
  file.Close();
}

}  // namespace
