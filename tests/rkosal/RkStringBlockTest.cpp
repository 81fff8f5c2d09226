#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "rkosal/RkString.h"
#include "rkosal/RkStringData.h"

using RkOSAL::RkString;
using RkOSAL::RkStringData;

namespace {

// The header in front of a string's characters, as other modules see it.
const RkStringData* Header(const RkString& text) { return reinterpret_cast<const RkStringData*>(text.c_str()) - 1; }

LONG Refs(const RkString& text) { return Header(text)->refs; }

std::u16string Text(const RkString& text) {
  return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

}  // namespace

static_assert(sizeof(RkString) == sizeof(void*), "an RkString is one pointer");
static_assert(!std::is_polymorphic_v<RkString>, "no virtual table");

TEST(RkStringBlock, EmptyStringsShareTheStaticEmptyBlock) {
  const RkString a;
  const RkString b(u"");
  RkString c(u"x");
  c.Empty();
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.c_str(), c.c_str());
  EXPECT_EQ(Refs(a), -1);
  EXPECT_EQ(a.GetAllocLength(), 0);
  EXPECT_NE(a.IsEmpty(), 0);
  EXPECT_EQ(a.c_str()[0], 0);
}

TEST(RkStringBlock, CopyingAnEmptyStringTouchesNoCount) {
  const RkString empty;
  RkString copy(empty);
  RkString assigned(u"abc");
  assigned = empty;
  EXPECT_EQ(Refs(empty), -1);
  EXPECT_EQ(copy.c_str(), empty.c_str());
  EXPECT_EQ(copy.GetAllocLength(), 0);
  // Assigning from the empty block copies characters: the private block stays.
  EXPECT_EQ(assigned.GetLength(), 0);
  EXPECT_EQ(assigned.GetAllocLength(), 64);
}

TEST(RkStringBlock, CopiesShareOneBlockUntilOneChanges) {
  RkString original(u"shared text");
  RkString copy(original);
  RkString assigned;
  assigned = original;
  EXPECT_EQ(copy.c_str(), original.c_str());
  EXPECT_EQ(assigned.c_str(), original.c_str());
  EXPECT_EQ(Refs(original), 3);

  copy.SetAt(0, u'S');
  EXPECT_NE(copy.c_str(), original.c_str());
  EXPECT_EQ(Text(copy), u"Shared text");
  EXPECT_EQ(Text(original), u"shared text");
  EXPECT_EQ(Refs(original), 2);
  EXPECT_EQ(Refs(copy), 1);
}

TEST(RkStringBlock, SelfAssignmentAndAssignmentFromASharerChangeNothing) {
  RkString a(u"value");
  RkString b(a);
  const WCHAR* block = a.c_str();
  a = a;
  EXPECT_EQ(Refs(a), 2);
  b = a;
  a = b;
  EXPECT_EQ(a.c_str(), block);
  EXPECT_EQ(b.c_str(), block);
  EXPECT_EQ(Refs(a), 2);
}

TEST(RkStringBlock, LockedStringIsCopiedNotShared) {
  RkString text(u"locked");
  WCHAR* buffer = text.LockBuffer();
  EXPECT_EQ(buffer, text.c_str());
  EXPECT_EQ(Refs(text), -1);

  RkString copy(text);
  RkString assigned(u"other");
  assigned = text;
  EXPECT_NE(copy.c_str(), text.c_str());
  EXPECT_NE(assigned.c_str(), text.c_str());
  EXPECT_EQ(Text(copy), u"locked");
  EXPECT_EQ(Text(assigned), u"locked");

  // Writes through the locked buffer stay private to it.
  buffer[0] = u'L';
  EXPECT_EQ(Text(copy), u"locked");

  text.UnlockBuffer();
  EXPECT_EQ(Refs(text), 1);
  RkString shared(text);
  EXPECT_EQ(shared.c_str(), text.c_str());
}

TEST(RkStringBlock, LockingASharedStringMakesItPrivateFirst) {
  RkString original(u"abc");
  RkString text(original);
  text.LockBuffer();
  EXPECT_NE(text.c_str(), original.c_str());
  EXPECT_EQ(Refs(original), 1);
  EXPECT_EQ(Text(text), u"abc");
}

TEST(RkStringBlock, AssignmentIntoALockedString) {
  RkString text(u"abc");
  text.LockBuffer();
  const WCHAR* block = text.c_str();
  text = RkString(u"fits");
  EXPECT_EQ(text.c_str(), block);
  EXPECT_EQ(Refs(text), -1);

  text = RkString(u'x', 100);
  EXPECT_NE(text.c_str(), block);
  EXPECT_EQ(Refs(text), 1);
  EXPECT_EQ(text.GetLength(), 100);
}

