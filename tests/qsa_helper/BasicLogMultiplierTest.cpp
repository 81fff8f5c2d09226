#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

using logtest::ParseLine;
using logtest::RecordingOutput;

TEST(BasicLogMultiplierTest, WithoutOutputsItIsSuspendedAndTakesNothing) {
  C_BasicLog_LogOut_Multiplier multiplier;
  EXPECT_TRUE(multiplier.IsSuspended());
  EXPECT_EQ(multiplier.GetLevel(), 0);
  EXPECT_EQ(multiplier.GetMaxDepth(), 0u);
  EXPECT_EQ(multiplier.GetFlags(), 0u);
  C_BasicLog_Log log(&multiplier);
  LogPrintf(&log, LOG_EMERG, u"nowhere");
  multiplier.WriteLine(LOG_EMERG, u"nowhere");
}

TEST(BasicLogMultiplierTest, ReportsTheMostPermissiveValuesOfItsOutputs) {
  RecordingOutput ring(LOG_ERR, BASICLOG_FLAG_NUMBER, 255);
  RecordingOutput file(LOG_DEBUG, BASICLOG_FLAG_TIME | BASICLOG_FLAG_IDS, 40);
  RecordingOutput negative(-5, 0, 0);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&negative);
  EXPECT_EQ(multiplier.GetLevel(), 0);  // never below 0
  multiplier.AddOutput(&ring);
  multiplier.AddOutput(&file);
  EXPECT_EQ(multiplier.GetLevel(), LOG_DEBUG);
  EXPECT_EQ(multiplier.GetMaxDepth(), 255u);
  EXPECT_EQ(multiplier.GetFlags(), BASICLOG_FLAG_NUMBER | BASICLOG_FLAG_TIME | BASICLOG_FLAG_IDS);
}

TEST(BasicLogMultiplierTest, SuspendedOnlyWhenEveryOutputIs) {
  RecordingOutput a, b;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  a.SetSuspended(TRUE);
  EXPECT_FALSE(multiplier.IsSuspended());
  b.SetSuspended(TRUE);
  EXPECT_TRUE(multiplier.IsSuspended());
}

class BasicLogMultiplierLogTest : public logtest::FixedClockTest {};

TEST_F(BasicLogMultiplierLogTest, EachOutputGetsTheLinesOfItsOwnLevel) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.SetLevel(LOG_ERR);
  RecordingOutput file(LOG_DEBUG);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&ring);
  multiplier.AddOutput(&file);
  C_BasicLog_Log log(&multiplier);

  LogPrintf(&log, LOG_NOTICE, u"notice");
  LogPrintf(&log, LOG_ERR, u"error");
  LogPrintf(&log, LOG_DEBUG2, u"too detailed");

  ASSERT_EQ(file.lines.size(), 2u);
  EXPECT_EQ(ParseLine(file.lines[0].text)->text, u"notice");
  EXPECT_EQ(ParseLine(file.lines[1].text)->text, u"error");
  std::u16string held;
  ring.ReadAll([](LPCWSTR text, UINT count, void* c) { static_cast<std::u16string*>(c)->assign(text, count); }, &held);
  // The ring buffer has the error line only, the same line the file output got.
  EXPECT_EQ(held, file.lines[1].text + u"\r\n");
}

TEST_F(BasicLogMultiplierLogTest, SetLevelReachesEveryOutput) {
  RecordingOutput a(LOG_ERR), b(LOG_DEBUG4);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  multiplier.SetLevel(LOG_WARNING);
  EXPECT_EQ(a.GetLevel(), LOG_WARNING);
  EXPECT_EQ(b.GetLevel(), LOG_WARNING);
  multiplier.WriteLine(LOG_NOTICE, u"above");
  EXPECT_TRUE(a.lines.empty());
  EXPECT_TRUE(b.lines.empty());
}

TEST(BasicLogMultiplierTest, RemoveOutputTakesEveryOccurrence) {
  RecordingOutput a, b;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  multiplier.AddOutput(&a);
  multiplier.WriteLine(LOG_ERR, u"x");
  EXPECT_EQ(a.lines.size(), 2u);
  multiplier.RemoveOutput(&a);
  multiplier.WriteLine(LOG_ERR, u"y");
  EXPECT_EQ(a.lines.size(), 2u);
  EXPECT_EQ(b.lines.size(), 2u);
  multiplier.RemoveOutput(&b);
  EXPECT_TRUE(multiplier.IsSuspended());
}

// Outputs join and leave under the log's lock while other threads log through the multiplier: the output that stays
// gets every line whole.
TEST_F(BasicLogMultiplierLogTest, OutputsChangeUnderTheLogLockWhileThreadsWrite) {
  constexpr int kWriters = 4;
  constexpr int kLines = 500;
  C_BasicLog_LogOut_RingBuffer ring;
  C_BasicLog_LogOut_RingBuffer extra;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&ring);
  C_BasicLog_Log log(&multiplier);
  std::atomic<int> running{kWriters};
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < kLines; ++i) LogPrintf(&log, LOG_ERR, u"busy %d", i);
      --running;
    });
  }
  for (int i = 0; running > 0; ++i) {
    CSingleLock hold(&log.GetLock(), TRUE);
    if (i % 2 == 0) {
      multiplier.AddOutput(&extra);
    } else {
      multiplier.RemoveOutput(&extra);
    }
  }
  for (auto& writer : writers) writer.join();
  std::u16string held;
  ring.ReadAll([](LPCWSTR text, UINT count, void* c) { static_cast<std::u16string*>(c)->assign(text, count); }, &held);
  size_t lines = 0;
  for (size_t start = 0; start < held.size(); ++lines) {
    const size_t end = held.find(u"\r\n", start);
    ASSERT_NE(end, std::u16string::npos);
    ASSERT_TRUE(ParseLine(held.substr(start, end - start)).has_value());
    start = end + 2;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kWriters * kLines));
}

}  // namespace
