// The delayed log file output: buffer sizes by level, lines still waiting when it is destroyed reach the file
// before it is stored, and many threads logging through the log lose no line and keep each thread's order while
// the writer swaps buffers under them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LogFileTestSupport.h"
#include "platform/system/DebugOutput.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa_helper/BasicLogLog.h"
#include "support/ScopedEnvironment.h"

namespace {

using namespace logfiletest;

const std::u16string kFolder = u"C:\\x\\";

class BasicLogLogOutFileDelayedTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(Linux(kFolder)); }

  testsupport::TempRoot m_root;
};

TEST_F(BasicLogLogOutFileDelayedTest, BuffersAreSizedByLevel) {
  const struct {
    int level;
    DWORD chars;
  } cases[] = {{LOG_ERR, 131072},    {LOG_NOTICE, 262144}, {LOG_INFO, 524288},    {LOG_DEBUG, 2097152},
               {LOG_DEBUG2, 2097152}, {LOG_DEBUG3, 2097152}, {LOG_DEBUG4, 131072}, {255, 131072}};
  for (const auto& c : cases) {
    EXPECT_EQ(C_BasicLog_LogOut_File_Delayed::BufferCharsForLevel(c.level), c.chars) << c.level;
  }
  C_BasicLog_LogOut_File_Delayed output((kFolder + u"sized.LOG").c_str(), LOG_DEBUG, 0, 0);
  EXPECT_EQ(output.GetBufferChars(), 2097152u);
}

TEST_F(BasicLogLogOutFileDelayedTest, StartingTheWriterIsAnnouncedOnTheDebuggerOutput) {
  const testsupport::ScopedEnvironment debugOutput(kDebugOutputVariable, "1");
  testing::internal::CaptureStderr();
  { C_BasicLog_LogOut_File_Delayed output((kFolder + u"announced.LOG").c_str(), LOG_ERR, 0, 0); }
  const std::string announced = testing::internal::GetCapturedStderr();
  EXPECT_EQ(announced.find("*beginthread* tid=0x"), 0u) << announced;
  EXPECT_NE(announced.find(") C_BasicLog_LogOut_File_Delayed(filename=C:\\x\\announced.LOG)\r\n"), std::string::npos)
      << announced;
}

TEST_F(BasicLogLogOutFileDelayedTest, LinesStillWaitingAreWrittenBeforeTheFileIsStored) {
  const std::u16string stored = kFolder + u"app.CRP";
  std::u16string expected(1, kBom);
  {
    C_BasicLog_LogOut_File_Delayed output(stored.c_str(), LOG_ERR, 0, 0);
    for (int i = 0; i < 2000; ++i) {
      const std::u16string line = u"waiting line " + Utf8ToUtf16(std::to_string(i));
      output.WriteLine(LOG_ERR, line.c_str());
      expected += line + u"\r\n";
    }
    output.WriteLine(LOG_WARNING, u"not taken");
  }
  EXPECT_EQ(DecryptedText(stored), expected);
  EXPECT_FALSE(fs::exists(Linux(CacheFolder() + u"app.LOG")));
}

TEST_F(BasicLogLogOutFileDelayedTest, ManyThreadsLoggingLoseNoLineAndEndCleanly) {
  constexpr int kThreads = 8;
  constexpr int kLines = 3000;
  const std::u16string file = kFolder + u"load.LOG";
  {
    // Level 10 has the smallest buffers, so writers keep meeting a full buffer and wait for the swap.
    C_BasicLog_LogOut_File_Delayed output(file.c_str(), LOG_DEBUG4, 0, 0);
    C_BasicLog_Log log(&output);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) {
          LogPrintf(&log, LOG_ERR, u"thread %ld line %ld %s", static_cast<LONG>(t), static_cast<LONG>(i),
                    u"padding padding padding padding padding padding padding padding");
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  const std::u16string text = ReadText(Linux(file));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], kBom);
  std::map<int, int> next;
  size_t lines = 0;
  for (size_t start = 1; start < text.size();) {
    const size_t end = text.find(u"\r\n", start);
    ASSERT_NE(end, std::u16string::npos);
    const std::string line = Utf16ToUtf8(text.substr(start, end - start));
    const size_t at = line.find("thread ");
    ASSERT_NE(at, std::string::npos) << line;
    int thread = -1;
    int number = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "thread %d line %d", &thread, &number), 2) << line;
    EXPECT_EQ(number, next[thread]) << line;
    next[thread] = number + 1;
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

}  // namespace
