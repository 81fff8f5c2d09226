#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

using logtest::ParseLine;

void Collect(LPCWSTR text, UINT count, void* context) { static_cast<std::u16string*>(context)->append(text, count); }

std::u16string ReadAll(C_BasicLog_LogOut_RingBuffer& ring) {
  std::u16string text;
  ring.ReadAll(&Collect, &text);
  return text;
}

TEST(BasicLogRingBufferTest, StartsAtLevelNineWithThreeMegabytesAndAllPrefixParts) {
  C_BasicLog_LogOut_RingBuffer ring;
  EXPECT_EQ(ring.GetLevel(), LOG_DEBUG3);
  EXPECT_EQ(ring.GetMaxDepth(), 255u);
  EXPECT_EQ(ring.GetFlags(), BASICLOG_FLAGS_ALL);
  EXPECT_FALSE(ring.IsSuspended());
  const std::u16string line(1572864 - 2, u'x');  // exactly the default capacity with its line break
  ring.WriteLine(LOG_ERR, line.c_str());
  ring.WriteLine(LOG_ERR, u"y");
  const std::u16string held = ReadAll(ring);
  EXPECT_EQ(held.size(), 1572864u);
  EXPECT_TRUE(held.ends_with(u"xx\r\ny\r\n"));
}

TEST(BasicLogRingBufferTest, KeepsLinesWithLineBreaksAndFiltersByLevel) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.SetLevel(LOG_ERR);
  ring.WriteLine(LOG_ERR, u"first");
  ring.WriteLine(LOG_WARNING, u"filtered");
  ring.WriteLine(LOG_EMERG, u"second");
  ring.WriteLine(LOG_ERR, u"");
  EXPECT_EQ(ReadAll(ring), u"first\r\nsecond\r\n\r\n");
}

TEST(BasicLogRingBufferTest, FullBufferDropsTheOldestBytesFirst) {
  C_BasicLog_LogOut_RingBuffer ring(100);
  const std::u16string a(22, u'a'), b(22, u'b');
  ring.WriteLine(LOG_ERR, a.c_str());
  ring.WriteLine(LOG_ERR, b.c_str());      // 96 bytes held
  ring.WriteLine(LOG_ERR, u"0123456789");  // 24 bytes: the oldest 24 go first
  EXPECT_EQ(ReadAll(ring), std::u16string(10, u'a') + u"\r\n" + b + u"\r\n0123456789\r\n");
}

TEST(BasicLogRingBufferTest, WrapsAroundManyTimesAndReadsBackTheNewestText) {
  C_BasicLog_LogOut_RingBuffer ring(64);
  std::u16string all;
  for (int i = 0; i < 100; ++i) {
    const std::u16string line = winfmt::Format(u"line %03d", i);
    ring.WriteLine(LOG_ERR, line.c_str());
    all += line + u"\r\n";
  }
  const std::u16string held = ReadAll(ring);
  EXPECT_LE(held.size(), 32u);
  EXPECT_GE(held.size(), 32u - 10u);
  EXPECT_EQ(held, all.substr(all.size() - held.size()));
  // After a wrap the buffer still takes and returns whole lines in order.
  ring.WriteLine(LOG_ERR, u"next");
  EXPECT_EQ(ReadAll(ring), u"next\r\n");
}

TEST(BasicLogRingBufferTest, LineLargerThanTheBufferGrowsIt) {
  C_BasicLog_LogOut_RingBuffer ring(16);
  ring.WriteLine(LOG_ERR, u"old");
  const std::u16string big(40, u'z');
  ring.WriteLine(LOG_ERR, big.c_str());
  EXPECT_EQ(ReadAll(ring), big + u"\r\n");
}

TEST(BasicLogRingBufferTest, ReadAllEmptiesTheBuffer) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.WriteLine(LOG_ERR, u"text");
  EXPECT_EQ(ReadAll(ring), u"text\r\n");
  UINT count = 99;
  ring.ReadAll([](LPCWSTR, UINT n, void* context) { *static_cast<UINT*>(context) = n; }, &count);
  EXPECT_EQ(count, 0u);
  ring.ReadAll(nullptr, nullptr);
}

