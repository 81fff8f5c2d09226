#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Bstr.h"

namespace {

TEST(BstrTest, AllocatesCopiesWithLengthPrefixAndTerminator) {
  BSTR text = SysAllocString(u"Grüße");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(SysStringByteLen(text), 10u);
  EXPECT_EQ(text[5], u'\0');
  DWORD prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const BYTE*>(text) - sizeof(DWORD), sizeof prefix);
  EXPECT_EQ(prefix, 10u);
  EXPECT_EQ(BstrView(text), u"Grüße");
  SysFreeString(text);
}

TEST(BstrTest, KeepsEmbeddedNulsByLength) {
  const char16_t source[] = {u'a', u'\0', u'b'};
  BSTR text = SysAllocStringLen(source, 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(BstrView(text), std::u16string_view(source, 3));
  BSTR copy = BstrFromView(BstrView(text));
  EXPECT_EQ(BstrView(copy), BstrView(text));
  SysFreeString(copy);
  SysFreeString(text);
}

TEST(BstrTest, NullInputsAndNullStrings) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);
  BSTR zeros = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(BstrView(zeros), std::u16string_view(u"\0\0\0\0", 4));
  SysFreeString(zeros);
}

TEST(BstrTest, ByteLengthStringsMayBeOdd) {
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  EXPECT_EQ(SysStringLen(bytes), 1u);
  EXPECT_EQ(std::memcmp(bytes, "abc\0", 4), 0);
  SysFreeString(bytes);
}

TEST(BstrTest, ReallocationReplacesAndAcceptsItsOwnText) {
  BSTR text = SysAllocString(u"first");
  ASSERT_TRUE(SysReAllocString(&text, u"second text"));
  EXPECT_EQ(BstrView(text), u"second text");
  ASSERT_TRUE(SysReAllocStringLen(&text, text + 7, 4));
  EXPECT_EQ(BstrView(text), u"text");
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  SysFreeString(text);
}

TEST(BstrTest, RefusesLengthsBeyondTheCap) {
  EXPECT_EQ(SysAllocStringLen(nullptr, kMaxBstrBytes), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, kMaxBstrBytes + 1), nullptr);
}

}  // namespace
