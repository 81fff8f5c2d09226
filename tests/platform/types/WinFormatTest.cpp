#include "platform/types/WinFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "GuardedMemory.h"
#include "platform/types/WideString.h"

namespace {

// One row: the format, what the engine made of it and its arguments, and what Windows prints.
template <class C>
struct Row {
  const C* format;
  std::basic_string<C> got;
  const C* want;
};
using WideRow = Row<char16_t>;
using NarrowRow = Row<char>;

// C-variadic helpers, so the rows go through a real va_list as the exported variadic members do.
WideRow VaW(const char16_t* want, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  WideRow row{format, winfmt::VFormatW(format, args), want};
  va_end(args);
  return row;
}

NarrowRow VaA(const char* want, const char* format, ...) {
  va_list args;
  va_start(args, format);
  NarrowRow row{format, winfmt::VFormatA(format, args), want};
  va_end(args);
  return row;
}

template <class... A>
WideRow TypedW(const char16_t* want, const char16_t* format, const A&... args) {
  return {format, winfmt::Format(format, args...), want};
}

template <class... A>
NarrowRow TypedA(const char* want, const char* format, const A&... args) {
  return {format, winfmt::Format(format, args...), want};
}

void Check(const std::vector<WideRow>& rows) {
  for (const WideRow& row : rows)
    EXPECT_EQ(row.got, std::u16string(row.want)) << "format " << Utf16ToUtf8(row.format);
}

void Check(const std::vector<NarrowRow>& rows) {
  for (const NarrowRow& row : rows) EXPECT_EQ(row.got, std::string(row.want)) << "format " << row.format;
}

TEST(WinFormatVaList, Integers) {
  Check({
      VaW(u"42", u"%d", 42),
      VaW(u"-7", u"%i", -7),
      VaW(u"   42", u"%5d", 42),
      VaW(u"42   |", u"%-5d|", 42),
      VaW(u"+5 +0 -3", u"%+d %+d %+d", 5, 0, -3),
      VaW(u" 5", u"% d", 5),
      VaW(u"-0042", u"%05d", -42),
      VaW(u"007", u"%.3d", 7),
      VaW(u"[]", u"[%.0d]", 0),
      VaW(u"ff FF 0xff 0XFF", u"%x %X %#x %#X", 255, 255, 255, 255),
      VaW(u"10 010", u"%o %#o", 8, 8),
      VaW(u"4294967295", u"%u", -1),
      VaW(u"-5 4294967295", u"%ld %lu", static_cast<LONG>(-5), static_cast<ULONG>(0xFFFFFFFFu)),
      VaW(u"4464 65535", u"%hd %hu", 70000, -1),
      VaW(u"-1 255", u"%hhd %hhu", 0x1FF, -1),
      VaW(u"-9223372036854775808", u"%I64d", INT64_MIN),
      VaW(u"18446744073709551615", u"%I64u", UINT64_MAX),
      VaW(u"1099511627776", u"%lld", 1LL << 40),
      VaW(u"123456789abc", u"%I64x", static_cast<INT64>(0x123456789abcLL)),
      VaW(u"-2147483648", u"%I32d", INT32_MIN),
      VaW(u"-3 5", u"%Id %zu", static_cast<INT_PTR>(-3), static_cast<size_t>(5)),
      VaW(u"-1 2", u"%d %d", -1, 2),
  });
}

TEST(WinFormatVaList, WidthAndPrecisionFromArguments) {
  Check({
      VaW(u"   42", u"%*d", 5, 42),
      VaW(u"42   |", u"%*d|", -5, 42),
      VaW(u"42   |", u"%-*d|", 5, 42),
      VaW(u"3.14", u"%.*f", 2, 3.14159),
      VaW(u"3.141590", u"%.*f", -1, 3.14159),
      VaW(u"  abc|", u"%*.*s|", 5, 3, u"abcdef"),
  });
}

TEST(WinFormatVaList, FloatingPoint) {
  Check({
      VaW(u"1.500000", u"%f", 1.5),
      VaW(u"1.23e+04 1.23E+04", u"%.2e %.2E", 12345.678, 12345.678),
      VaW(u"0.0001 1E-10", u"%g %G", 0.0001, 1e-10),
      VaW(u"  +2.5", u"%+6.1f", 2.5),
      VaW(u"002.50", u"%06.2f", 2.5),
      VaW(u"0x1p+0", u"%a", 1.0),
      VaW(u"1.5", u"%Lg", 1.5),
  });
}

TEST(WinFormatVaList, StringsFollowTheFormatWidth) {
  const char ansiUmlaut[] = {static_cast<char>(0xE4), 0};
  Check({
      VaW(u"wide", u"%s", u"wide"),
      VaW(u"narrow", u"%S", "narrow"),
      VaW(u"ä", u"%S", ansiUmlaut),
      VaW(u"n w w", u"%hs %ls %ws", "n", u"w", u"w"),
      VaW(u"n w", u"%hS %lS", "n", u"w"),
      VaW(u"   ab", u"%5.2s", u"abcdef"),
      VaW(u"ab   |", u"%-5.2s|", u"abcdef"),
      VaW(u"000ab", u"%05s", u"ab"),
      VaW(u"(null)", u"%s", static_cast<const char16_t*>(nullptr)),
      VaW(u"(null)", u"%S", static_cast<const char*>(nullptr)),
      VaW(u"(n", u"%.2s", static_cast<const char16_t*>(nullptr)),
  });
  Check({
      VaA("narrow", "%s", "narrow"),
      VaA("\xE4", "%S", u"ä"),
      VaA("\x80", "%S", u"€"),
      VaA("?", "%S", u"Ā"),
      VaA("n w", "%hs %ls", "n", u"w"),
      VaA("   ab", "%5.2s", "abcdef"),
      VaA("(null)", "%s", static_cast<const char*>(nullptr)),
  });
}

TEST(WinFormatVaList, TextOfTheOtherWidthIsPaddedAfterConversion) {
  const char ansiUmlaut[] = {'a', static_cast<char>(0xE4), 0};
  Check({
      VaW(u"   aä|aä   |000aä", u"%5S|%-5S|%05S", ansiUmlaut, ansiUmlaut, ansiUmlaut),
      VaW(u"  x|x  |", u"%3C|%-3C|", 'x', 'x'),
  });
  Check({
      VaA("   a\xE4|a\xE4   |", "%5S|%-5S|", u"aä", u"aä"),
      VaA("  (null)", "%8S", static_cast<const char16_t*>(nullptr)),
  });
}

TEST(WinFormatTyped, LongResultsAndTextAlreadyThere) {
  const std::u16string long1000(1000, u'q');
  const std::u16string got = winfmt::Format(u"%s|%300d|%-200x|", long1000, 5, 255u);
  EXPECT_EQ(got, long1000 + u"|" + std::u16string(299, u' ') + u"5|ff" + std::u16string(198, u' ') + u"|");
  std::u16string text = u"kept ";
  const winfmt::FormatArg args[] = {winfmt::ToFormatArg(7)};
  winfmt::TypedArgSource source(args, 1);
  winfmt::AppendFormatW(u"n=%03d", source, text);
  EXPECT_EQ(text, u"kept n=007");
}

TEST(WinFormatVaList, Characters) {
  Check({
      VaW(u"x", u"%c", u'x'),
      VaW(u"y", u"%C", 'y'),
      VaW(u"ä", u"%C", 0xE4),
      VaW(u"€ €", u"%lc %hc", 0x20AC, 0x80),
      VaW(u"  a|a  |", u"%3c|%-3c|", u'a', u'a'),
  });
  Check({
      VaA("q", "%c", 'q'),
      VaA("\xE4", "%C", u'ä'),
      VaA("\x80", "%lc", u'€'),
  });
}

TEST(WinFormatVaList, PointersPercentAndUnknownLetters) {
  Check({
      VaW(u"0000000000001234", u"%p", reinterpret_cast<void*>(0x1234)),
      VaW(u"00000000DEADBEEF", u"%p", reinterpret_cast<void*>(0xDEADBEEFu)),
      VaW(u"  0000000000000001|", u"%18p|", reinterpret_cast<void*>(1)),
      VaW(u"100%", u"100%%"),
      VaW(u"y", u"%y"),
      VaW(u"abc", u"abc%"),
      VaW(u"", u""),
  });
  Check({
      VaA("0000000000001234", "%p", reinterpret_cast<void*>(0x1234)),
      VaA("50% y", "50%% %y"),
  });
}

TEST(WinFormatVaList, PercentNIsRefusedButKeepsArgumentsInStep) {
  int written = -1;
  const WideRow row = VaW(u"ab5", u"a%nb%d", &written, 5);
  EXPECT_EQ(row.got, std::u16string(row.want));
  EXPECT_EQ(written, -1);
  const NarrowRow narrow = VaA("x7", "x%n%d", &written, 7);
  EXPECT_EQ(narrow.got, std::string(narrow.want));
  EXPECT_EQ(written, -1);
}

TEST(WinFormatVaList, PrecisionReadsNoFurtherThanItAllows) {
  GuardedMemory memory;
  ASSERT_TRUE(memory.Valid());
  const char16_t wide[] = {u'a', u'b', u'c'};
  const char16_t* atEnd = memory.AtEnd(wide, 3);
  EXPECT_EQ(VaW(u"", u"%.3s", atEnd).got, u"abc");
  GuardedMemory narrowMemory;
  ASSERT_TRUE(narrowMemory.Valid());
  const char narrow[] = {'x', 'y'};
  EXPECT_EQ(VaW(u"", u"%.2S", narrowMemory.AtEnd(narrow, 2)).got, u"xy");
}

TEST(WinFormatTyped, EachArgumentIsFormattedByItsOwnType) {
  const char ansiUmlaut[] = {static_cast<char>(0xE4), 0};
  int value = 0;
  Check({
      TypedW(u"1099511627776", u"%d", static_cast<INT64>(1) << 40),
      TypedW(u"-9223372036854775808", u"%I64d", INT64_MIN),
      TypedW(u"4000000000", u"%d", 4000000000u),
      TypedW(u"4294967295 ffff ffffffffffffffff", u"%u %hx %I64x", -1, -1, -1),
      TypedW(u"123456789", u"%x", static_cast<INT64>(0x123456789LL)),
      TypedW(u"4464", u"%hd", 70000),
      TypedW(u"ä", u"%s", ansiUmlaut),
      TypedW(u"ä", u"%S", u"ä"),
      TypedW(u"abc x", u"%s %s", std::u16string(u"abc"), std::string("x")),
      TypedW(u"2.5", u"%d", 2.5),
      TypedW(u"2.000000", u"%f", 2),
      TypedW(u"42", u"%s", 42),
      TypedW(u"(null)", u"%s", nullptr),
      TypedW(u"ä a ä", u"%c %c %C", u'ä', 'a', static_cast<char>(0xE4)),
      TypedW(u"   7|", u"%*d|", 4, 7),
      TypedW(u"7   |", u"%*d|", -4, 7),
      TypedW(u"   ab", u"%5.2s", u"abcdef"),
      TypedW(u"-0042 +5", u"%05d %+d", -42, 5),
      TypedW(u"3", u"%n%d", &value, 3),
      TypedW(u"0000000000001234", u"%p", reinterpret_cast<void*>(0x1234)),
  });
  EXPECT_EQ(value, 0);
  Check({
      TypedA("\xE4", "%s", u"ä"),
      TypedA("\xE4", "%S", u"ä"),
      TypedA("abc", "%S", "abc"),
      TypedA("18446744073709551615", "%u", UINT64_MAX),
      TypedA("\xE4", "%c", static_cast<char>(0xE4)),
  });
}

TEST(WinFormatTyped, MissingArgumentsPrintNothing) {
  Check({
      TypedW(u"[]", u"[%d]"),
      TypedW(u"1 ", u"%d %s", 1),
      TypedW(u"[]", u"[%5s]"),
  });
  Check({TypedA("a=", "a=%d")});
}

TEST(WinFormatTyped, ShortSizesCutNumbersToTheirBits) {
  Check({
      TypedW(u"1", u"%hd", 65537),
      TypedW(u"-1", u"%hd", 65535),
      TypedW(u"1", u"%hu", 65537u),
      TypedW(u"1", u"%hu", static_cast<UINT64>(0x100010001ULL)),
      TypedW(u"2345 2345", u"%hx %hX", 0x12345, 0x12345),
      TypedW(u"1", u"%ho", 0x10001),
      TypedW(u"-1", u"%hi", -1LL),
      TypedW(u"1", u"%hhu", 257),
      TypedW(u"-1 255", u"%hhd %hhu", 255, -1),
      TypedW(u"ff", u"%hhx", 0x1FF),
      TypedW(u"  1|", u"%3hd|", 65537),
  });
  Check({
      VaW(u"1", u"%hd", 65537),
      VaW(u"1 1", u"%hhu %hu", 257, 65537),
      VaW(u"2345", u"%hx", 0x12345),
  });
  Check({TypedA("1 1", "%hd %hhu", 65537, 257)});
}

// Pointers that would crash if they were followed.
const char16_t* const kWildWide = reinterpret_cast<const char16_t*>(0x10);
const char* const kWildNarrow = reinterpret_cast<const char*>(0x1000000041ULL);
const unsigned char* const kWildBytes = reinterpret_cast<const unsigned char*>(0x123456789abcULL);
void* const kWildVoid = reinterpret_cast<void*>(0xFFFFFFFF80000000ULL);

TEST(WinFormatTyped, PointersUnderOtherConversionsShowTheirBits) {
  Check({
      TypedW(u"id=16", u"id=%d", kWildWide),
      TypedW(u"10 16 0x10", u"%x %u %#x", kWildWide, kWildWide, kWildWide),
      TypedW(u"65", u"%d", kWildNarrow),
      TypedW(u"56789abc 123456789abc", u"%x %I64x", kWildBytes, kWildBytes),
      TypedW(u"-25924", u"%hd", kWildBytes),
      TypedW(u"-2147483648 2147483648", u"%d %u", kWildVoid, kWildVoid),
      TypedW(u"-2147483648", u"%I64d", reinterpret_cast<void*>(static_cast<intptr_t>(INT32_MIN))),
      TypedW(u"A A", u"%c %C", kWildNarrow, kWildNarrow),
      TypedW(u"0.000000", u"%f", kWildWide),
      TypedW(u"0000000000000010", u"%p", kWildWide),
      TypedW(u"     16|", u"%7d|", kWildWide),
  });
  Check({
      TypedA("id=16", "id=%d", kWildWide),
      TypedA("41", "%x", kWildNarrow),
  });
}

TEST(WinFormatTyped, TextConversionsFollowOnlyTextPointers) {
  Check({
      TypedW(u"42", u"%s", 42),
      TypedW(u"42", u"%S", 42u),
      TypedW(u"2.5", u"%s", 2.5),
      TypedW(u"0000000000000010", u"%s", reinterpret_cast<void*>(0x10)),
      TypedW(u"0000000000000010", u"%S", reinterpret_cast<const int*>(0x10)),
      TypedW(u"(null)", u"%s", static_cast<void*>(nullptr)),
  });
}

enum class Colour { Red = 3 };

TEST(WinFormatTyped, EnumsPrintTheirValue) { EXPECT_EQ(winfmt::Format(u"%d", Colour::Red), u"3"); }

TEST(WinFormatFront, NullFormatGivesEmptyText) {
  winfmt::TypedArgSource none(nullptr, 0);
  EXPECT_EQ(winfmt::FormatW(nullptr, none), u"");
  EXPECT_EQ(winfmt::FormatA(nullptr, none), "");
}

}  // namespace
