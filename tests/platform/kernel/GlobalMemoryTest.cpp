#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Handle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

TEST(GlobalMemoryTest, BlocksAreZeroedLockedResizedAndFreed) {
  HGLOBAL block = GlobalAlloc(GHND, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 100u);
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 'a', 100);
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_EQ(GlobalReAlloc(block, 200, GMEM_MOVEABLE), nullptr) << "a locked block may not move";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  ASSERT_EQ(GlobalReAlloc(block, 200, GMEM_MOVEABLE), block);
  EXPECT_EQ(GlobalSize(block), 200u);
  bytes = static_cast<BYTE*>(GlobalLock(block));
  EXPECT_EQ(bytes[99], 'a');
  EXPECT_EQ(bytes[100], 0);
  GlobalUnlock(block);

  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemoryTest, RefusesWhatIsNoMovableBlock) {
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 10), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | 0x8000u, 10), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kMaxGlobalBlockBytes + 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  int notABlock = 0;
  EXPECT_EQ(GlobalLock(&notABlock), nullptr);
  EXPECT_EQ(GlobalSize(&notABlock), 0u);
  EXPECT_EQ(GlobalFree(&notABlock), &notABlock);

  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalLock(empty), nullptr) << "an empty block has no bytes to lock";
  EXPECT_FALSE(CloseHandle(empty)) << "blocks go with GlobalFree only";
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
