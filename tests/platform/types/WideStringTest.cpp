#include "platform/types/WideString.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedThreadLocale.h"

namespace {

TEST(WideStringLstr, LengthsAndCopies) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u""), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);

  WCHAR buffer[8] = u"zzzzzzz";
  EXPECT_EQ(lstrcpyW(buffer, u"ab"), buffer);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_EQ(std::u16string(lstrcatW(buffer, u"cd")), u"abcd");
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcatW(buffer, nullptr), nullptr);
}

TEST(WideStringLstr, CopynCountsTheTerminator) {
  struct Row {
    int maxLength;
    const char16_t* want;
  };
  const Row rows[] = {{4, u"abc"}, {3, u"ab"}, {1, u""}, {10, u"abcdef"}};
  for (const Row& row : rows) {
    WCHAR buffer[16] = u"########";
    lstrcpynW(buffer, u"abcdef", row.maxLength);
    EXPECT_EQ(std::u16string(buffer), row.want) << row.maxLength;
  }
  WCHAR untouched[4] = u"xyz";
  EXPECT_EQ(lstrcpynW(untouched, u"abc", 0), untouched);
  EXPECT_EQ(std::u16string(untouched), u"xyz");
}

TEST(WideStringLstr, Comparisons) {
  struct Row {
    const WCHAR* a;
    const WCHAR* b;
    int ordinal;
    int ignoringCase;
  };
  const Row rows[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"ABC", 1, 0},
      {u"abc", u"abd", -1, -1},
      {u"ab", u"abc", -1, -1},
      {u"\u00e4\u00f6\u00fc", u"\u00c4\u00d6\u00dc", 1, 0},
      {u"\u0449", u"\u0429", 1, 0},
      {u"stra\u00dfe", u"STRASSE", 1, 1},
      {nullptr, u"a", -1, -1},
      {u"a", nullptr, 1, 1},
      {nullptr, nullptr, 0, 0},
  };
  ScopedThreadLocale c("C");
  for (const Row& row : rows) {
    EXPECT_EQ(lstrcmpW(row.a, row.b), row.ordinal) << Utf16ToUtf8(row.a ? row.a : u"(null)");
    EXPECT_EQ(lstrcmpiW(row.a, row.b), row.ignoringCase) << Utf16ToUtf8(row.a ? row.a : u"(null)");
  }
}

TEST(WideStringChar, UpperAndLowerWholeStrings) {
  ScopedThreadLocale c("C");
  WCHAR text[] = u"Gr\u00fc\u00dfe \u00c4\u00e9\u0434!";
  EXPECT_EQ(CharUpperW(text), text);
  EXPECT_EQ(std::u16string(text), u"GR\u00dc\u00dfE \u00c4\u00c9\u0414!");
  CharLowerW(text);
  EXPECT_EQ(std::u16string(text), u"gr\u00fc\u00dfe \u00e4\u00e9\u0434!");
  EXPECT_EQ(CharUpperW(nullptr), nullptr);
}

TEST(WideStringChar, PointerValueBelow64KIsOneCharacter) {
  const auto asPointer = [](WCHAR c) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)); };
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(asPointer(u'\u00e4'))), 0x00C4u);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharLowerW(asPointer(u'Q'))), static_cast<ULONG_PTR>(u'q'));
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(asPointer(u'1'))), static_cast<ULONG_PTR>(u'1'));
}

TEST(WideStringChar, BufferFormsConvertExactlyTheCount) {
  WCHAR text[] = u"abcdef";
  EXPECT_EQ(CharUpperBuffW(text, 3), 3u);
  EXPECT_EQ(std::u16string(text), u"ABCdef");
  WCHAR withNul[] = {u'A', u'\0', u'B'};
  EXPECT_EQ(CharLowerBuffW(withNul, 3), 3u);
  EXPECT_EQ(std::u16string(withNul, 3), std::u16string(u"a\0b", 3));
}

TEST(WideStringChar, NextKeepsSurrogatePairsAndStopsAtTheEnd) {
  const WCHAR text[] = u"a\U0001F600b";
  const WCHAR* p = CharNextW(text);
  EXPECT_EQ(p, text + 1);
  p = CharNextW(p);
  EXPECT_EQ(p, text + 3);
  p = CharNextW(CharNextW(p));
  EXPECT_EQ(p, text + 4);
  EXPECT_EQ(CharNextW(p), text + 4);
}

struct Utf8Row {
  const char* utf8;
  std::u16string utf16;
  bool replaced;
};

