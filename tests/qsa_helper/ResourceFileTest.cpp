// Resources of another module read like a file: reads bounded by what is left, seeks that answer the length or
// throw at the end, the second search as an HTML resource with its logged miss, strings cut at the buffer limit, and
// modules opened as data: the component library's own table read from its file without running any of its code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LogTestSupport.h"
#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/ResourceFile.h"
#include "support/ResourceBundleWriter.h"
#include "support/TempRoot.h"

namespace {

constexpr WORD kTenBytes = 101;
constexpr WORD kHtmlOnly = 102;
constexpr UINT kShortString = 17;
constexpr UINT kLongString = 18;
constexpr size_t kLongStringChars = 5000;

class ResourceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.DriveC());
    const std::u16string longText(kLongStringChars, u'x');
    testsupport::WriteBytes(root_.DriveC() + "/pack.dll",
                            testsupport::BundleBytes({{10, kTenBytes, 0, "0123456789"},
                                                      {23, kHtmlOnly, 0, "<html>page</html>"},
                                                      {6, 2, 0, testsupport::StringBlock({u"", u"Hallo", longText})}}));
    output_ = std::make_unique<logtest::RecordingOutput>();
    log_ = std::make_unique<C_BasicLog_Log>(output_.get());
    g_pBasicLog = log_.get();
  }
  void TearDown() override { g_pBasicLog = nullptr; }

  // The lines of the error reports the log received.
  size_t ErrorReports() const {
    size_t reports = 0;
    for (const logtest::RecordedLine& line : output_->lines) {
      if (line.text.find(u"LOG_WRITE_ERROR_2[File: ResourceFile, Line: ") != std::u16string::npos) {
        EXPECT_EQ(line.level, LOG_DEBUG);
        ++reports;
      }
    }
    return reports;
  }

  testsupport::TempRoot root_;
  std::unique_ptr<logtest::RecordingOutput> output_;
  std::unique_ptr<C_BasicLog_Log> log_;
};

TEST_F(ResourceFileTest, ReadsOfTenBytesGiveFourFourTwoThenNothing) {
  CResourceFile file(u"C:\\pack.dll");
  ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(kTenBytes), 0, nullptr, RT_RCDATA));
  EXPECT_EQ(file.GetLength(), 10u);
  char buffer[4] = {};
  std::string read;
  std::vector<UINT> counts;
  for (int i = 0; i < 4; ++i) {
    const UINT count = file.Read(buffer, sizeof buffer);
    counts.push_back(count);
    read.append(buffer, count);
  }
  EXPECT_EQ(counts, (std::vector<UINT>{4, 4, 2, 0}));
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(ErrorReports(), 0u);
}

TEST_F(ResourceFileTest, AHugeCountReadsOnlyWhatIsLeft) {
  CResourceFile file(u"C:\\pack.dll");
  ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(kTenBytes), 0, nullptr, RT_RCDATA));
  file.Seek(7, CFile::begin);
  auto buffer = std::make_unique<char[]>(3);
  EXPECT_EQ(file.Read(buffer.get(), 0xFFFFFFFFu), 3u);
  EXPECT_EQ(std::string(buffer.get(), 3), "789");
  EXPECT_EQ(file.Read(buffer.get(), 0xFFFFFFFFu), 0u);
}

struct SeekCase {
  LONG offset;
  UINT origin;
  bool throws;
  // The byte read next when the seek does not throw.
  char next;
};

class ResourceFileSeekTest : public ResourceFileTest, public testing::WithParamInterface<SeekCase> {};

TEST_P(ResourceFileSeekTest, AnswersTheLengthBeforeTheEndAndThrowsAtIt) {
  CResourceFile file(u"C:\\pack.dll");
  ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(kTenBytes), 0, nullptr, RT_RCDATA));
  char first = 0;
  ASSERT_EQ(file.Read(&first, 1), 1u) << "the current position is 1";
  const SeekCase& seek = GetParam();
  if (!seek.throws) {
    EXPECT_EQ(file.Seek(seek.offset, seek.origin), 10u) << "the length, not the position";
    char next = 0;
    EXPECT_EQ(file.Read(&next, 1), 1u);
    EXPECT_EQ(next, seek.next);
    return;
  }
  try {
    file.Seek(seek.offset, seek.origin);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* error) {
    EXPECT_EQ(error->m_cause, CFileException::badSeek);
    EXPECT_EQ(error->m_lOsError, -1);
    EXPECT_TRUE(error->m_strFileName.IsEmpty());
    error->Delete();
  }
  char next = 0;
  EXPECT_EQ(file.Read(&next, 1), 0u) << "the position keeps its new value";
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceFileSeekTest,
                         testing::Values(SeekCase{3, CFile::end, false, '7'}, SeekCase{0, CFile::begin, false, '0'},
                                         SeekCase{4, CFile::current, false, '5'}, SeekCase{10, CFile::end, false, '0'},
                                         SeekCase{9, CFile::begin, false, '9'}, SeekCase{0, CFile::end, true, 0},
                                         SeekCase{10, CFile::begin, true, 0}, SeekCase{9, CFile::current, true, 0},
                                         SeekCase{-1, CFile::begin, true, 0}, SeekCase{-1, CFile::end, true, 0}));

