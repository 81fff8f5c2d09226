#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsa_helper/RingBufferQueue.h"

namespace {

std::string PopAll(CRingBufferQueue& queue) {
  std::string out(queue.GetUsed(), '\0');
  if (!out.empty()) {
    EXPECT_TRUE(queue.Pop(out.data(), static_cast<UINT>(out.size())));
  }
  return out;
}

BOOL Push(CRingBufferQueue& queue, const std::string& bytes) {
  return queue.Push(bytes.data(), static_cast<UINT>(bytes.size()));
}

TEST(RingBufferQueueTest, InitRefusesSizeZeroAndEmptiesOnRepeat) {
  CRingBufferQueue queue;
  EXPECT_FALSE(queue.Init(0));
  ASSERT_TRUE(queue.Init(16));
  EXPECT_EQ(queue.GetCapacity(), 16u);
  ASSERT_TRUE(Push(queue, "abcdef"));
  ASSERT_TRUE(queue.Init(8));  // smaller: keeps the storage, drops the bytes
  EXPECT_EQ(queue.GetCapacity(), 16u);
  EXPECT_EQ(queue.GetUsed(), 0u);
  ASSERT_TRUE(Push(queue, "xy"));
  ASSERT_TRUE(queue.Init(64));  // larger: grows
  EXPECT_EQ(queue.GetCapacity(), 64u);
  EXPECT_EQ(queue.GetUsed(), 0u);
}

TEST(RingBufferQueueTest, BytesComeOutInOrderAcrossTheWrap) {
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(8));
  ASSERT_TRUE(Push(queue, "abcdef"));
  char out[4] = {};
  ASSERT_TRUE(queue.Pop(out, 4));
  EXPECT_EQ(std::string(out, 4), "abcd");
  ASSERT_TRUE(Push(queue, "ghijkl"));  // runs over the end of the storage
  EXPECT_EQ(queue.GetCapacity(), 8u);
  EXPECT_EQ(PopAll(queue), "efghijkl");
  ASSERT_TRUE(Push(queue, "mn"));
  EXPECT_EQ(PopAll(queue), "mn");
}

TEST(RingBufferQueueTest, PopTakesAtMostWhatIsHeld) {
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(8));
  ASSERT_TRUE(Push(queue, "abc"));
  char out[8] = {};
  ASSERT_TRUE(queue.Pop(out, 8));
  EXPECT_EQ(std::string(out), "abc");
  EXPECT_EQ(queue.GetUsed(), 0u);
  EXPECT_TRUE(queue.Pop(out, 8));
}

TEST(RingBufferQueueTest, NullOrEmptyArgumentsAreRefused) {
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(8));
  char byte = 'x';
  EXPECT_FALSE(queue.Push(nullptr, 1));
  EXPECT_FALSE(queue.Push(&byte, 0));
  EXPECT_FALSE(queue.Pop(nullptr, 1));
  EXPECT_FALSE(queue.Pop(&byte, 0));
  EXPECT_EQ(queue.GetUsed(), 0u);
}

struct GrowRow {
  UINT capacity;
  UINT held;
  UINT pushed;
  UINT grownTo;
};

class RingBufferQueueGrowTest : public ::testing::TestWithParam<GrowRow> {};

TEST_P(RingBufferQueueGrowTest, DoublesUntilThePushFits) {
  const GrowRow& row = GetParam();
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(row.capacity));
  std::string expected;
  for (UINT i = 0; i < row.held; ++i) expected += static_cast<char>('a' + i % 26);
  if (!expected.empty()) {
    ASSERT_TRUE(Push(queue, expected));
  }
  const std::string more(row.pushed, '#');
  ASSERT_TRUE(Push(queue, more));
  EXPECT_EQ(queue.GetCapacity(), row.grownTo);
  EXPECT_EQ(PopAll(queue), expected + more);
}

INSTANTIATE_TEST_SUITE_P(Cases, RingBufferQueueGrowTest,
                         ::testing::Values(GrowRow{8, 8, 10, 32}, GrowRow{8, 0, 9, 16}, GrowRow{8, 4, 4, 8},
                                           GrowRow{100, 96, 24, 200}, GrowRow{4, 3, 100, 128}));

TEST(RingBufferQueueTest, GrowingKeepsWrappedBytesInOrder) {
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(8));
  ASSERT_TRUE(Push(queue, "012345"));
  char out[5];
  ASSERT_TRUE(queue.Pop(out, 5));
  ASSERT_TRUE(Push(queue, "6789abc"));  // full and wrapped: read at 5, write at 5
  EXPECT_EQ(queue.GetUsed(), 8u);
  ASSERT_TRUE(Push(queue, "d"));
  EXPECT_EQ(queue.GetCapacity(), 16u);
  ASSERT_TRUE(Push(queue, "efghijk"));  // fills the grown storage exactly
  EXPECT_EQ(queue.GetUsed(), 16u);
  EXPECT_EQ(PopAll(queue), "56789abcdefghijk");
}

TEST(RingBufferQueueTest, ResizeRefusesLessThanWhatIsHeld) {
  CRingBufferQueue queue;
  ASSERT_TRUE(queue.Init(8));
  ASSERT_TRUE(Push(queue, "abcdef"));
  EXPECT_FALSE(queue.Resize(4));
  ASSERT_TRUE(queue.Resize(6));
  EXPECT_EQ(PopAll(queue), "abcdef");
}

TEST(RingBufferQueueTest, PushBeforeInitStartsStorage) {
  CRingBufferQueue queue;
  ASSERT_TRUE(Push(queue, "abc"));
  EXPECT_EQ(queue.GetCapacity(), 3u);
  EXPECT_EQ(PopAll(queue), "abc");
}

}  // namespace
