// The host log output: lines reach the log sink of the oldest live object whose host offers one, at the host's
// level, each once and in order from every thread, and neither a host that logs back nor one that blocks holds up
// the log.
#include "qsa/core/BasicLogLogOutByCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "qsa_helper/BasicLogLog.h"
#include "tests/qsa/core/LogSinkHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::CountingHost;
using rkqsatest::ProbeQsa;
using rkqsatest::SinkHost;

// Built without code, as the library's own instance is.
constinit C_BasicLog_LogOutByCallback g_constantOutput;

// Compares endings only, so the prefix the log puts before a message does not matter to the tests;
// an empty list gives false.
bool EndsWithAny(const std::vector<std::u16string>& lines, const std::u16string& end) {
  for (const std::u16string& line : lines) {
    if (line.ends_with(end)) return true;
  }
  return false;
}

class HostLogTest : public rkqsatest::AppFixture {
 protected:
  HostLogTest() { SetResetCallback(0); }
};

TEST(BasicLogLogOutByCallbackTest, HostAnswersMapToLogLevels) {
  // The host's own scale is 0 to 3. Any answer outside it, tried here with 4 and 0xFFFFFFFF,
  // counts like 0, so an answer nobody knows opens nothing.
  const struct {
    DWORD answer;
    int level;
  } cases[] = {{0, 0}, {1, LOG_ERR}, {2, LOG_DEBUG}, {3, 255}, {4, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(C_BasicLog_LogOutByCallback::MapHostLevel(c.answer), c.level) << c.answer;
  }
}

TEST(BasicLogLogOutByCallbackTest, OffersItsDepthAndPrefix) {
  EXPECT_EQ(g_constantOutput.GetMaxDepth(), 50u);
  EXPECT_EQ(g_constantOutput.GetFlags(), 10u);
  EXPECT_EQ(g_constantOutput.GetLevel(), C_BasicLog_LogOutByCallback::kEveryLevel);
}

// Answer 2 maps to LOG_DEBUG: the error and debug lines pass, the LOG_DEBUG3 line does not.
TEST_F(HostLogTest, TheHostsLevelChoosesTheLines) {
  SinkHost host(2);
  ProbeQsa* object = new ProbeQsa(&host);
  LogPrintf(g_pBasicLog, LOG_ERR, u"error line");
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"information line");
  LogPrintf(g_pBasicLog, LOG_DEBUG3, u"reference line");
  // Serves as a fence. Lines are delivered in order, so once this one has arrived a reference line
  // that had been let through would be in the list already, and its absence means it was dropped.
  LogPrintf(g_pBasicLog, LOG_ERR, u"last line");
  const std::vector<std::u16string> lines = host.WaitFor(u"last line");
  EXPECT_TRUE(EndsWithAny(lines, u"error line"));
  EXPECT_TRUE(EndsWithAny(lines, u"information line"));
  EXPECT_FALSE(EndsWithAny(lines, u"reference line"));
  // Has to come before the host goes out of scope: the destructor of SinkHost waits until its
  // count is 0, and the object still holds a reference until here.
  object->Release();
}

TEST_F(HostLogTest, HostsWithoutASinkAreLeftAsTheyWere) {
  CountingHost plain;
  ProbeQsa* object = new ProbeQsa(&plain);
  LogPrintf(g_pBasicLog, LOG_ERR, u"nobody hears this");
  SinkHost witness(3);
  ProbeQsa* listener = new ProbeQsa(&witness);
  LogPrintf(g_pBasicLog, LOG_ERR, u"heard");
  // The witness belongs to the younger object, so its line arriving shows that the search went
  // past the plain host.
  witness.WaitFor(u"heard");
  // The one reference is the object's own; looking for a sink on this host left none behind.
  EXPECT_EQ(plain.refs.load(), 1);
  listener->Release();
  object->Release();
  EXPECT_EQ(plain.refs.load(), 0);
}