TEST(BasicLogRingBufferTest, InitQueueEmptiesAndGrows) {
  C_BasicLog_LogOut_RingBuffer ring(16);
  ring.WriteLine(LOG_ERR, u"before");
  EXPECT_FALSE(ring.InitQueue(0));
  ASSERT_TRUE(ring.InitQueue(64));
  EXPECT_EQ(ReadAll(ring), u"");
  // Two lines of 32 bytes each fit the grown buffer without dropping anything.
  const std::u16string a(14, u'a'), b(14, u'b');
  ring.WriteLine(LOG_ERR, a.c_str());
  ring.WriteLine(LOG_ERR, b.c_str());
  EXPECT_EQ(ReadAll(ring), a + u"\r\n" + b + u"\r\n");
}

// The callback may log: it runs after the buffer's lock is released.
TEST(BasicLogRingBufferTest, CallbackMayWriteToTheSameBuffer) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.WriteLine(LOG_ERR, u"first");
  struct Context {
    C_BasicLog_LogOut_RingBuffer* ring;
    std::u16string seen;
  } context{&ring, {}};
  ring.ReadAll(
      [](LPCWSTR text, UINT count, void* c) {
        auto* ctx = static_cast<Context*>(c);
        ctx->seen.assign(text, count);
        ctx->ring->WriteLine(LOG_ERR, u"exported");
      },
      &context);
  EXPECT_EQ(context.seen, u"first\r\n");
  EXPECT_EQ(ReadAll(ring), u"exported\r\n");
}

class BasicLogRingBufferThreadsTest : public logtest::FixedClockTest {};

// Many threads log through one log into the ring buffer while another thread keeps taking the text out: every line
// arrives whole, once, and each thread's lines in their order.
TEST_F(BasicLogRingBufferThreadsTest, ManyWritersAndAReaderLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  C_BasicLog_LogOut_RingBuffer ring;
  ASSERT_TRUE(ring.InitQueue(8 * 1024 * 1024));
  C_BasicLog_Log log(&ring);
  std::u16string taken;
  std::atomic<int> running{kThreads};
  std::thread reader([&] {
    while (running > 0) {
      ring.ReadAll(&Collect, &taken);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        LogPrintf(&log, LOG_ERR, u"writer %d line %d\nsecond half %d", t, i, i);
      }
      --running;
    });
  }
  for (auto& writer : writers) writer.join();
  reader.join();
  ring.ReadAll(&Collect, &taken);

  std::map<int, int> nextLine;  // by writer
  size_t lines = 0;
  long lastNumber = -1;
  for (size_t start = 0; start < taken.size();) {
    const size_t end = taken.find(u"\r\n", start);
    ASSERT_NE(end, std::u16string::npos);
    const auto first = ParseLine(taken.substr(start, end - start));
    ASSERT_TRUE(first.has_value());
    const size_t end2 = taken.find(u"\r\n", end + 2);
    ASSERT_NE(end2, std::u16string::npos);
    const auto second = ParseLine(taken.substr(end + 2, end2 - end - 2));
    ASSERT_TRUE(second.has_value());
    // Both halves of one call stay together, with one number that only ever increases.
    EXPECT_EQ(first->number, second->number);
    EXPECT_GT(logtest::Number(*first), lastNumber);
    lastNumber = logtest::Number(*first);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(logtest::U8(first->text).c_str(), "writer %d line %d", &t, &i), 2);
    EXPECT_EQ(i, nextLine[t]++);
    EXPECT_EQ(second->text, winfmt::Format(u"second half %d", i));
    ++lines;
    start = end2 + 2;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(nextLine.size(), static_cast<size_t>(kThreads));
}

// Writers that reach the buffer directly (not through a log) still never corrupt it.
TEST(BasicLogRingBufferThreadsDirectTest, DirectWritersKeepLinesWhole) {
  C_BasicLog_LogOut_RingBuffer ring(4096);
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    writers.emplace_back([&, t] {
      const std::u16string line = winfmt::Format(u"<%d:abcdefghij>", t);
      for (int i = 0; i < 2000; ++i) ring.WriteLine(LOG_ERR, line.c_str());
    });
  }
  for (auto& writer : writers) writer.join();
  const std::u16string held = ReadAll(ring);
  EXPECT_EQ(held.size(), 2048u);
  // Only the oldest line may be cut; the rest are whole.
  const size_t firstBreak = held.find(u"\r\n");
  for (size_t start = firstBreak + 2; start < held.size();) {
    const size_t end = held.find(u"\r\n", start);
    ASSERT_NE(end, std::u16string::npos);
    const std::u16string line = held.substr(start, end - start);
    EXPECT_TRUE(line.size() == 14 && line.front() == u'<' && line.back() == u'>') << logtest::U8(line);
    start = end + 2;
  }
}

}  // namespace
