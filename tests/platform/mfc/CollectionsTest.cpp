#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "MfcTestPrint.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CStringArray.h"

namespace {

template <class F>
bool RaisesInvalidArg(F op) {
  try {
    op();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

std::vector<std::u16string> Keys(const CMapStringToString& map) {
  std::vector<std::u16string> keys;
  CString key, value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.emplace_back(key.GetString());
  }
  return keys;
}

// The order the map must give, worked out from its rule with an independent hash: buckets ascending, newest first.
std::vector<std::u16string> ExpectedOrder(const std::vector<std::u16string>& insertions, uint32_t buckets) {
  std::map<uint32_t, std::vector<std::u16string>> byBucket;
  for (const std::u16string& key : insertions) {
    uint64_t hash = 2166136261u;
    const size_t step = key.size() / 10 + 1;
    for (size_t i = 0; i < key.size(); i += step) hash = ((hash * 16777619u) & 0xFFFFFFFFu) ^ key[i];
    std::vector<std::u16string>& chain = byBucket[static_cast<uint32_t>(hash % buckets)];
    if (std::find(chain.begin(), chain.end(), key) == chain.end()) chain.insert(chain.begin(), key);
  }
  std::vector<std::u16string> order;
  for (const auto& [bucket, chain] : byBucket) order.insert(order.end(), chain.begin(), chain.end());
  return order;
}

TEST(CMapStringToString, IteratesBucketsAscendingNewestFirst) {
  CMapStringToString map;
  for (const char16_t* key : {u"lang", u"id", u"file", u"sid", u"v", u"mode", u"a", u"b", u"c",
                              u"averyveryverylongparametername"}) {
    map.SetAt(key, u"x");
  }
  // Buckets: lang 3, sid 6, file 8, v and the long name 11, id, mode and c 13, b 14, a 15.
  const std::vector<std::u16string> expected = {u"lang", u"sid", u"file", u"averyveryverylongparametername", u"v",
                                                u"c",    u"mode", u"id", u"b",    u"a"};
  EXPECT_EQ(Keys(map), expected);
  EXPECT_EQ(CMapStringToString::KeyHash(u"lang"), 674522501u);
  EXPECT_EQ(CMapStringToString::KeyHash(u"averyveryverylongparametername"), 3658554099u);
}

TEST(CMapStringToString, OrderMatchesTheRuleForManyKeys) {
  CMapStringToString map;
  std::vector<std::u16string> insertions;
  for (int i = 0; i < 200; ++i) {
    std::u16string key = u"param";
    for (char c : std::to_string(i * 7919 % 1000)) key.push_back(static_cast<char16_t>(c));
    if (i % 3 == 0) key += u"_with_a_longer_tail";
    insertions.push_back(key);
    map[key.c_str()] = u"v";
  }
  // Setting a key again keeps its place.
  map.SetAt(insertions.front().c_str(), u"again");
  EXPECT_EQ(Keys(map), ExpectedOrder(insertions, 17));
  EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(ExpectedOrder(insertions, 17).size()));
}

TEST(CMapStringToString, LookupSetRemove) {
  CMapStringToString map(10);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.SetAt(u"Name", u"1");
  map[u"name"] = u"2";
  CString value;
  ASSERT_TRUE(map.Lookup(u"Name", value));
  EXPECT_EQ(value, u"1");
  ASSERT_TRUE(map.Lookup(u"name", value));
  EXPECT_EQ(value, u"2");
  EXPECT_FALSE(map.Lookup(u"NAME", value));
  EXPECT_EQ(value, u"2");
  map.SetAt(u"Name", u"3");
  EXPECT_EQ(map[u"Name"], u"3");
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_TRUE(map.RemoveKey(u"Name"));
  EXPECT_FALSE(map.RemoveKey(u"Name"));
  EXPECT_EQ(map.GetSize(), 1);
  map.SetAt(u"", u"empty key");
  EXPECT_TRUE(map.Lookup(u"", value));
  EXPECT_EQ(value, u"empty key");
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMapStringToString, ReAddedKeyGoesToTheFrontOfItsBucket) {
  CMapStringToString map;
  map.SetAt(u"id", u"1");
  map.SetAt(u"mode", u"2");
  map.SetAt(u"c", u"3");
  map.RemoveKey(u"id");
  map.SetAt(u"id", u"4");
  EXPECT_EQ(Keys(map), (std::vector<std::u16string>{u"id", u"c", u"mode"}));
}

TEST(CMapStringToString, RemovingTheReturnedKeyDuringIterationIsSafe) {
  CMapStringToString map;
  for (const char16_t* key : {u"a", u"b", u"c", u"d"}) map.SetAt(key, key);
  CString key, value;
  int seen = 0;
  for (POSITION pos = map.GetStartPosition(); pos; ++seen) {
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key, value);
    map.RemoveKey(key);
  }
  EXPECT_EQ(seen, 4);
  EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapStringToString, InitHashTableChangesTheBuckets) {
  CMapStringToString map;
  map.InitHashTable(31);
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  const std::vector<std::u16string> keys = {u"lang", u"id", u"file", u"sid", u"v", u"mode"};
  for (const std::u16string& key : keys) map.SetAt(key.c_str(), u"");
  EXPECT_EQ(Keys(map), ExpectedOrder(keys, 31));
  map.InitHashTable(17);
  EXPECT_EQ(Keys(map), ExpectedOrder(keys, 17));
  EXPECT_TRUE(RaisesInvalidArg([&] { map.InitHashTable(0); }));
}