TEST(RkStringBlock, EmptyKeepsALockedBlockAndReturnsAnUnlockedOne) {
  RkString locked(u"abc");
  locked.LockBuffer();
  const WCHAR* block = locked.c_str();
  locked.Empty();
  EXPECT_EQ(locked.c_str(), block);
  EXPECT_EQ(locked.GetLength(), 0);
  EXPECT_EQ(locked.c_str()[0], 0);
  EXPECT_EQ(Refs(locked), -1);
  EXPECT_EQ(locked.GetAllocLength(), 64);

  RkString plain(u"abc");
  plain.Empty();
  EXPECT_EQ(plain.c_str(), RkString().c_str());
}

TEST(RkStringBlock, AssigningAShortTextKeepsALargePrivateBlock) {
  RkString text(u'x', 500);
  text = u"short";
  EXPECT_EQ(text.GetAllocLength(), 512);
  EXPECT_EQ(Text(text), u"short");
}

TEST(RkStringBlock, GetBufferGrowsAndKeepsTheText) {
  RkString text(u"abc");
  RkString sharer(text);
  WCHAR* buffer = text.GetBuffer(100);
  EXPECT_EQ(text.GetAllocLength(), 128);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_NE(buffer, sharer.c_str());
  // A buffer that is private and large enough is handed out as it is.
  EXPECT_EQ(text.GetBuffer(10), buffer);
}

TEST(RkStringBlock, ReleaseBufferMinusOneMeasuresUpToTheNul) {
  RkString text;
  WCHAR* buffer = text.GetBuffer(10);
  buffer[0] = u'a';
  buffer[1] = u'b';
  buffer[2] = u'c';
  buffer[3] = 0;
  text.ReleaseBuffer(-1);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(Text(text), u"abc");
  text.ReleaseBuffer(2);
  EXPECT_EQ(Text(text), u"ab");
}

TEST(RkStringBlock, GetBufferSetLengthSetsTheLength) {
  RkString text(u"abc");
  WCHAR* buffer = text.GetBufferSetLength(5);
  buffer[3] = u'd';
  buffer[4] = u'e';
  EXPECT_EQ(text.GetLength(), 5);
  EXPECT_EQ(buffer[5], 0);
  EXPECT_EQ(Text(text), u"abcde");
}

TEST(RkStringBlock, LengthsPastTheCapacityAreCut) {
  RkString text(u"abc");
  text.GetBuffer(10);
  EXPECT_DEBUG_DEATH(text.ReleaseBuffer(1000), "");
#ifdef NDEBUG
  EXPECT_EQ(text.GetLength(), 64);
  EXPECT_EQ(text.c_str()[64], 0);
#endif
  RkString other(u"abc");
  EXPECT_DEBUG_DEATH(other.GetBufferSetLength(-5), "");
#ifdef NDEBUG
  EXPECT_EQ(other.GetLength(), 0);
  EXPECT_EQ(other.c_str()[0], 0);
#endif
}

TEST(RkStringBlock, ReleaseBufferWithoutANulStopsAtTheCapacity) {
  RkString text;
  WCHAR* buffer = text.GetBuffer(64);
  for (int i = 0; i <= 64; ++i) buffer[i] = u'z';
  text.ReleaseBuffer(-1);
  EXPECT_EQ(text.GetLength(), 64);
  EXPECT_EQ(text.c_str()[64], 0);
}

TEST(RkStringBlock, FreeExtraShrinksToTheLength) {
  RkString large;
  large.GetBuffer(1000);
  EXPECT_EQ(large.GetAllocLength(), 1000);
  WCHAR* buffer = large.GetBufferSetLength(600);
  for (int i = 0; i < 600; ++i) buffer[i] = static_cast<WCHAR>(u'a' + i % 26);
  const std::u16string before = Text(large);
  large.FreeExtra();
  EXPECT_EQ(large.GetAllocLength(), 600);
  EXPECT_EQ(Text(large), before);

  RkString small(u"0123456789");
  const WCHAR* block = small.c_str();
  small.FreeExtra();
  EXPECT_EQ(small.GetAllocLength(), 64);
  EXPECT_NE(small.c_str(), block);
  EXPECT_EQ(Text(small), u"0123456789");
}

TEST(RkStringBlock, AppendingPastAPoolMovesToTheNextPool) {
  RkString text(u'a', 64);
  EXPECT_EQ(text.GetAllocLength(), 64);
  text += u'b';
  EXPECT_EQ(text.GetAllocLength(), 128);
  EXPECT_EQ(text.GetLength(), 65);
  EXPECT_EQ(text.c_str()[64], u'b');
}

