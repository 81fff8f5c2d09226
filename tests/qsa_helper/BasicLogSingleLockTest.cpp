#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "qsa_helper/BasicLogSingleLock.h"

namespace {

using logtest::ParseLine;
using logtest::RecordingOutput;

constexpr const char16_t* kSite = u"C:\\work\\qsa\\HttpFile.cpp";

class BasicLogSingleLockTest : public logtest::FixedClockTest {
 protected:
  void SetUp() override {
    FixedClockTest::SetUp();
    g_pBasicLog = &log;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const auto& line : out.lines) texts.push_back(ParseLine(line.text)->text);
    return texts;
  }
  std::u16string Step(const char16_t* step, const char16_t* site, int line) {
    return winfmt::Format(u"*locking* %s (pObj=0x%08lx) file=%s, %ld (constructed HttpFile.cpp, 120)", step,
                          static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&section)), site, LONG(line));
  }
  std::u16string Site(const char16_t* step) {
    return winfmt::Format(u"*locking* %s (pObj=0x%08lx) file=HttpFile.cpp, 120", step,
                          static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&section)));
  }

  RecordingOutput out;
  C_BasicLog_Log log{&out};
  CCriticalSection section;
};

TEST_F(BasicLogSingleLockTest, TracesEveryStepAtLevelTenWithIndentation) {
  {
    C_BasicLog_SingleLock lock(kSite, 120, &section, TRUE);
    EXPECT_TRUE(section.Lock(0));  // held, and re-entrant for its holder
    section.Unlock();
  }
  const std::vector<std::u16string> texts = Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], Site(u"CONSTRUCTING"));
  EXPECT_EQ(texts[1], Step(u"REQUESTED", u"HttpFile.cpp", 120));
  EXPECT_EQ(texts[2], Step(u"LOCKED", u"HttpFile.cpp", 120));
  // The destructor unlocks from the log module's own source location.
  const std::u16string unlockedHead = Step(u"UNLOCKED", u"BasicLogSingleLock.cpp", 0);
  const size_t ownLine = unlockedHead.find(u", 0 (");
  EXPECT_EQ(texts[3].substr(0, ownLine + 2), unlockedHead.substr(0, ownLine + 2));
  EXPECT_TRUE(texts[3].ends_with(u" (constructed HttpFile.cpp, 120)"));
  EXPECT_EQ(texts[4], Site(u"DESTRUCTED"));
  for (const auto& line : out.lines) EXPECT_EQ(line.level, LOG_DEBUG4);
  const size_t tabs[] = {1, 2, 2, 2, 1};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ParseLine(out.lines[i].text)->tabs, tabs[i]) << i;
  EXPECT_TRUE(section.Lock(0));
  section.Unlock();
}

TEST_F(BasicLogSingleLockTest, StepsNameTheirOwnCallSites) {
  {
    C_BasicLog_SingleLock lock(kSite, 120, &section, FALSE);
    EXPECT_TRUE(lock.Lock(u"C:\\work\\qsa\\Upload.cpp", 300));
    EXPECT_TRUE(lock.Unlock(u"Download.cpp", 310));
    EXPECT_TRUE(lock.Lock(u"/src/qsa/Linux.cpp", 320, 0));
    EXPECT_TRUE(lock.Unlock(u"Linux.cpp", 330));
  }
  EXPECT_EQ(Texts(),
            (std::vector<std::u16string>{Site(u"CONSTRUCTING"), Step(u"REQUESTED", u"Upload.cpp", 300),
                                         Step(u"LOCKED", u"Upload.cpp", 300), Step(u"UNLOCKED", u"Download.cpp", 310),
                                         Step(u"REQUESTED", u"Linux.cpp", 320), Step(u"LOCKED", u"Linux.cpp", 320),
                                         Step(u"UNLOCKED", u"Linux.cpp", 330), Site(u"DESTRUCTED")}));
}

TEST_F(BasicLogSingleLockTest, UnlockWithoutHoldingWritesNothing) {
  C_BasicLog_SingleLock lock(kSite, 120, &section, FALSE);
  out.lines.clear();
  EXPECT_TRUE(lock.Unlock(kSite, 130));
  EXPECT_TRUE(out.lines.empty());
}

TEST_F(BasicLogSingleLockTest, TimeoutWhileAnotherThreadHoldsFails) {
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    section.Lock();
    held = true;
    while (!release) std::this_thread::yield();
    section.Unlock();
  });
  while (!held) std::this_thread::yield();
  {
    C_BasicLog_SingleLock lock(kSite, 120, &section, FALSE);
    EXPECT_FALSE(lock.Lock(kSite, 140, 0));
    EXPECT_TRUE(lock.Unlock(kSite, 150));
  }
  release = true;
  holder.join();
  const std::vector<std::u16string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], Step(u"FAILED", u"HttpFile.cpp", 140));
  EXPECT_EQ(texts[3], Site(u"DESTRUCTED"));
}

TEST_F(BasicLogSingleLockTest, LockingTwiceHoldsTheObjectOnce) {
  std::atomic<bool> otherGotIt{false};
  {
    C_BasicLog_SingleLock lock(kSite, 120, &section, TRUE);
    EXPECT_TRUE(lock.Lock(kSite, 125));
    EXPECT_TRUE(lock.Unlock(kSite, 126));
    std::thread other([&] {
      otherGotIt = section.Lock(0) != FALSE;
      if (otherGotIt) section.Unlock();
    });
    other.join();
  }
  EXPECT_TRUE(otherGotIt);
}

TEST_F(BasicLogSingleLockTest, WorksWithoutAGlobalLog) {
  g_pBasicLog = nullptr;
  { C_BasicLog_SingleLock lock(kSite, 120, &section, TRUE); }
  EXPECT_TRUE(out.lines.empty());
  EXPECT_TRUE(section.Lock(0));
  section.Unlock();
}

TEST_F(BasicLogSingleLockTest, SerialisesThreads) {
  out.SetLevel(LOG_ERR);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        C_BasicLog_SingleLock lock(kSite, 120, &section, TRUE);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 500);
}

}  // namespace