TEST_F(HostLogTest, LinesFromManyThreadsReachTheOldestSinkOnceAndInOrder) {
  CountingHost plain;
  CountingHost swapped;
  SinkHost first(3);
  SinkHost second(3);
  ProbeQsa* withoutSink = new ProbeQsa(&plain);
  ProbeQsa* older = new ProbeQsa(&first);
  ProbeQsa* newer = new ProbeQsa(&second);
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int n = 0; n < kLines; ++n) LogPrintf(g_pBasicLog, LOG_ERR, u"writer %d line %d", t, n);
    });
  }
  // The host pointer of the first object changes meanwhile, as a run's lent callback does.
  for (int i = 0; i < 200; ++i) withoutSink->SetNotifyCallback(i % 2 == 0 ? &swapped : &plain, false);
  for (std::thread& writer : writers) writer.join();
  // Logged after all writers have been joined, so it follows their 1600 lines and its arrival
  // means the list is complete.
  LogPrintf(g_pBasicLog, LOG_ERR, u"all written");
  const std::vector<std::u16string> lines = first.WaitFor(u"all written");

  std::vector<int> next(kThreads, 0);
  for (const std::u16string& line : lines) {
    for (int t = 0; t < kThreads; ++t) {
      CString end;
      end.Format(u"writer %d line %d", t, next[t]);
      if (line.ends_with(std::u16string(end.GetString()))) ++next[t];
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "writer " << t;
  // The loop above does not notice a line delivered twice, since next[t] has already moved on.
  // Counting every writer line does: 8 * 200 = 1600, no more.
  size_t written = 0;
  for (const std::u16string& line : lines) written += line.find(u"writer ") != std::u16string::npos ? 1 : 0;
  EXPECT_EQ(written, static_cast<size_t>(kThreads * kLines));
  EXPECT_TRUE(second.Lines().empty());
  newer->Release();
  older->Release();
  withoutSink->Release();
  EXPECT_EQ(plain.refs.load() + swapped.refs.load(), 0);
}

// Answers every line with a line of its own, written from inside the call.
class EchoHost : public SinkHost {
 public:
  EchoHost() : SinkHost(3) {}

 protected:
  void OnLine(const std::u16string& line) override {
    // Only "ping" is answered; answering "pong" as well would go on for ever.
    if (line.ends_with(u"ping")) LogPrintf(g_pBasicLog, LOG_ERR, u"pong");
  }
};

TEST_F(HostLogTest, AHostThatLogsBackGetsItsOwnLine) {
  EchoHost host;
  ProbeQsa* object = new ProbeQsa(&host);
  LogPrintf(g_pBasicLog, LOG_ERR, u"ping");
  const std::vector<std::u16string> lines = host.WaitFor(u"pong");
  // SinkHost keeps a line only after OnLine returns. A "pong" delivered from inside the call would
  // be stored before "ping", so "ping" in this list shows that the answer waited its turn.
  EXPECT_TRUE(EndsWithAny(lines, u"ping"));
  object->Release();
}

// Holds the first line until the test lets it go.
class BlockingHost : public SinkHost {
 public:
  BlockingHost() : SinkHost(3) {}
  // m_held stays true once set, so this returns at once even when the line was caught before the
  // test began to wait.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> hold(m_gateLock);
    m_gate.wait(hold, [this] { return m_held; });
  }
  // The gate never closes again: lines delivered after this call pass through OnLine without
  // stopping.
  void LetGo() {
    std::lock_guard<std::mutex> hold(m_gateLock);
    m_open = true;
    m_gate.notify_all();
  }

 protected:
  void OnLine(const std::u16string&) override {
    std::unique_lock<std::mutex> hold(m_gateLock);
    m_held = true;
    m_gate.notify_all();
    // The wait gives up m_gateLock while it sleeps; otherwise WaitUntilHeld and LetGo could not
    // get in.
    m_gate.wait(hold, [this] { return m_open; });
  }

 private:
  std::mutex m_gateLock;
  std::condition_variable m_gate;
  bool m_held = false;
  bool m_open = false;
};

TEST_F(HostLogTest, AHostThatBlocksHoldsUpNeitherTheLogNorTheObjects) {
  BlockingHost host;
  ProbeQsa* object = new ProbeQsa(&host);
  LogPrintf(g_pBasicLog, LOG_ERR, u"held line");
  host.WaitUntilHeld();
  // The delivery thread is stuck in the host at this point and only LetGo, further down, frees it.
  // If logging or creating and releasing an object waited for the host, the test would hang here
  // instead of failing a check.
  LogPrintf(g_pBasicLog, LOG_ERR, u"queued line");
  CountingHost other;
  ProbeQsa* passing = new ProbeQsa(&other);
  passing->Release();
  host.LetGo();
  const std::vector<std::u16string> lines = host.WaitFor(u"queued line");
  // At least two, not exactly two, because the object's construction logs lines of its own.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(EndsWithAny(lines, u"held line"));
  object->Release();
}

TEST_F(HostLogTest, TheLevelIsAskedAtMostOnceInItsLifetime) {
  SYSTEMTIME start = {};
  start.wYear = 2026;
  start.wMonth = 1;
  start.wDay = 1;
  platform::TestClock clock(start, 1000000);
  SinkHost host(1);
  ProbeQsa* object = new ProbeQsa(&host);
  for (int i = 0; i < 5; ++i) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"line %d", i);
    // Waiting for each line keeps the five deliveries apart, so each one could have asked for the
    // level anew. The digit is built from one character, which holds for i up to 9.
    host.WaitFor(u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  }
  const int asked = host.levelQuestions.load();
  EXPECT_LE(asked, 1);
  // The host now wants everything, but the output still goes by the answer 1 it remembers, so the
  // debug line that follows is dropped.
  host.SetLevel(3);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"before the level is old");
  clock.Advance(C_BasicLog_LogOutByCallback::kLevelLifetimeMs);
  // The first line the old level takes has the host asked again.
  LogPrintf(g_pBasicLog, LOG_ERR, u"the level is old");
  host.WaitFor(u"the level is old");
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"after the level is old");
  const std::vector<std::u16string> lines = host.WaitFor(u"after the level is old");
  EXPECT_FALSE(EndsWithAny(lines, u"before the level is old"));
  EXPECT_EQ(host.levelQuestions.load(), asked + 1);
  object->Release();
}

// Answer 0 lets no line through, so there is nothing to wait for but the question itself. The
// level may be changed only after that question; otherwise the first answer would already be 1 and
// the test would show nothing.
TEST_F(HostLogTest, AHostThatChoseNothingIsAskedAgainOnceItsAnswerIsOld) {
  platform::TestClock clock({2026, 1, 4, 1, 0, 0, 0, 0}, 2000000);
  SinkHost host(0);
  ProbeQsa* object = new ProbeQsa(&host);
  // The construction's own lines have the host asked.
  host.WaitForQuestions(1);
  host.SetLevel(1);
  clock.Advance(C_BasicLog_LogOutByCallback::kLevelLifetimeMs);
  // This line must get through although the last answer on record refused everything: an old
  // answer of 0 must not silence the host for good.
  LogPrintf(g_pBasicLog, LOG_ERR, u"heard now");
  host.WaitFor(u"heard now");
  object->Release();
}

}  // namespace
