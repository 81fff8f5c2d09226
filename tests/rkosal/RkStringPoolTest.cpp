#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rkosal/RkString.h"
#include "rkosal/RkStringPool.h"

using RkOSAL::RkString;
using RkOSAL::RkStringPool;

namespace {

struct CapacityRow {
  int length;
  int allocLength;
};

class RkStringCapacity : public ::testing::TestWithParam<CapacityRow> {};

}  // namespace

TEST_P(RkStringCapacity, BlockComesFromThePoolOfItsLength) {
  const CapacityRow row = GetParam();
  const RkString text(u'x', row.length);
  EXPECT_EQ(text.GetLength(), row.length);
  EXPECT_EQ(text.GetAllocLength(), row.allocLength);
  EXPECT_EQ(text.c_str()[row.length], 0);
}

INSTANTIATE_TEST_SUITE_P(Pools, RkStringCapacity,
                         ::testing::Values(CapacityRow{0, 0}, CapacityRow{1, 64}, CapacityRow{64, 64},
                                           CapacityRow{65, 128}, CapacityRow{128, 128}, CapacityRow{129, 256},
                                           CapacityRow{256, 256}, CapacityRow{257, 512}, CapacityRow{512, 512},
                                           CapacityRow{513, 513}, CapacityRow{4000, 4000}));

TEST(RkStringPool, BlockSizesHoldHeaderTextAndNul) {
  EXPECT_EQ(RkStringPool::BlockSizeFor(64), 144);
  EXPECT_EQ(RkStringPool::BlockSizeFor(128), 272);
  EXPECT_EQ(RkStringPool::BlockSizeFor(256), 528);
  EXPECT_EQ(RkStringPool::BlockSizeFor(512), 1040);
  for (int capacity : {64, 128, 256, 512}) {
    ASSERT_NE(RkStringPool::ForCapacity(capacity), nullptr);
    EXPECT_EQ(RkStringPool::ForCapacity(capacity)->GetAllocSize(), RkStringPool::BlockSizeFor(capacity));
  }
  EXPECT_EQ(RkStringPool::ForCapacity(0), nullptr);
  EXPECT_EQ(RkStringPool::ForCapacity(513), nullptr);
  EXPECT_EQ(RkStringPool::ForCapacity(63), nullptr);
}

TEST(RkStringPool, FreshPoolHandsOutBlocksInAddressOrderThenStartsANewChunk) {
  RkStringPool pool(RkStringPool::BlockSizeFor(64));
  std::vector<uintptr_t> blocks;
  for (int i = 0; i < RkStringPool::kBlocksPerChunk; ++i) blocks.push_back(reinterpret_cast<uintptr_t>(pool.Alloc()));
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], blocks[i - 1] + 144) << "block " << i;
  EXPECT_EQ(blocks[0] % 8, 0u);

  const auto next = reinterpret_cast<uintptr_t>(pool.Alloc());
  const bool insideFirstChunk = next >= blocks.front() && next <= blocks.back();
  EXPECT_FALSE(insideFirstChunk);
  EXPECT_NE(next, blocks.back() + 144);
  // The second chunk's blocks follow each other as well.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.Alloc()), next + 144);
}

TEST(RkStringPool, ReusesTheLastFreedBlockFirst) {
  RkStringPool pool(RkStringPool::BlockSizeFor(128));
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  void* c = pool.Alloc();
  pool.Free(a);
  pool.Free(c);
  EXPECT_EQ(pool.Alloc(), c);
  EXPECT_EQ(pool.Alloc(), a);
  pool.Free(b);
  EXPECT_EQ(pool.Alloc(), b);
}

TEST(RkStringPool, StringBlocksReturnToTheirPool) {
  const WCHAR* first;
  {
    const RkString text(u'a', 100);
    first = text.c_str();
  }
  const RkString again(u'b', 70);
  EXPECT_EQ(again.c_str(), first);
  EXPECT_EQ(again.GetAllocLength(), 128);
}

TEST(RkStringPool, ConcurrentStringsNeverShareABlock) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 300;
  std::vector<std::vector<RkString>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept] {
      for (int i = 0; i < kPerThread; ++i) {
        RkString text(static_cast<WCHAR>(u'A' + t), 1 + (i * 37) % 600);
        if (i % 3 == 0) kept[t].push_back(text);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<const WCHAR*> seen;
  for (int t = 0; t < kThreads; ++t) {
    for (const RkString& text : kept[t]) {
      EXPECT_TRUE(seen.insert(text.c_str()).second);
      EXPECT_EQ(text.Find(static_cast<WCHAR>(u'A' + t)), 0);
      EXPECT_EQ(RkString(text).SpanIncluding(std::u16string(1, static_cast<char16_t>(u'A' + t)).c_str()).GetLength(),
                text.GetLength());
    }
  }
}