TEST(RkStringBlock, AppendingToAHeapStringAllocatesExactly) {
  RkString text(u'a', 600);
  text += u"bc";
  EXPECT_EQ(text.GetAllocLength(), 602);
  text += u"d";
  EXPECT_EQ(text.GetAllocLength(), 603);
}

TEST(RkStringBlock, AppendingOwnTextWorksInPlaceAndWhenMoving) {
  RkString text(u"abc");
  text += text;
  EXPECT_EQ(Text(text), u"abcabc");
  RkString large(u'x', 64);
  large += large.c_str();
  EXPECT_EQ(large.GetLength(), 128);
  EXPECT_EQ(Text(large), std::u16string(128, u'x'));
}

// What the capacity rules give for a length reached by appends: the pool capacity, or exactly the length above 512.
int CapacityFor(int length) {
  for (int pool : {64, 128, 256, 512})
    if (length <= pool) return pool;
  return length;
}

TEST(RkStringBlock, ManyAppendsShowExactCapacitiesAndRarelyMoveTheText) {
  const std::u16string piece = u"0123456789abcdef";
  RkString text;
  std::u16string expected;
  int moves = 0;
  for (int i = 0; i < 4096; ++i) {
    const WCHAR* before = text.c_str();
    text += piece.c_str();
    expected += piece;
    if (text.c_str() != before) ++moves;
    ASSERT_EQ(text.GetLength(), static_cast<int>(expected.size()));
    ASSERT_EQ(text.GetAllocLength(), CapacityFor(text.GetLength())) << "after append " << i;
    ASSERT_EQ(text.c_str()[text.GetLength()], 0);
  }
  EXPECT_EQ(Text(text), expected);
  // The four pools and a doubling heap block: a string built by appends is copied a bounded number of times.
  EXPECT_LE(moves, 16);
}

TEST(RkStringBlock, SpareRoomOfAnAppendedStringIsItsOwn) {
  RkString text(u'a', 600);
  text += u"b";
  text += u"c";
  ASSERT_EQ(text.GetAllocLength(), 602);

  RkString copy(text);
  copy += u"d";
  EXPECT_EQ(Text(text), std::u16string(600, u'a') + u"bc");
  EXPECT_EQ(copy.GetAllocLength(), 603);
  EXPECT_EQ(Text(copy), std::u16string(600, u'a') + u"bcd");

  text += text.c_str();
  EXPECT_EQ(text.GetAllocLength(), 1204);
  EXPECT_EQ(Text(text), std::u16string(600, u'a') + u"bc" + std::u16string(600, u'a') + u"bc");
}

TEST(RkStringBlock, AppendingPastALockedBlockUnlocksItAsANewBlockWould) {
  RkString text(u'a', 600);
  text += u"b";
  text.LockBuffer();
  ASSERT_EQ(Refs(text), -1);
  text += u"c";
  EXPECT_EQ(Refs(text), 1);
  EXPECT_EQ(text.GetAllocLength(), 602);
  EXPECT_EQ(Text(text), std::u16string(600, u'a') + u"bc");
}

TEST(RkStringBlock, FreeExtraKeepsTheCapacityOfAnAppendedString) {
  RkString text(u'a', 600);
  text += u"b";
  text.FreeExtra();
  EXPECT_EQ(text.GetAllocLength(), 601);
  EXPECT_EQ(Text(text), std::u16string(600, u'a') + u"b");
  text += u"c";
  EXPECT_EQ(text.GetAllocLength(), 602);
  text.GetBufferSetLength(300);
  text.FreeExtra();
  EXPECT_EQ(text.GetAllocLength(), 512);
  EXPECT_EQ(text.GetLength(), 300);
}

TEST(RkStringBlock, CopiesChangedOnManyThreads) {
  const RkString shared(u"the shared original text");
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, &failures, t] {
      for (int i = 0; i < 2000; ++i) {
        RkString copy(shared);
        RkString assigned;
        assigned = copy;
        copy += static_cast<WCHAR>(u'0' + t);
        assigned.MakeUpper();
        if (copy.GetLength() != shared.GetLength() + 1 || assigned != u"THE SHARED ORIGINAL TEXT") ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0);
  EXPECT_EQ(Refs(shared), 1);
  EXPECT_EQ(Text(shared), u"the shared original text");
}

TEST(RkStringBlock, CopiesReleasedOnOtherThreads) {
  std::vector<RkString> copies;
  RkString original(u"handed over");
  for (int i = 0; i < 64; ++i) copies.push_back(original);
  EXPECT_EQ(Refs(original), 65);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&copies, t] {
      for (int i = t; i < 64; i += 4) copies[static_cast<size_t>(i)].Empty();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Refs(original), 1);
}
