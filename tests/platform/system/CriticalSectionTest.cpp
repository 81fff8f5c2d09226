#include <gtest/gtest.h>

#include <thread>

#include "platform/system/CriticalSection.h"

TEST(CriticalSection, RecursiveForTheOwnerExclusiveForOthers) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  BOOL otherEntered = TRUE;
  std::thread([&] { otherEntered = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherEntered);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    otherEntered = TryEnterCriticalSection(&section);
    if (otherEntered) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(otherEntered);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, SpinCountFormInitialisesToo) {
  CRITICAL_SECTION section;
  EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}