TEST_F(ResourceFileTest, ANameOnlyThereAsHtmlIsFoundBySecondSearchWithOneLoggedMiss) {
  CResourceFile file(u"C:\\pack.dll");
  ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(kHtmlOnly), 0, nullptr, RT_RCDATA));
  EXPECT_EQ(file.GetLength(), 17u);
  EXPECT_EQ(ErrorReports(), 1u);
}

TEST_F(ResourceFileTest, AMissingResourceIsLoggedTwiceAndReportedInTheRecord) {
  CResourceFile file(u"C:\\pack.dll");
  CFileException error;
  EXPECT_FALSE(file.Open(MAKEINTRESOURCEW(999), 0, &error, RT_RCDATA));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, -1);
  EXPECT_EQ(ErrorReports(), 2u);
  EXPECT_FALSE(file.Open(MAKEINTRESOURCEW(999), 0, nullptr, RT_RCDATA)) << "no record is needed";
}

TEST_F(ResourceFileTest, StringsAreReadAndCutAtTheBufferLimit) {
  CResourceFile file(u"C:\\pack.dll");
  EXPECT_EQ(file.LoadString(kShortString), u"Hallo");
  EXPECT_EQ(file.LoadString(kLongString).GetLength(), CResourceFile::kMaxStringChars - 1);
  EXPECT_TRUE(file.LoadString(16).IsEmpty());
  EXPECT_TRUE(file.LoadString(4000).IsEmpty());
}

TEST_F(ResourceFileTest, AModuleThatCannotBeLoadedGivesNothing) {
  std::ofstream(root_.DriveC() + "/notes.dll") << "not a module";
  for (const char16_t* name : {u"C:\\missing.dll", u"C:\\notes.dll"}) {
    CResourceFile file(name);
    EXPECT_TRUE(file.LoadString(kShortString).IsEmpty()) << Utf16ToUtf8(name);
    CFileException error;
    EXPECT_FALSE(file.Open(MAKEINTRESOURCEW(kTenBytes), 0, &error, RT_RCDATA));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(file.Read(nullptr, 10), 0u);
  }
}

TEST_F(ResourceFileTest, WriteFlushAndCloseKeepTheModule) {
  CResourceFile file(u"C:\\pack.dll");
  ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(kTenBytes), 0, nullptr, RT_RCDATA));
  file.Write("zz", 2);
  file.Flush();
  EXPECT_EQ(file.GetBufferPtr(0), 0u);
  file.Close();
  EXPECT_EQ(file.LoadString(kShortString), u"Hallo") << "the module stays until destruction";
  char buffer[10] = {};
  EXPECT_EQ(file.Read(buffer, 10), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

// The first strings of the component's table without escapes, as the build put them into the library.
std::vector<std::pair<UINT, std::u16string>> PlainComponentStrings() {
  std::ifstream table(ORVEK_SOURCE_DIR "/resources/strings/de.txt");
  std::vector<std::pair<UINT, std::u16string>> strings;
  std::string line;
  while (std::getline(table, line) && strings.size() < 3) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] < '0' || line[0] > '9' || tab == std::string::npos) continue;
    if (line.find('\\') != std::string::npos) continue;
    strings.emplace_back(static_cast<UINT>(std::stoul(line.substr(0, tab))), Utf8ToUtf16(line.substr(tab + 1)));
  }
  return strings;
}

TEST_F(ResourceFileTest, TheComponentLibraryIsReadAsDataWithoutRunningIt) {
  const std::u16string library = platform::MapToWindows(ORVEK_COMPONENT_LIBRARY);
  const HMODULE component = platform::ComponentModule();
  {
    CResourceFile file(library.c_str());
    const auto strings = PlainComponentStrings();
    ASSERT_FALSE(strings.empty());
    for (const auto& [id, text] : strings) EXPECT_EQ(file.LoadString(id), text.c_str()) << id;
    ASSERT_TRUE(file.Open(MAKEINTRESOURCEW(1), 0, nullptr, RT_VERSION));
    EXPECT_GT(file.GetLength(), 0u);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr) << "the library is not mapped as code";
    EXPECT_EQ(platform::ComponentModule(), component) << "its start-up code did not run";
  }
}

}  // namespace