TEST(WideStringUtf8, DecodesAndReplacesIllFormedSequences) {
  const std::u16string f(1, u'\uFFFD');
  const Utf8Row rows[] = {
      {"plain", u"plain", false},
      {"\xC3\xA4\xE2\x82\xAC", u"\u00e4\u20ac", false},
      {"\xF0\x9F\x98\x80", u"\U0001F600", false},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", false},
      {"\xEF\xBB\xBFx", u"\uFEFFx", false},
      {"\x80", f, true},
      {"a\xFF" "b", u"a" + f + u"b", true},
      {"\xC0\xAF", f + f, true},
      {"\xC1\xBF", f + f, true},
      {"\xE0\x80\x80", f + f + f, true},
      {"\xED\xA0\x80", f + f + f, true},
      {"\xF4\x90\x80\x80", f + f + f + f, true},
      {"\xF5\x80", f + f, true},
      {"\xE2\x82", f, true},
      {"\xE2\x82" "A", f + u"A", true},
      {"\xF0\x9F\x98", f, true},
      {"\xF0\x9F\x98" "\xC3\xA4", f + u"\u00e4", true},
  };
  for (const Utf8Row& row : rows) {
    bool replaced = !row.replaced;
    EXPECT_EQ(Utf8ToUtf16(row.utf8, &replaced), row.utf16) << row.utf8;
    EXPECT_EQ(replaced, row.replaced) << row.utf8;
  }
}

TEST(WideStringUtf8, EncodesAndReplacesUnpairedSurrogates) {
  const std::string f = "\xEF\xBF\xBD";
  struct Row {
    std::u16string utf16;
    std::string utf8;
    bool replaced;
  };
  const Row rows[] = {
      {u"\u00e4\u20ac", "\xC3\xA4\xE2\x82\xAC", false},
      {u"\U0001D11E", "\xF0\x9D\x84\x9E", false},
      {std::u16string(1, u'\0'), std::string(1, '\0'), false},
      {std::u16string(1, static_cast<char16_t>(0xD800)), f, true},
      {std::u16string(1, static_cast<char16_t>(0xDC00)) + u"x", f + "x", true},
      {std::u16string{static_cast<char16_t>(0xDE00), static_cast<char16_t>(0xD83D)}, f + f, true},
  };
  for (const Row& row : rows) {
    bool replaced = !row.replaced;
    EXPECT_EQ(Utf16ToUtf8(row.utf16, &replaced), row.utf8);
    EXPECT_EQ(replaced, row.replaced);
  }
}

TEST(WideStringUtf8, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  bool replaced = true;
  const std::string utf8 = Utf16ToUtf8(all, &replaced);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Utf8ToUtf16(utf8), all);
}

}  // namespace

namespace {

struct LittleEndianRow {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Texts whose bytes are exactly two a unit, low byte first: both directions give each other back.
const LittleEndianRow kLittleEndianRows[] = {
    {"empty", std::string(), u""},
    {"ascii", std::string("a\0=\0", 4), u"a="},
    {"high byte", std::string("\xe4\x00\xac\x20", 4), u"\u00e4\u20ac"},
    {"surrogate pair", std::string("\x3d\xd8\x00\xde", 4), u"\U0001F600"},
    {"lone surrogate", std::string("\x00\xdc", 2), std::u16string(1, char16_t{0xDC00})},
    {"byte-order mark", std::string("\xff\xfe", 2), u"\uFEFF"},
    {"nul unit", std::string("\0\0x\0", 4), std::u16string(u"\0x", 2)},
};

TEST(WideStringLittleEndian, WholeUnitsRoundTrip) {
  for (const LittleEndianRow& row : kLittleEndianRows) {
    EXPECT_EQ(Utf16ToLittleEndian(row.text), row.bytes) << row.name;
    EXPECT_EQ(Utf16FromLittleEndian(row.bytes), row.text) << row.name;
  }
}

TEST(WideStringLittleEndian, OddLastByteIsAUnitWithZeroHighByte) {
  const struct {
    std::string bytes;
    std::u16string text;
  } rows[] = {{std::string("x", 1), u"x"},
              {std::string("a\0\x80", 3), u"a\u0080"},
              {std::string("\x3d\xd8\xff", 3), std::u16string{char16_t{0xD83D}, char16_t{0x00FF}}}};
  for (const auto& row : rows) EXPECT_EQ(Utf16FromLittleEndian(row.bytes), row.text) << row.bytes.size();
}

}  // namespace