TEST(CArray, GrowsInsertsAndRemoves) {
  CArray<int> a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetUpperBound(), -1);
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(2), 1);
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + a.GetSize()), (std::vector<int>{1, 9, 9, 2}));
  a.RemoveAt(0, 2);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a[0], 9);
  a.SetAt(1, 5);
  a.ElementAt(0) = 4;
  EXPECT_EQ(a.GetAt(0) + a.GetAt(1), 9);
  a.SetSize(4);
  EXPECT_EQ(a[3], 0);
  a.SetAtGrow(6, 7);
  EXPECT_EQ(a.GetSize(), 7);
  EXPECT_EQ(a[5], 0);
  a.InsertAt(9, 1);
  EXPECT_EQ(a.GetSize(), 10);
  EXPECT_EQ(a[9], 1);
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(CArray, OutOfRangeRaisesInvalidArg) {
  CArray<int> a;
  a.Add(1);
  EXPECT_TRUE(RaisesInvalidArg([&] { a.GetAt(1); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { a[-1]; }));
  EXPECT_TRUE(RaisesInvalidArg([&] { a.SetAt(3, 0); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveAt(0, 2); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { a.SetSize(-1); }));
  EXPECT_EQ(a.GetSize(), 1);
}

TEST(CArray, ReadyMadeForms) {
  CPtrArray pointers;
  int x = 0;
  pointers.Add(&x);
  pointers.Add(nullptr);
  EXPECT_EQ(pointers[0], &x);
  CDWordArray dwords;
  dwords.SetSize(3);
  dwords[2] = 0xFFFFFFFFu;
  EXPECT_EQ(dwords.GetAt(2), 0xFFFFFFFFu);
  CByteArray bytes;
  bytes.Add(0xAB);
  EXPECT_EQ(bytes[0], 0xAB);
}

TEST(CStringArray, AppendCopyAndInsertArrays) {
  CStringArray a, b;
  a.Add(u"one");
  a.Add(CString(u"two"));
  b.Add(u"three");
  EXPECT_EQ(a.Append(b), 2);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.Append(a), 3);
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_EQ(a[5], u"three");
  b.Copy(a);
  EXPECT_EQ(b.GetSize(), 6);
  CStringArray c;
  c.Add(u"x");
  c.InsertAt(0, &b);
  EXPECT_EQ(c.GetSize(), 7);
  EXPECT_EQ(c[6], u"x");
  c.InsertAt(1, u"ins");
  EXPECT_EQ(c[1], u"ins");
  c.RemoveAt(1);
  EXPECT_EQ(c[1], u"two");
  EXPECT_EQ(c.GetUpperBound(), 6);
}

std::vector<std::u16string> Items(const CStringList& list) {
  std::vector<std::u16string> items;
  for (POSITION pos = list.GetHeadPosition(); pos;) items.emplace_back(list.GetNext(pos).GetString());
  return items;
}

TEST(CList, AddRemoveAndWalkBothWays) {
  CStringList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(u"b");
  list.AddHead(u"a");
  POSITION c = list.AddTail(u"c");
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  std::vector<std::u16string> backwards;
  for (POSITION pos = list.GetTailPosition(); pos;) backwards.emplace_back(list.GetPrev(pos).GetString());
  EXPECT_EQ(backwards, (std::vector<std::u16string>{u"c", u"b", u"a"}));
  list.InsertBefore(c, u"b2");
  list.InsertAfter(c, u"d");
  list.InsertBefore(nullptr, u"head");
  list.InsertAfter(nullptr, u"tail");
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"head", u"a", u"b", u"b2", u"c", u"d", u"tail"}));
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_EQ(list.RemoveHead(), u"head");
  EXPECT_EQ(list.RemoveTail(), u"tail");
  EXPECT_EQ(list.GetHead(), u"a");
  EXPECT_EQ(list.GetTail(), u"d");
  list.SetAt(c, u"C");
  list.RemoveAt(list.Find(u"b2"));
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b", u"C", u"d"}));
  EXPECT_EQ(list.GetSize(), 4);
}

TEST(CList, FindAndFindIndex) {
  CList<int> list;
  for (int v : {5, 6, 5, 7}) list.AddTail(v);
  POSITION first = list.Find(5);
  ASSERT_NE(first, nullptr);
  POSITION second = list.Find(5, first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.Find(5, second), nullptr);
  EXPECT_EQ(list.Find(8), nullptr);
  EXPECT_EQ(list.FindIndex(2), second);
  EXPECT_EQ(list.GetAt(list.FindIndex(3)), 7);
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CList, AppendsListsAndRefusesEmptyRemoval) {
  CList<int> a, b;
  a.AddTail(2);
  b.AddTail(0);
  b.AddTail(1);
  a.AddHead(&b);
  a.AddTail(&b);
  std::vector<int> items;
  for (POSITION pos = a.GetHeadPosition(); pos;) items.push_back(a.GetNext(pos));
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 0, 1}));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_TRUE(RaisesInvalidArg([&] { a.RemoveHead(); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { a.GetTail(); }));
  EXPECT_EQ(b.GetCount(), 2);
}

}  // namespace
