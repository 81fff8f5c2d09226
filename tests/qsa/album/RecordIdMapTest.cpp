// The id map of the model's lists: ids of every value, replaced indexes, emptying, and a table that grows with the ids
// it holds and no further.
#include <gtest/gtest.h>

#include <vector>

#include "qsa/album/RecordIdMap.h"

namespace {

// Ids go in with Set and come back through Get, first with awkward values and then in bulk, while
// the table size is watched. Get answers kAbsent for an id that was not set, and Clear gives up
// the slots but leaves the map ready for use.
TEST(RecordIdMap, MapsEveryIdToItsLastIndex) {
  RecordIdMap map;
  EXPECT_EQ(map.Get(0), RecordIdMap::kAbsent);
  // With 0 and 0xFFFFFFFF both valid, neither id can serve as the mark of a free slot. The
  // multiples of 0x10000 have equal low 16 bits.
  const std::vector<DWORD> ids = {0, 1, 0xFFFFFFFE, 0xFFFFFFFF, 0x10000, 0x20000, 0x30000, 17, 34};
  for (DWORD i = 0; i < ids.size(); ++i) map.Set(ids[i], i);
  for (DWORD i = 0; i < ids.size(); ++i) EXPECT_EQ(map.Get(ids[i]), i) << ids[i];
  EXPECT_EQ(map.Get(2), RecordIdMap::kAbsent);
  EXPECT_EQ(map.Size(), ids.size());
  map.Set(0x20000, 99);
  EXPECT_EQ(map.Get(0x20000), 99u) << "a second index of an id replaces the first";
  EXPECT_EQ(map.Size(), ids.size());
  map.Clear();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.SlotCount(), 0u);
  EXPECT_EQ(map.Get(0x20000), RecordIdMap::kAbsent);
  map.Set(5, 0);
  EXPECT_EQ(map.Get(5), 0u) << "usable again after emptying";
}

TEST(RecordIdMap, TheTableGrowsWithTheIdsAndStaysAtLeastHalfEmpty) {
  struct Case {
    const char* what;
    DWORD first;
    DWORD step;
  };
  // The last step is minus one in 32-bit arithmetic, so those ids run 0xFFFFFFFF, 0xFFFFFFFE and
  // down. Far apart ids end at 7 + 59999 * 65536 = 3932094471, before any wrap, so no id repeats.
  const Case cases[] = {{"ids counting up", 1, 1}, {"ids far apart", 7, 65536}, {"ids from the top", 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    RecordIdMap map;
    DWORD id = c.first;
    for (DWORD i = 0; i < 60'000; ++i, id += c.step) {
      map.Set(id, i);
      // Checked after each insertion, so growth must happen in time: 60,000 ids need 120,000 to
      // 240,016 slots.
      ASSERT_GE(map.SlotCount(), 2 * size_t{map.Size()}) << c.what;
      ASSERT_LE(map.SlotCount(), 4 * size_t{map.Size()} + 16) << c.what;
    }
    id = c.first;
    for (DWORD i = 0; i < 60'000; ++i, id += c.step) ASSERT_EQ(map.Get(id), i) << c.what;
  }
}

}  // namespace
