#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>

#include "rkosal/RkCriticalSection.h"

using RkOSAL::RkCriticalSection;
using RkOSAL::RkCriticalSectionLock;

static_assert(!std::is_copy_constructible_v<RkCriticalSection>, "two owners would delete one section");
static_assert(!std::is_copy_assignable_v<RkCriticalSection>, "two owners would delete one section");
static_assert(sizeof(RkCriticalSection) == sizeof(void*), "the section is one pointer");
static_assert(!std::is_polymorphic_v<RkCriticalSection> && !std::is_polymorphic_v<RkCriticalSectionLock>);

namespace {

// Whether another thread can enter the section right now.
bool FreeForOtherThread(RkCriticalSection& section) {
  bool entered = false;
  std::thread other([&] {
    entered = section.TryLock() != 0;
    if (entered) section.Unlock();
  });
  other.join();
  return entered;
}

}  // namespace

TEST(RkCriticalSection, OwnerMayEnterAgainAndLeavesOncePerEntry) {
  RkCriticalSection section;
  section.Lock();
  section.Lock();
  EXPECT_NE(section.TryLock(), 0);
  EXPECT_FALSE(FreeForOtherThread(section));
  section.Unlock();
  section.Unlock();
  EXPECT_FALSE(FreeForOtherThread(section));
  section.Unlock();
  EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(RkCriticalSection, ExcludesOtherThreads) {
  RkCriticalSection section;
  int counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      RkCriticalSectionLock hold(section, 1);
      if (inside.fetch_add(1) != 0) overlap = true;
      ++counter;
      inside.fetch_sub(1);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 6000);
  EXPECT_FALSE(overlap);
}

TEST(RkCriticalSection, AssertionsCheckNothing) {
  RkCriticalSection section;
  section.AssertLockedByThisThread();
  section.AssertNotLockedByThisThread();
  section.Lock();
  section.AssertNotLockedByThisThread();
  section.Unlock();
}

TEST(RkCriticalSectionLock, HolderBuiltUnlockedLeavesNothing) {
  RkCriticalSection section;
  section.Lock();
  {
    RkCriticalSectionLock hold(section, 0);
    EXPECT_EQ(hold.IsLocked(), 0);
  }
  // The holder left nothing: the one entry of this thread is still there.
  EXPECT_FALSE(FreeForOtherThread(section));
  section.Unlock();
  EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(RkCriticalSectionLock, LockAfterConstructionLeavesOnceOnDestruction) {
  RkCriticalSection section;
  {
    RkCriticalSectionLock hold(section, 0);
    hold.Lock();
    hold.Lock();
    EXPECT_EQ(hold.IsLocked(), 1);
    EXPECT_FALSE(FreeForOtherThread(section));
  }
  EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(RkCriticalSectionLock, KeepsTheGivenFlag) {
  RkCriticalSection section;
  RkCriticalSectionLock hold(section, 5);
  EXPECT_EQ(hold.IsLocked(), 5);
  EXPECT_EQ(hold.TryLock(), 5);
  hold.Unlock();
  EXPECT_EQ(hold.IsLocked(), 0);
  EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(RkCriticalSectionLock, TryLockOnLockedHolderDoesNotEnterAgain) {
  RkCriticalSection section;
  {
    RkCriticalSectionLock hold(section, 1);
    EXPECT_EQ(hold.TryLock(), 1);
  }
  EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(RkCriticalSectionLock, TryLockFailsWhileAnotherThreadHoldsTheSection) {
  RkCriticalSection section;
  std::atomic<bool> held{false}, release{false};
  std::thread owner([&] {
    section.Lock();
    held = true;
    while (!release) std::this_thread::yield();
    section.Unlock();
  });
  while (!held) std::this_thread::yield();
  RkCriticalSectionLock hold(section, 0);
  EXPECT_EQ(hold.TryLock(), 0);
  EXPECT_EQ(hold.IsLocked(), 0);
  release = true;
  owner.join();
  EXPECT_NE(hold.TryLock(), 0);
}

TEST(RkCriticalSectionLock, UnlockThenDestructionLeavesOnlyOnce) {
  RkCriticalSection section;
  section.Lock();
  {
    RkCriticalSectionLock hold(section, 1);
    hold.Unlock();
    hold.Unlock();
  }
  // This thread's own entry survives the holder.
  EXPECT_FALSE(FreeForOtherThread(section));
  section.Unlock();
  EXPECT_TRUE(FreeForOtherThread(section));
}
