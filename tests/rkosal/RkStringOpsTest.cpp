#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "rkosal/RkString.h"
#include "rkosal/RkStringData.h"
#include "rkosal/RkStringList.h"

using RkOSAL::RkString;
using RkOSAL::RkStringList;

namespace {

std::u16string Text(const RkString& text) {
  return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

LONG Refs(const RkString& text) { return (reinterpret_cast<const RkOSAL::RkStringData*>(text.c_str()) - 1)->refs; }

// A string with NULs inside its length.
RkString WithNuls(const std::u16string& text) { return RkString(text.data(), static_cast<int>(text.size())); }

}  // namespace

TEST(RkStringConstruct, FromTextTypes) {
  EXPECT_EQ(Text(RkString(static_cast<const WCHAR*>(nullptr))), u"");
  EXPECT_EQ(Text(RkString(u"wide")), u"wide");
  EXPECT_EQ(Text(RkString("ansi \xE4\x80")), u"ansi \u00E4\u20AC");
  EXPECT_EQ(Text(RkString(reinterpret_cast<const unsigned char*>("\xFC"))), u"\u00FC");
  EXPECT_EQ(Text(RkString(static_cast<const char*>(nullptr))), u"");
  EXPECT_EQ(Text(RkString("abcdef", 3)), u"abc");
  EXPECT_EQ(RkString("abc", 0).GetAllocLength(), 0);
  EXPECT_EQ(Text(RkString("Gr\xC3\xBC\xC3\x9F"
                          "e",
                          RkOSAL::eCodepageUtf8)),
            u"Gr\u00FC\u00DFe");
  EXPECT_EQ(Text(RkString("Gr\xFC\xDF"
                          "e",
                          RkOSAL::eCodepageAscii7)),
            u"Gr??e");
  EXPECT_EQ(Text(RkString(u'z', 3)), u"zzz");
  EXPECT_EQ(Text(RkString(u'z', 0)), u"");
  EXPECT_EQ(Text(RkString(u'z', -2)), u"");
  EXPECT_EQ(Text(RkString(u"a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(RkString(u"abc", 0).GetAllocLength(), 0);
}

TEST(RkStringAssign, FromTextTypes) {
  RkString text;
  text = u"wide";
  EXPECT_EQ(Text(text), u"wide");
  text = static_cast<const WCHAR*>(nullptr);
  EXPECT_EQ(Text(text), u"");
  text = "\xE9t\xE9";
  EXPECT_EQ(Text(text), u"\u00E9t\u00E9");
  text = reinterpret_cast<const unsigned char*>("x");
  EXPECT_EQ(Text(text), u"x");
  text = CString(u"class library");
  EXPECT_EQ(Text(text), u"class library");
}

TEST(RkStringAssign, OneCharacterReusesAPrivateBlock) {
  RkString text(u'a', 100);
  const WCHAR* block = text.c_str();
  text = u'q';
  EXPECT_EQ(text.c_str(), block);
  EXPECT_EQ(Text(text), u"q");

  RkString empty;
  empty = u'q';
  EXPECT_EQ(empty.GetAllocLength(), 64);

  RkString shared(u"abc");
  RkString sharer(shared);
  shared = u'q';
  EXPECT_EQ(Text(sharer), u"abc");
  EXPECT_EQ(Text(shared), u"q");
}

struct ByteRow {
  char byte;
  char16_t wide;
};

class RkStringAnsiByte : public ::testing::TestWithParam<ByteRow> {};

TEST_P(RkStringAnsiByte, CharOverloadsReadTheByteInTheAnsiCodePage) {
  const ByteRow row = GetParam();
  RkString assigned;
  assigned = row.byte;
  EXPECT_EQ(Text(assigned), std::u16string(1, row.wide));

  RkString appended(u"ab");
  appended += row.byte;
  EXPECT_EQ(Text(appended), std::u16string(u"ab") + row.wide);

  EXPECT_EQ(Text(RkString(u"ab") + row.byte), std::u16string(u"ab") + row.wide);
  EXPECT_EQ(Text(row.byte + RkString(u"ab")), row.wide + std::u16string(u"ab"));
}

INSTANTIATE_TEST_SUITE_P(Bytes, RkStringAnsiByte,
                         ::testing::Values(ByteRow{'A', u'A'}, ByteRow{'\x7F', u'\x7F'}, ByteRow{'\xE4', u'\u00E4'},
                                           ByteRow{'\x80', u'\u20AC'}, ByteRow{'\xFF', u'\u00FF'},
                                           ByteRow{'\x81', u'\u0081'}));

TEST(RkStringConcat, FreeOperatorsAndAppend) {
  const RkString a(u"ab");
  const RkString b(u"cd");
  EXPECT_EQ(Text(a + b), u"abcd");
  EXPECT_EQ(Text(a + u"x"), u"abx");
  EXPECT_EQ(Text(u"x" + a), u"xab");
  EXPECT_EQ(Text(a + static_cast<const WCHAR*>(nullptr)), u"ab");
  EXPECT_EQ(Text(a + u'!'), u"ab!");
  EXPECT_EQ(Text(u'!' + a), u"!ab");
  EXPECT_EQ((RkString() + RkString()).GetAllocLength(), 0);
  EXPECT_EQ(Text(WithNuls(std::u16string(u"a\0", 2)) + b), std::u16string(u"a\0cd", 4));

  RkString text(u"x");
  text += u"yz";
  text += static_cast<const WCHAR*>(nullptr);
  text += u'!';
  text += WithNuls(std::u16string(u"\0q", 2));
  EXPECT_EQ(Text(text), std::u16string(u"xyz!\0q", 6));
}

TEST(RkStringAccess, CharactersAndCounts) {
  RkString text(u"hello");
  EXPECT_EQ(text.GetAt(1), u'e');
  EXPECT_EQ(text[4], u'o');
  EXPECT_EQ(text[5], 0);
  RkString sharer(text);
  text.SetAt(0, u'j');
  EXPECT_EQ(Text(text), u"jello");
  EXPECT_EQ(Text(sharer), u"hello");
  EXPECT_EQ(text.GetCharCount(), 5);
  EXPECT_EQ(WithNuls(std::u16string(u"ab\0cd", 5)).GetCharCount(), 2);
  EXPECT_EQ(RkString().GetCharCount(), 0);
  EXPECT_EQ(RkString(u"\uFFFE").GetCharAt(0), 0xFFFEu);
  EXPECT_EQ(RkString().GetCharAt(3), 0u);
}

TEST(RkStringNumbers, Conversions) {
  EXPECT_EQ(RkString(u"  42xyz").ToInt(10), 42);
  EXPECT_EQ(RkString(u"-17").ToInt(10), -17);
  EXPECT_EQ(RkString(u"ff").ToInt(16), 255);
  EXPECT_EQ(RkString(u"0x1A").ToInt(0), 26);
  EXPECT_EQ(RkString(u"abc").ToInt(10), 0);
  EXPECT_EQ(RkString(u"4000000000").ToUInt(10), 4000000000u);
  EXPECT_EQ(RkString(u"-9000000000").ToInt64(), -9000000000LL);
  EXPECT_DOUBLE_EQ(RkString(u" 2.5e3z").ToDouble(), 2500.0);
  EXPECT_FLOAT_EQ(RkString(u"0.25").ToFloat(), 0.25f);
  EXPECT_EQ(RkString(u"x").ToDouble(), 0.0);

  RkString text;
  text.FromInt(-5);
  EXPECT_EQ(Text(text), u"-5");
  text.FromUInt(4000000000u);
  EXPECT_EQ(Text(text), u"4000000000");
  text.FromInt64(-9000000000LL);
  EXPECT_EQ(Text(text), u"-9000000000");
  text.FromDouble(1.5);
  EXPECT_EQ(Text(text), u"1.500000");
  text.FromFloat(0.25f);
  EXPECT_EQ(Text(text), u"0.250000");
}

struct FindRow {
  const char16_t* text;
  const char16_t* sub;
  int start;
  int expected;
};

class RkStringFindText : public ::testing::TestWithParam<FindRow> {};

TEST_P(RkStringFindText, FindsFromTheStart) {
  const FindRow row = GetParam();
  EXPECT_EQ(RkString(row.text).Find(row.sub, row.start), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkStringFindText,
                         ::testing::Values(FindRow{u"abcabc", u"bc", 0, 1}, FindRow{u"abcabc", u"bc", 2, 4},
                                           FindRow{u"abcabc", u"bd", 0, -1}, FindRow{u"abc", u"", 0, 0},
                                           FindRow{u"abc", u"", 3, 3}, FindRow{u"abc", u"", 4, -1},
                                           FindRow{u"abc", nullptr, 1, 1}, FindRow{u"", u"", 0, 0},
                                           FindRow{u"", u"a", 0, -1}, FindRow{u"abc", u"c", 3, -1}));

// Texts long enough to be searched several code units at a time, with matches and near misses at every offset.
TEST(RkStringFind, LongTextsAtEveryOffsetAndLength) {
  std::u16string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char16_t>(u'a' + (i * 7) % 26);
  const RkString rk(text.c_str());
  for (size_t subLength : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 40u}) {
    for (size_t at = 0; at + subLength <= text.size(); at += 13) {
      const std::u16string sub = text.substr(at, subLength);
      for (int start : {0, static_cast<int>(at), static_cast<int>(at) + 1, 290}) {
        const size_t want = start <= static_cast<int>(text.size()) ? text.find(sub, static_cast<size_t>(start))
                                                                    : std::u16string::npos;
        EXPECT_EQ(rk.Find(sub.c_str(), start), want == std::u16string::npos ? -1 : static_cast<int>(want))
            << "sub at " << at << " length " << subLength << " from " << start;
      }
    }
  }
  std::u16string missing = text.substr(100, 9);
  missing.back() = u'Z';
  EXPECT_EQ(rk.Find(missing.c_str()), -1);
  EXPECT_EQ(rk.Find((text.substr(290) + u"x").c_str()), -1);
  EXPECT_EQ(rk.Find(text.c_str()), 0);
  EXPECT_EQ(rk.Find((text + u"a").c_str()), -1);
}

// The search sees the text up to its first NUL, as the C runtime's wcsstr does.
TEST(RkStringFind, TextStopsAtTheFirstNul) {
  for (int nulAt : {0, 3, 8, 17, 40}) {
    RkString text;
    WCHAR* buffer = text.GetBufferSetLength(64);
    for (int i = 0; i < 64; ++i) buffer[i] = u'x';
    buffer[50] = u'y';
    buffer[nulAt] = 0;
    EXPECT_EQ(text.Find(u"xy"), -1) << "NUL at " << nulAt;
    EXPECT_EQ(text.Find(u"xy", nulAt + 1), 49) << "NUL at " << nulAt;
    EXPECT_EQ(text.Find(u"", nulAt), nulAt);
    EXPECT_EQ(text.Find(u"x", nulAt), -1);
  }
}

TEST(RkStringFind, Characters) {
  const RkString text(u"banana");
  EXPECT_EQ(text.Find(u'n'), 2);
  EXPECT_EQ(text.Find(u'x'), -1);
  EXPECT_EQ(text.Find(u'n', 3), 4);
  EXPECT_EQ(text.Find(u'a', 6), -1);
  EXPECT_EQ(text.Find(u'\0'), 6);
  EXPECT_EQ(RkString().Find(u'\0'), -1);
  EXPECT_EQ(text.Find(u"an"), 1);
  EXPECT_EQ(text.ReverseFind(u'a'), 5);
  EXPECT_EQ(text.ReverseFind(u'x'), -1);
  EXPECT_EQ(text.ReverseFind(u'\0'), 6);
  EXPECT_EQ(text.FindOneOf(u"xn"), 2);
  EXPECT_EQ(text.FindOneOf(u"xyz"), -1);
  EXPECT_EQ(text.FindOneOf(nullptr), -1);
  EXPECT_EQ(text.ReverseFindOneOf(u"bn"), 4);
  EXPECT_EQ(text.ReverseFindOneOf(u"b"), 0);
  EXPECT_EQ(text.ReverseFindOneOf(u"xyz"), -1);
}

TEST(RkStringFind, NoCaseLeavesBothTextsAlone) {
  const RkString text(u"Hello World");
  const RkString sub(u"WORLD");
  EXPECT_EQ(text.FindNoCase(sub), 6);
  EXPECT_EQ(text.FindNoCase(RkString(u"o"), 5), 7);
  EXPECT_EQ(text.FindNoCase(RkString(u"x")), -1);
  EXPECT_EQ(text.FindNoCase(RkString(u"d"), 12), -1);
  EXPECT_EQ(Text(text), u"Hello World");
  EXPECT_EQ(Text(sub), u"WORLD");
}

TEST(RkStringFind, StartsAndEndsWith) {
  const RkString text(u"prefix-body-suffix");
  EXPECT_TRUE(text.StartsWith(u"prefix"));
  EXPECT_FALSE(text.StartsWith(u"body"));
  EXPECT_FALSE(text.StartsWith(u""));
  EXPECT_FALSE(text.StartsWith(nullptr));
  EXPECT_FALSE(RkString().StartsWith(u""));
  EXPECT_FALSE(RkString(u"ab").StartsWith(u"abc"));
  EXPECT_TRUE(text.EndsWith(u"suffix"));
  EXPECT_TRUE(text.EndsWith(text.c_str()));
  EXPECT_FALSE(text.EndsWith(u""));
  EXPECT_FALSE(RkString(u"bc").EndsWith(u"abc"));
}

struct MidRow {
  int first;
  int count;
  const char16_t* expected;
};

class RkStringMid : public ::testing::TestWithParam<MidRow> {};

TEST_P(RkStringMid, CutsToWhatExists) {
  const MidRow row = GetParam();
  EXPECT_EQ(Text(RkString(u"0123456789").Mid(row.first, row.count)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkStringMid,
                         ::testing::Values(MidRow{2, 3, u"234"}, MidRow{-3, 2, u"01"}, MidRow{8, 10, u"89"},
                                           MidRow{10, 1, u""}, MidRow{11, 1, u""}, MidRow{3, -1, u""},
                                           MidRow{0, 10, u"0123456789"}));

TEST(RkStringExtract, WholeResultsShareTheBlock) {
  const RkString text(u"0123456789");
  EXPECT_EQ(text.Mid(0, 10).c_str(), text.c_str());
  EXPECT_EQ(text.Mid(0).c_str(), text.c_str());
  EXPECT_EQ(text.Left(10).c_str(), text.c_str());
  EXPECT_EQ(text.Left(20).c_str(), text.c_str());
  EXPECT_EQ(text.Right(10).c_str(), text.c_str());
  EXPECT_NE(text.Mid(1).c_str(), text.c_str());
  EXPECT_EQ(Text(text.Mid(7)), u"789");
  EXPECT_EQ(Text(text.Mid(12)), u"");
  EXPECT_EQ(Text(text.Left(3)), u"012");
  EXPECT_EQ(Text(text.Left(-1)), u"");
  EXPECT_EQ(text.Left(0).GetAllocLength(), 0);
  EXPECT_EQ(Text(text.Right(3)), u"789");
  EXPECT_EQ(Text(text.Right(-4)), u"");
  EXPECT_EQ(Refs(text), 1);
}

TEST(RkStringExtract, Spans) {
  const RkString text(u"aabbcc-dd");
  EXPECT_EQ(Text(text.SpanIncluding(u"ab")), u"aabb");
  EXPECT_EQ(Text(text.SpanIncluding(u"x")), u"");
  EXPECT_EQ(Text(text.SpanIncluding(nullptr)), u"");
  EXPECT_EQ(Text(text.SpanExcluding(u"-c")), u"aabb");
  EXPECT_EQ(Text(text.SpanExcluding(u"x")), u"aabbcc-dd");
}

struct TokenRow {
  const char16_t* text;
  const char16_t* delimiter;
  std::vector<std::u16string> tokens;
};

class RkStringTokenize : public ::testing::TestWithParam<TokenRow> {};

TEST_P(RkStringTokenize, Splits) {
  const TokenRow& row = GetParam();
  RkStringList list;
  list.push_back(RkString(u"stale"));
  EXPECT_TRUE(RkString(row.text).Tokenize(row.delimiter, list));
  std::vector<std::u16string> tokens;
  for (const RkString& token : list) tokens.push_back(Text(token));
  EXPECT_EQ(tokens, row.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RkStringTokenize,
    ::testing::Values(TokenRow{u"a,b,,c", u",", {u"a", u"b", u"", u"c"}}, TokenRow{u",a,,b,", u",", {u"a", u"", u"b"}},
                      TokenRow{u",,x", u",", {u"", u"x"}}, TokenRow{u"abc", u",", {u"abc"}}, TokenRow{u"", u",", {}},
                      TokenRow{u",", u",", {}}, TokenRow{u"a::b::c", u"::", {u"a", u"b", u"c"}},
                      TokenRow{u"::a::::b::", u"::", {u"a", u"", u"b"}}, TokenRow{u"a<->b", u"<->", {u"a", u"b"}},
                      TokenRow{u"abc", u"", {u"abc"}}, TokenRow{u"abc", nullptr, {u"abc"}}));

TEST(RkStringChange, CaseAndReverse) {
  RkString text(u"Mixed Case 123 \u00E4");
  RkString sharer(text);
  text.MakeUpper();
  EXPECT_EQ(Text(text), u"MIXED CASE 123 \u00E4");
  text.MakeLower();
  EXPECT_EQ(Text(text), u"mixed case 123 \u00E4");
  EXPECT_EQ(Text(sharer), u"Mixed Case 123 \u00E4");
  RkString reversed(u"abc");
  reversed.MakeReverse();
  EXPECT_EQ(Text(reversed), u"cba");
  RkString withNul = WithNuls(std::u16string(u"ab\0cd", 5));
  withNul.MakeReverse();
  EXPECT_EQ(Text(withNul), std::u16string(u"ba\0cd", 5));
}

TEST(RkStringChange, Insert) {
  RkString text(u"hello");
  EXPECT_EQ(text.Insert(50, u'!'), 6);
  EXPECT_EQ(Text(text), u"hello!");
  EXPECT_EQ(text.Insert(-3, u"> "), 8);
  EXPECT_EQ(Text(text), u"> hello!");
  EXPECT_EQ(text.Insert(2, u""), 8);
  EXPECT_EQ(text.Insert(2, nullptr), 8);
  EXPECT_EQ(text.Insert(50, u"?"), 9);
  EXPECT_EQ(Text(text), u"> hello!?");

  RkString full(u'a', 64);
  full.Insert(10, u'b');
  EXPECT_EQ(full.GetAllocLength(), 128);
  EXPECT_EQ(full[10], u'b');
  EXPECT_EQ(full.GetLength(), 65);

  RkString self(u"abc");
  self.Insert(1, self.c_str());
  EXPECT_EQ(Text(self), u"aabcbc");
}

struct DeleteRow {
  int index;
  int count;
  const char16_t* remaining;
};

class RkStringDelete : public ::testing::TestWithParam<DeleteRow> {};

TEST_P(RkStringDelete, ReturnsTheOldLength) {
  const DeleteRow row = GetParam();
  RkString text(u"0123456789");
  EXPECT_EQ(text.Delete(row.index, row.count), 10);
  EXPECT_EQ(Text(text), row.remaining);
  EXPECT_EQ(text.c_str()[text.GetLength()], 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkStringDelete,
                         ::testing::Values(DeleteRow{2, 3, u"0156789"}, DeleteRow{-5, 2, u"23456789"},
                                           DeleteRow{0, 0, u"0123456789"}, DeleteRow{10, 1, u"0123456789"},
                                           DeleteRow{7, 100, u"0123456"}, DeleteRow{0, 10, u""}));

TEST(RkStringChange, ReplaceCharacters) {
  RkString text = WithNuls(std::u16string(u"a.b\0.c", 6));
  EXPECT_EQ(text.Replace(u'.', u'.'), 0);
  EXPECT_EQ(text.Replace(u'.', u'/'), 2);
  EXPECT_EQ(Text(text), std::u16string(u"a/b\0/c", 6));
}

struct ReplaceRow {
  std::u16string text;
  const char16_t* from;
  const char16_t* to;
  int count;
  std::u16string result;
};

class RkStringReplace : public ::testing::TestWithParam<ReplaceRow> {};

TEST_P(RkStringReplace, ReplacesEveryOccurrence) {
  const ReplaceRow& row = GetParam();
  RkString text = WithNuls(row.text);
  EXPECT_EQ(text.Replace(row.from, row.to), row.count);
  EXPECT_EQ(Text(text), row.result);
  EXPECT_EQ(text.c_str()[text.GetLength()], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RkStringReplace,
    ::testing::Values(ReplaceRow{u"aaaa", u"aa", u"b", 2, u"bb"}, ReplaceRow{u"aaa", u"aa", u"b", 1, u"ba"},
                      ReplaceRow{u"a-b-c", u"-", u"<->", 2, u"a<->b<->c"}, ReplaceRow{u"abc", u"x", u"y", 0, u"abc"},
                      ReplaceRow{u"abc", u"", u"y", 0, u"abc"}, ReplaceRow{u"abc", nullptr, u"y", 0, u"abc"},
                      ReplaceRow{u"abcb", u"b", nullptr, 2, u"ac"},
                      ReplaceRow{std::u16string(u"xa\0ax", 5), u"x", u"yyy", 2, std::u16string(u"yyya\0ayyy", 9)},
                      ReplaceRow{u"xx", u"x", u"xx", 2, u"xxxx"}));

TEST(RkStringChange, ReplaceGrowingPastThePoolMovesToAnExactBlock) {
  RkString text(u'-', 60);
  EXPECT_EQ(text.Replace(u"-", u"==="), 60);
  EXPECT_EQ(text.GetLength(), 180);
  EXPECT_EQ(text.GetAllocLength(), 256);
  RkString none(u"abc");
  RkString sharer(none);
  EXPECT_EQ(none.Replace(u"x", u"y"), 0);
  EXPECT_EQ(none.c_str(), sharer.c_str());
}

TEST(RkStringChange, Remove) {
  RkString text = WithNuls(std::u16string(u"a-b\0-c-", 7));
  EXPECT_EQ(text.Remove(u'-'), 3);
  EXPECT_EQ(Text(text), std::u16string(u"ab\0c", 4));
  EXPECT_EQ(text.Remove(u'x'), 0);
}

struct TrimRow {
  const char16_t* text;
  const char16_t* left;
  const char16_t* right;
  const char16_t* both;
};

class RkStringTrimSpace : public ::testing::TestWithParam<TrimRow> {};

TEST_P(RkStringTrimSpace, RemovesWhiteSpace) {
  const TrimRow row = GetParam();
  RkString left(row.text), right(row.text), both(row.text);
  left.TrimLeft();
  right.TrimRight();
  both.Trim();
  EXPECT_EQ(Text(left), row.left);
  EXPECT_EQ(Text(right), row.right);
  EXPECT_EQ(Text(both), row.both);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkStringTrimSpace,
                         ::testing::Values(TrimRow{u"  a b  ", u"a b  ", u"  a b", u"a b"},
                                           TrimRow{u"\t\r\n x\n", u"x\n", u"\t\r\n x", u"x"},
                                           TrimRow{u"    ", u"", u"", u""}, TrimRow{u"", u"", u"", u""},
                                           TrimRow{u"abc", u"abc", u"abc", u"abc"}));

TEST(RkStringTrim, CharacterAndSetForms) {
  RkString text(u"xxaxbxx");
  text.TrimLeft(u'x');
  EXPECT_EQ(Text(text), u"axbxx");
  text.TrimRight(u'x');
  EXPECT_EQ(Text(text), u"axb");
  RkString both(u"--a--");
  both.Trim(u'-');
  EXPECT_EQ(Text(both), u"a");

  RkString set(u"<[a]>");
  set.Trim(u"<>[]");
  EXPECT_EQ(Text(set), u"a");
  RkString left(u"ab-ba");
  left.TrimLeft(u"ba");
  EXPECT_EQ(Text(left), u"-ba");
  RkString right(u"ab-ba");
  right.TrimRight(u"ab");
  EXPECT_EQ(Text(right), u"ab-");

  RkString untouched(u"  keep  ");
  untouched.TrimRight(static_cast<const WCHAR*>(nullptr));
  untouched.TrimLeft(u"");
  EXPECT_EQ(Text(untouched), u"  keep  ");
}

TEST(RkStringTrim, RightTrimEndsAtTheFirstNul) {
  RkString text = WithNuls(std::u16string(u"ab  \0cd", 7));
  text.TrimRight();
  EXPECT_EQ(Text(text), u"ab");
}

struct CompareRow {
  const char16_t* a;
  const char16_t* b;
  int ordinal;
  int noCase;
};

class RkStringCompare : public ::testing::TestWithParam<CompareRow> {};

TEST_P(RkStringCompare, OrdinalAndCaseless) {
  const CompareRow row = GetParam();
  const RkString a(row.a);
  const RkString b(row.b);
  EXPECT_EQ(a.Compare(row.b), row.ordinal);
  EXPECT_EQ((a.CompareNoCase(row.b) > 0) - (a.CompareNoCase(row.b) < 0), row.noCase);
  EXPECT_EQ(a == b, row.ordinal == 0);
  EXPECT_EQ(a != row.b, row.ordinal != 0);
  EXPECT_EQ(row.a == b, row.ordinal == 0);
  EXPECT_EQ(a < b, row.ordinal < 0);
  EXPECT_EQ(a < row.b, row.ordinal < 0);
  EXPECT_EQ(row.a < b, row.ordinal < 0);
  EXPECT_EQ(a > b, row.ordinal > 0);
  EXPECT_EQ(row.a > b, row.ordinal > 0);
  EXPECT_EQ(a <= row.b, row.ordinal <= 0);
  EXPECT_EQ(row.a <= b, row.ordinal <= 0);
  EXPECT_EQ(a >= b, row.ordinal >= 0);
  EXPECT_EQ(row.a >= b, row.ordinal >= 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkStringCompare,
                         ::testing::Values(CompareRow{u"abc", u"abc", 0, 0}, CompareRow{u"abc", u"abd", -1, -1},
                                           CompareRow{u"b", u"abc", 1, 1}, CompareRow{u"ABC", u"abc", -1, 0},
                                           CompareRow{u"", u"a", -1, -1}, CompareRow{u"\uFFFF", u"a", 1, 1}));

TEST(RkStringCompare, NullCountsAsEmptyAndNulEndsTheText) {
  EXPECT_EQ(RkString().Compare(nullptr), 0);
  EXPECT_EQ(RkString(u"a").Compare(nullptr), 1);
  EXPECT_EQ(WithNuls(std::u16string(u"ab\0x", 4)).Compare(u"ab"), 0);
  EXPECT_EQ(RkString(u"abc").Collate(u"abc"), 0);
  EXPECT_LT(RkString(u"abc").Collate(u"abd"), 0);
  EXPECT_EQ(RkString(u"ABC").CollateNoCase(u"abc"), 0);
}
