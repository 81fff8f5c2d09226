#include "platform/types/WideCrt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

#include "ScopedThreadLocale.h"
#include "platform/types/WideString.h"

namespace {

std::string Narrow(const WCHAR* s) { return Utf16ToUtf8(s); }

template <class T>
struct IntegerRow {
  const WCHAR* text;
  int base;
  T value;
  size_t endOffset;
  bool outOfRange;
};

template <class T, class F>
void CheckIntegers(const IntegerRow<T>* rows, size_t count, F convert) {
  for (size_t i = 0; i < count; ++i) {
    const IntegerRow<T>& row = rows[i];
    errno = 0;
    WCHAR* end = nullptr;
    const T value = convert(row.text, &end, row.base);
    EXPECT_EQ(value, row.value) << Narrow(row.text) << " base " << row.base;
    EXPECT_EQ(static_cast<size_t>(end - row.text), row.endOffset) << Narrow(row.text);
    EXPECT_EQ(errno == ERANGE, row.outOfRange) << Narrow(row.text);
  }
}

TEST(WideCrtNumbers, Wcstol) {
  const IntegerRow<LONG> rows[] = {
      {u"  123abc", 10, 123, 5, false},
      {u"\t\n -42", 10, -42, 6, false},
      {u"+7", 10, 7, 2, false},
      {u"0x1F", 16, 31, 4, false},
      {u"0X1fz", 0, 31, 4, false},
      {u"1F", 16, 31, 2, false},
      {u"017", 0, 15, 3, false},
      {u"09", 0, 0, 1, false},
      {u"0x", 16, 0, 1, false},
      {u"0xg", 0, 0, 1, false},
      {u"abc", 10, 0, 0, false},
      {u"-", 10, 0, 0, false},
      {u"", 10, 0, 0, false},
      {u"z", 36, 35, 1, false},
      {u"101", 2, 5, 3, false},
      {u"12", 1, 0, 0, false},
      {u"2147483647", 10, INT32_MAX, 10, false},
      {u"2147483648", 10, INT32_MAX, 10, true},
      {u"-2147483648", 10, INT32_MIN, 11, false},
      {u"-2147483649", 10, INT32_MIN, 11, true},
      {u"99999999999999999999999x", 10, INT32_MAX, 23, true},
      {u"\u0663", 10, 0, 0, false},
  };
  CheckIntegers(rows, std::size(rows), [](const WCHAR* s, WCHAR** e, int b) { return wcstol(s, e, b); });
}

TEST(WideCrtNumbers, Wcstoul) {
  const IntegerRow<ULONG> rows[] = {
      {u"4294967295", 10, 0xFFFFFFFFu, 10, false},
      {u"4294967296", 10, 0xFFFFFFFFu, 10, true},
      {u"-1", 10, 0xFFFFFFFFu, 2, false},
      {u"ffffffff", 16, 0xFFFFFFFFu, 8, false},
      {u" 0x10", 0, 16, 5, false},
  };
  CheckIntegers(rows, std::size(rows), [](const WCHAR* s, WCHAR** e, int b) { return wcstoul(s, e, b); });
}

TEST(WideCrtNumbers, SixtyFourBit) {
  const IntegerRow<INT64> signedRows[] = {
      {u"-9223372036854775808", 10, INT64_MIN, 20, false},
      {u"9223372036854775807", 10, INT64_MAX, 19, false},
      {u"9223372036854775808", 10, INT64_MAX, 19, true},
      {u"-9223372036854775809", 10, INT64_MIN, 20, true},
      {u"0x7fffffffffffffff", 16, INT64_MAX, 18, false},
  };
  CheckIntegers(signedRows, std::size(signedRows),
                [](const WCHAR* s, WCHAR** e, int b) { return _wcstoi64(s, e, b); });
  const IntegerRow<UINT64> unsignedRows[] = {
      {u"18446744073709551615", 10, UINT64_MAX, 20, false},
      {u"18446744073709551616", 10, UINT64_MAX, 20, true},
      {u"-1", 10, UINT64_MAX, 2, false},
  };
  CheckIntegers(unsignedRows, std::size(unsignedRows),
                [](const WCHAR* s, WCHAR** e, int b) { return _wcstoui64(s, e, b); });
}

TEST(WideCrtNumbers, AtoiFamilyAndNullEnd) {
  EXPECT_EQ(_wtoi(u"  -12x"), -12);
  EXPECT_EQ(_wtoi(u"x"), 0);
  EXPECT_EQ(_wtol(u"77"), 77);
  EXPECT_EQ(_wtoi64(u"-9223372036854775807"), -9223372036854775807LL);
  EXPECT_EQ(wcstol(u"15", nullptr, 10), 15);
  EXPECT_DOUBLE_EQ(_wtof(u"2.5"), 2.5);
}

TEST(WideCrtNumbers, Wcstod) {
  struct Row {
    const WCHAR* text;
    double value;
    size_t endOffset;
  };
  const Row rows[] = {
      {u" 3.5e2xyz", 350.0, 6}, {u"-0.25", -0.25, 5}, {u"abc", 0.0, 0},     {u"1.5\u20ac", 1.5, 3},
      {u"0x10", 16.0, 4},       {u"  .5", 0.5, 4},    {u"\u00a0", 0.0, 0}, {u"", 0.0, 0},
  };
  for (const Row& row : rows) {
    WCHAR* end = nullptr;
    EXPECT_DOUBLE_EQ(wcstod(row.text, &end), row.value) << Narrow(row.text);
    EXPECT_EQ(static_cast<size_t>(end - row.text), row.endOffset) << Narrow(row.text);
  }
  errno = 0;
  EXPECT_TRUE(std::isinf(wcstod(u"1e400", nullptr)));
  EXPECT_EQ(errno, ERANGE);
}

TEST(WideCrtStrings, SearchAndCompare) {
  const WCHAR* s = u"hello world";
  EXPECT_EQ(wcslen(s), 11u);
  EXPECT_EQ(wcsnlen(s, 4), 4u);
  EXPECT_EQ(wcsnlen(u"ab", 10), 2u);
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"\u00e4", u"z"), 0);
  EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
  EXPECT_EQ(wcscmp(u"", u""), 0);
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(wcschr(s, u'o'), s + 4);
  EXPECT_EQ(wcschr(s, u'\0'), s + 11);
  EXPECT_EQ(wcschr(s, u'z'), nullptr);
  EXPECT_EQ(wcsrchr(s, u'o'), s + 7);
  EXPECT_EQ(wcsstr(s, u"wor"), s + 6);
  EXPECT_EQ(wcsstr(s, u""), s);
  EXPECT_EQ(wcsstr(s, u"worlds"), nullptr);
  EXPECT_EQ(wcspbrk(s, u"wr"), s + 6);
  EXPECT_EQ(wcspbrk(s, u"xyz"), nullptr);
  EXPECT_EQ(wcsspn(s, u"leh"), 4u);
  EXPECT_EQ(wcscspn(s, u" "), 5u);
  WCHAR buffer[8] = u"abc";
  EXPECT_EQ(wcschr(buffer, u'b'), buffer + 1);
}

