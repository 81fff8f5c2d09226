#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogRingBuffer.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// Counts the lines it is handed; optionally holds the first line until the test lets it go.
class CountingOutput : public C_BasicLog_LogOut {
 public:
  BOOL IsSuspended() override { return FALSE; }
  void WriteLine(int, LPCWSTR) override {
    if (m_holdFirst) {
      std::unique_lock<std::mutex> hold(m_gateLock);
      m_entered = true;
      m_gate.notify_all();
      m_gate.wait(hold, [this] { return m_released; });
      m_holdFirst = false;
    }
    lines.fetch_add(1, std::memory_order_relaxed);
  }
  DWORD GetMaxDepth() override { return 255; }
  int GetLevel() override { return LOG_DEBUG4; }
  void SetLevel(int) override {}
  DWORD GetFlags() override { return 0; }

  void HoldFirstLine() { m_holdFirst = true; }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> hold(m_gateLock);
    m_gate.wait(hold, [this] { return m_entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(m_gateLock);
    m_released = true;
    m_gate.notify_all();
  }

  std::atomic<long> lines{0};

 private:
  bool m_holdFirst = false;
  // Guards the hand-over of a held line between the writing thread and the test.
  std::mutex m_gateLock;
  std::condition_variable m_gate;
  bool m_entered = false;
  bool m_released = false;
};

struct OwnedLog {
  CountingOutput output;
  C_BasicLog_Log log{&output};
};

class BasicLogCurrentLogTest : public ::testing::Test {
 protected:
  void TearDown() override { g_pBasicLog = nullptr; }
};

// Writers keep writing through the current log while another thread swaps it and destroys the log it swapped
// out: every line reaches a live log (the sanitizers see any line that touches a destroyed one).
TEST_F(BasicLogCurrentLogTest, SwappedOutLogIsDestroyedOnlyAfterItsLines) {
  constexpr int kWriters = 4;
  constexpr int kSwaps = 200;
  auto current = std::make_unique<OwnedLog>();
  g_pBasicLog = &current->log;
  std::atomic<bool> swapping{true};
  std::vector<long> written(kWriters, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      while (swapping.load(std::memory_order_acquire)) {
        if (w % 2 == 0) {
          LogPrintf(g_pBasicLog, LOG_ERR, u"line %ld", static_cast<LONG>(written[w]));
          ++written[w];
        } else {
          C_BasicLog_ScopeLog scope(LOG_ERR, g_pBasicLog, u"scope %ld", static_cast<LONG>(written[w]));
          scope.SetExitText(LOG_ERR, u"left");
          written[w] += 2;
        }
      }
    });
  }
  long delivered = 0;
  for (int i = 0; i < kSwaps; ++i) {
    // Handshake: the log to be swapped out has taken lines, so writers are at work on it.
    while (current->output.lines.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
    auto next = std::make_unique<OwnedLog>();
    g_pBasicLog = &next->log;
    g_pBasicLog.Retire(&current->log);
    delivered += current->output.lines.load();
    current = std::move(next);
  }
  swapping.store(false, std::memory_order_release);
  for (auto& writer : writers) writer.join();
  g_pBasicLog.Retire(&current->log);
  delivered += current->output.lines.load();

  long total = 0;
  for (long count : written) total += count;
  EXPECT_EQ(delivered, total);
  EXPECT_EQ(static_cast<C_BasicLog_Log*>(g_pBasicLog), nullptr);
}

TEST_F(BasicLogCurrentLogTest, RetireWaitsForTheLineInProgress) {
  OwnedLog owned;
  owned.output.HoldFirstLine();
  g_pBasicLog = &owned.log;
  std::thread writer([] { LogPrintf(g_pBasicLog, LOG_ERR, u"held"); });
  owned.output.WaitUntilHeld();
  std::atomic<bool> lineDoneAtReturn{false};
  std::thread retirer([&] {
    g_pBasicLog.Retire(&owned.log);
    lineDoneAtReturn = owned.output.lines.load() == 1;
  });
  // Handshake: the log is unpublished, and the retirer is waiting for the held line.
  while (static_cast<C_BasicLog_Log*>(g_pBasicLog) != nullptr) std::this_thread::yield();
  owned.output.Release();
  writer.join();
  retirer.join();
  EXPECT_TRUE(lineDoneAtReturn);
}

TEST_F(BasicLogCurrentLogTest, RetireUnpublishesOnlyTheCurrentLog) {
  OwnedLog current;
  OwnedLog other;
  g_pBasicLog = &current.log;
  g_pBasicLog.Retire(&other.log);
  EXPECT_EQ(static_cast<C_BasicLog_Log*>(g_pBasicLog), &current.log);
  EXPECT_TRUE(g_pBasicLog.IsLevelEnabled(LOG_ERR));

  g_pBasicLog.Retire(&current.log);
  EXPECT_EQ(static_cast<C_BasicLog_Log*>(g_pBasicLog), nullptr);
  EXPECT_FALSE(g_pBasicLog.IsLevelEnabled(LOG_EMERG));
  LogPrintf(g_pBasicLog, LOG_ERR, u"dropped");
  C_BasicLog_ScopeLog scope(LOG_ERR, g_pBasicLog, u"dropped too");
  EXPECT_EQ(current.output.lines.load(), 0);
}

}  // namespace

namespace {

// What each row changes after a line through the current log was dropped by its level.
enum class LevelChange { PublishAnotherLog, ReplaceTheOutput, RaiseTheLevel };

class CurrentLogKeptLevelTest : public ::testing::TestWithParam<LevelChange> {
 protected:
  void TearDown() override { g_pBasicLog = nullptr; }
};

std::u16string TakeText(C_BasicLog_LogOut_RingBuffer& buffer) {
  std::u16string text;
  buffer.ReadAll([](LPCWSTR chars, UINT count, void* context) {
    static_cast<std::u16string*>(context)->append(chars, count);
  }, &text);
  return text;
}

// The current log keeps a copy of its log's level to drop lines without a use; every change of what would take
// the line is seen by the very next one.
TEST_P(CurrentLogKeptLevelTest, AChangeAfterADroppedLineIsSeenByTheNextLine) {
  // Everything but the change itself is set up before the lines are dropped.
  C_BasicLog_LogOut_RingBuffer quiet;
  quiet.SetLevel(LOG_INFO);
  C_BasicLog_Log log(&quiet);
  C_BasicLog_LogOut_RingBuffer open;
  open.SetLevel(LOG_DEBUG4);
  C_BasicLog_Log other(&open);
  g_pBasicLog = &log;
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"dropped");
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"dropped again");
  ASSERT_FALSE(g_pBasicLog.IsLevelEnabled(LOG_DEBUG4));
  ASSERT_EQ(TakeText(quiet), u"");

  C_BasicLog_LogOut_RingBuffer* taker = &open;
  switch (GetParam()) {
    case LevelChange::PublishAnotherLog:
      g_pBasicLog = &other;
      break;
    case LevelChange::ReplaceTheOutput:
      C_BasicLog_Log::SetOutput(&open);
      break;
    case LevelChange::RaiseTheLevel:
      quiet.SetLevel(LOG_DEBUG4);
      taker = &quiet;
      break;
  }
  EXPECT_TRUE(g_pBasicLog.IsLevelEnabled(LOG_DEBUG4));
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"taken");
  EXPECT_NE(TakeText(*taker).find(u"taken"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Changes, CurrentLogKeptLevelTest,
                         ::testing::Values(LevelChange::PublishAnotherLog, LevelChange::ReplaceTheOutput,
                                           LevelChange::RaiseTheLevel));

}  // namespace
