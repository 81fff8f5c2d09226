#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "qsa/base/TextHelpers.h"

namespace {

TEST(PrepareBufferForStringTest, CountsAndZeroFills) {
  WCHAR field[32];
  std::fill(std::begin(field), std::end(field), u'#');
  EXPECT_EQ(PrepareBufferForString(field, sizeof field, CString(std::u16string(40, u'x'))), 31);
  for (WCHAR c : field) ASSERT_EQ(c, 0);
  EXPECT_EQ(PrepareBufferForString(field, sizeof field, CString(std::u16string(10, u'x'))), 11);
  EXPECT_EQ(PrepareBufferForString(field, sizeof field, CString(std::u16string(30, u'x'))), 31);
  EXPECT_EQ(PrepareBufferForString(field, sizeof field, CString(std::u16string(31, u'x'))), 31);
}

TEST(PrepareBufferForStringTest, NothingToDo) {
  WCHAR field[4] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(PrepareBufferForString(field, sizeof field, CString()), 0);
  EXPECT_EQ(field[0], u'a') << "an empty text leaves the field";
  EXPECT_EQ(PrepareBufferForString(nullptr, 8, CString(u"abc")), 0);
  EXPECT_EQ(PrepareBufferForString(field, 0, CString(u"abc")), 0);
  EXPECT_EQ(PrepareBufferForString(field, -8, CString(u"abc")), 0);
  EXPECT_EQ(field[0], u'a');
  EXPECT_EQ(PrepareBufferForString(field, 1, CString(u"abc")), 0) << "no room for a character and the terminator";
}

TEST(GuidStringTest, ByteOrderOfTheLastGroups) {
  const GUID guid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
  EXPECT_EQ(std::u16string(FormatGuidString(guid).GetString()), u"12345678-9abc-def0-0403020108070605");
  const GUID small = {0x1, 0x2, 0x3, {0, 0, 0, 0xA0, 0, 0, 0, 0}};
  EXPECT_EQ(std::u16string(FormatGuidString(small).GetString()), u"00000001-0002-0003-a000000000000000");
}

TEST(GuidStringTest, NewGuidsHaveTheShapeAndDiffer) {
  const CString first = CreateGuidString();
  const CString second = CreateGuidString();
  ASSERT_EQ(first.GetLength(), 35);
  EXPECT_NE(first, second);
  for (int i = 0; i < first.GetLength(); ++i) {
    const WCHAR c = first[i];
    if (i == 8 || i == 13 || i == 18) {
      EXPECT_EQ(c, u'-');
    } else {
      EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << "at " << i;
    }
  }
}

struct AbbreviateCase {
  const char16_t* text;
  const char16_t* ellipsis;
  UINT maximum;
  int position;
  const char16_t* expected;
};

class AbbreviateStringCases : public ::testing::TestWithParam<AbbreviateCase> {};

TEST_P(AbbreviateStringCases, Shortens) {
  const AbbreviateCase& c = GetParam();
  const CString result = AbbreviateString(CString(c.text), CString(c.ellipsis), c.maximum, c.position);
  EXPECT_EQ(std::u16string(result.GetString()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AbbreviateStringCases,
                         ::testing::Values(AbbreviateCase{u"abcdefghij", u"...", 8, ABBREVIATE_MIDDLE, u"abc...ij"},
                                           AbbreviateCase{u"abcdefghij", u"...", 8, ABBREVIATE_END, u"abcde..."},
                                           AbbreviateCase{u"abcdefghij", u"...", 8, ABBREVIATE_START, u"...fghij"},
                                           AbbreviateCase{u"abcdefghij", u"...", 10, ABBREVIATE_END, u"abcdefg..."},
                                           AbbreviateCase{u"abcdefghij", u"...", 11, ABBREVIATE_END, u"abcdefghij"},
                                           AbbreviateCase{u"abcdefghij", u"...", 8, 7, u"abcdefgh"},
                                           AbbreviateCase{u"abcdefghij", u"...", 3, ABBREVIATE_MIDDLE, u"..."},
                                           AbbreviateCase{u"abcdefghij", u"..", 5, ABBREVIATE_MIDDLE, u"a..ij"},
                                           AbbreviateCase{u"abcdefghij", u"...", 2, ABBREVIATE_END, u""},
                                           AbbreviateCase{u"abcdefghij", u"...", 0, ABBREVIATE_END, u""},
                                           AbbreviateCase{u"abcdefghij", u"...", 0x80000000u, ABBREVIATE_END, u""},
                                           AbbreviateCase{u"abcdefghij", u"...", 8, -1, u""},
                                           AbbreviateCase{u"", u"...", 8, ABBREVIATE_END, u""},
                                           AbbreviateCase{u"abcdefghij", u"", 8, ABBREVIATE_END, u""}));

TEST(CAnsiBufferTest, HoldsTheAnsiCopy) {
  CAnsiBuffer buffer;
  EXPECT_EQ(buffer.Get(), nullptr);
  EXPECT_EQ(buffer.GetLength(), 0u);
  buffer.Assign(u"K\u00E4se \u20AC5");
  ASSERT_NE(buffer.Get(), nullptr);
  EXPECT_EQ(std::string(buffer.Get()), std::string("K\xE4se \x80"
                                                   "5"));
  EXPECT_EQ(buffer.GetLength(), 7u);
  buffer.Assign(nullptr);
  ASSERT_NE(buffer.Get(), nullptr);
  EXPECT_STREQ(buffer.Get(), "");
  buffer.Free();
  EXPECT_EQ(buffer.Get(), nullptr);
}

TEST(CAnsiBufferTest, LongTextIsConvertedWhole) {
  const std::u16string text(100000, u'\u00FC');
  CAnsiBuffer buffer;
  buffer.Assign(text.c_str());
  EXPECT_EQ(buffer.GetLength(), text.size());
  EXPECT_EQ(static_cast<unsigned char>(buffer.Get()[99999]), 0xFC);
}

}  // namespace