TEST(WideCrtStrings, Copies) {
  WCHAR buffer[16];
  EXPECT_EQ(std::u16string(wcscpy(buffer, u"abc")), u"abc");
  EXPECT_EQ(std::u16string(wcscat(buffer, u"de")), u"abcde");
  EXPECT_EQ(std::u16string(wcsncat(buffer, u"fghij", 2)), u"abcdefg");
  WCHAR padded[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  wcsncpy(padded, u"ab", 5);
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0x", 6));

  WCHAR small[4] = u"zz";
  EXPECT_EQ(wcscpy_s(small, 4, u"abc"), 0);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(wcscpy_s(small, 4, u"abcd"), ERANGE);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(wcscpy_s(nullptr, 4, u"a"), EINVAL);
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcdef", 2), 0);
  EXPECT_EQ(std::u16string(small), u"ab");
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcdef", 5), ERANGE);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(wcscpy_s(small, 4, u"a"), 0);
  EXPECT_EQ(wcscat_s(small, 4, u"bc"), 0);
  EXPECT_EQ(std::u16string(small), u"abc");
  EXPECT_EQ(wcscat_s(small, 4, u"d"), ERANGE);
  EXPECT_EQ(small[0], 0);

  WCHAR* copy = _wcsdup(u"dup");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"dup");
  std::free(copy);
  EXPECT_EQ(_wcsdup(nullptr), nullptr);
}

TEST(WideCrtCase, CLocaleChangesOnlyAscii) {
  ScopedThreadLocale c("C");
  ASSERT_TRUE(c.Active());
  EXPECT_EQ(towupper(u'a'), u'A');
  EXPECT_EQ(towlower(u'Z'), u'z');
  EXPECT_EQ(towupper(u'\u00e4'), u'\u00e4');
  EXPECT_FALSE(iswalpha(u'\u00e4'));
  EXPECT_TRUE(iswalpha(u'q'));
  EXPECT_EQ(_wcsicmp(u"HeLLo", u"hello"), 0);
  EXPECT_NE(_wcsicmp(u"\u00c4b", u"\u00e4B"), 0);
  EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
  EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_NE(_wcsnicmp(u"ABCx", u"abcy", 4), 0);
  WCHAR text[] = u"Ab\u00c4";
  EXPECT_EQ(std::u16string(_wcslwr(text)), u"ab\u00c4");
  EXPECT_EQ(std::u16string(_wcsupr(text)), u"AB\u00c4");
  EXPECT_LT(wcscoll(u"a", u"b"), 0);
  EXPECT_EQ(_wcsicoll(u"ABC", u"abc"), 0);
}

TEST(WideCrtCase, FollowsTheThreadLocale) {
  ScopedThreadLocale utf8("C.UTF-8");
  if (!utf8.Active()) GTEST_SKIP() << "no UTF-8 locale on this machine";
  EXPECT_EQ(towupper(u'\u00e4'), u'\u00c4');
  EXPECT_EQ(towlower(u'\u0429'), u'\u0449');
  EXPECT_TRUE(iswalpha(u'\u00e4'));
  EXPECT_TRUE(iswupper(u'\u00c4'));
  EXPECT_TRUE(iswlower(u'\u00e4'));
  EXPECT_TRUE(iswspace(u'\u2003'));
  EXPECT_EQ(_wcsicmp(u"\u00c4b", u"\u00e4B"), 0);
  WCHAR text[] = u"stra\u00dfe \u00c4";
  EXPECT_EQ(std::u16string(_wcsupr(text)), u"STRA\u00dfE \u00c4");
  EXPECT_EQ(_wcsicoll(u"\u00c4", u"\u00e4"), 0);
}

TEST(WideCrtCase, SurrogatesAndClassesAreStable) {
  EXPECT_EQ(towupper(static_cast<WCHAR>(0xD83D)), 0xD83D);
  EXPECT_FALSE(iswalpha(static_cast<WCHAR>(0xDE00)));
  EXPECT_TRUE(iswdigit(u'7'));
  EXPECT_FALSE(iswdigit(u'x'));
  EXPECT_TRUE(iswxdigit(u'F'));
  EXPECT_FALSE(iswxdigit(u'g'));
  EXPECT_TRUE(iswalnum(u'9'));
  EXPECT_TRUE(iswspace(u'\t'));
  EXPECT_FALSE(iswspace(u'a'));
}

}  // namespace
