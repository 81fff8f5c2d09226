#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>

#include "platform/mfc/CException.h"
#include "platform/types/ErrorCodes.h"
#include "rkosal/RkString.h"
#include "rkosal/RkStringFormat.h"

using RkOSAL::RkString;

namespace {

std::u16string Text(const RkString& text) {
  return std::u16string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

// The exported C-variadic form, as other modules call it.
using VariadicFormat = void (RkString::*)(const WCHAR*, ...);
constexpr VariadicFormat kFormat = &RkString::Format;

void FormatThroughVaList(RkString& target, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  target.FormatV(format, args);
  va_end(args);
}

}  // namespace

TEST(RkStringFormat, WindowsConventionsThroughEveryFront) {
  RkString typed, variadic, viaList;
  RkOSAL::FormatTyped(typed, u"%s|%S|%d|%5.2s|%c|%I64d|%x", u"wide", "narrow", -3, u"abcdef", u'Z', -9000000000LL,
                      255u);
  (variadic.*kFormat)(u"%s|%S|%d|%5.2s|%c|%I64d|%x", u"wide", "narrow", -3, u"abcdef", u'Z', -9000000000LL, 255u);
  FormatThroughVaList(viaList, u"%s|%S|%d|%5.2s|%c|%I64d|%x", u"wide", "narrow", -3, u"abcdef", u'Z', -9000000000LL,
                      255u);
  const std::u16string expected = u"wide|narrow|-3|   ab|Z|-9000000000|ff";
  EXPECT_EQ(Text(typed), expected);
  EXPECT_EQ(Text(variadic), expected);
  EXPECT_EQ(Text(viaList), expected);
}

TEST(RkStringFormat, NullStringPrintsNull) {
  RkString text;
  (text.*kFormat)(u"[%s]", static_cast<const WCHAR*>(nullptr));
  EXPECT_EQ(Text(text), u"[(null)]");
}

TEST(RkStringFormat, RkStringArgumentsAndOwnText) {
  RkString text(u"abc");
  RkOSAL::FormatTyped(text, u"%s-%s", text, text.c_str());
  EXPECT_EQ(Text(text), u"abc-abc");
  RkString again(u"xyz");
  (again.*kFormat)(u"%s%s%s", again.c_str(), again.c_str(), again.c_str());
  EXPECT_EQ(Text(again), u"xyzxyzxyz");
}

struct EstimateRow {
  const char16_t* format;
  int expectedLength;
  int expectedCapacity;
};

class RkStringFormatEstimate : public ::testing::TestWithParam<EstimateRow> {};

// The block is sized by the estimate of the format, not by the result.
TEST_P(RkStringFormatEstimate, SizesTheBlock) {
  const EstimateRow row = GetParam();
  RkString text;
  (text.*kFormat)(row.format, 7, 1.5);
  EXPECT_EQ(text.GetLength(), row.expectedLength);
  EXPECT_EQ(text.GetAllocLength(), row.expectedCapacity);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RkStringFormatEstimate,
    ::testing::Values(EstimateRow{u"abc", 3, 64},
                      // Every plain character counts the rest of the format: 20 + 19 + ... + 1 = 210.
                      EstimateRow{u"abcdefghijklmnopqrst", 20, 256}, EstimateRow{u"%d %f", 10, 64},
                      // Width and precision of an integer add up: 300.
                      EstimateRow{u"%200.100d", 200, 512}, EstimateRow{u"%d%.250f", 253, 512},
                      EstimateRow{u"%100d", 100, 128},
                      // Heap blocks show the estimate itself: 40 literal characters count 40 + 39 + ... + 1 = 820.
                      EstimateRow{u"0123456789012345678901234567890123456789", 40, 820},
                      // "%f" counts the value printed with six more decimals: 32 + 1.50000000 in 700 columns.
                      EstimateRow{u"%d%700.2f", 701, 732}, EstimateRow{u"%d%-700.2f", 701, 732},
                      EstimateRow{u"%d%.600f", 603, 640}, EstimateRow{u"%d%.80f", 83, 128},
                      EstimateRow{u"%d%-600.60f", 601, 632}));

// "%f" counts the value as printed with six more decimals, rounding included: 600 for the blanks, then the value.
TEST(RkStringFormat, FixedEstimateCountsTheRoundedValue) {
  const struct {
    double value;
    int counted;
  } rows[] = {{9.9999999, 9},   {9.9999, 8},  {-99.9999999, 11},   {0.0, 8},       {-0.0, 9},
              {-1e-20, 9},      {1e20, 28},   {123456789.5, 16},   {999999.0, 13}, {INFINITY, 3},
              {-INFINITY, 4}};
  for (const auto& row : rows) {
    RkString text;
    RkOSAL::FormatTyped(text, u"%600s%.0f", u"", row.value);
    EXPECT_EQ(text.GetAllocLength(), 600 + row.counted) << row.value;
  }
}

TEST(RkStringFormat, KeepsALongerBlockAndGrowsPastAShortEstimate) {
  RkString text(u'x', 300);
  (text.*kFormat)(u"%d", 1);
  EXPECT_EQ(Text(text), u"1");
  EXPECT_EQ(text.GetAllocLength(), 512);

  // "%E" is outside the estimate's rules; the result still fits.
  RkString wide;
  (wide.*kFormat)(u"%400E", 1.0);
  EXPECT_EQ(wide.GetLength(), 400);
  EXPECT_GE(wide.GetAllocLength(), 400);
}

TEST(RkStringFormat, SharedBlockIsNotChanged) {
  RkString original(u"keep");
  RkString text(original);
  RkOSAL::FormatTyped(text, u"%d", 5);
  EXPECT_EQ(Text(original), u"keep");
  EXPECT_EQ(Text(text), u"5");
}

TEST(RkStringFormat, ResultEndsAtTheFirstNul) {
  RkString text;
  (text.*kFormat)(u"ab%cde", 0);
  EXPECT_EQ(Text(text), u"ab");
}

TEST(RkStringFormatMessage, InsertsInAnyOrder) {
  RkString text;
  text.FormatMessageW(u"%2!d! of %1 agree: %3!-4s!|", u"writers", 4, u"ok");
  EXPECT_EQ(Text(text), u"4 of writers agree: ok  |");
}

TEST(RkStringFormatMessage, EscapesAndStop) {
  RkString text;
  text.FormatMessageW(u"100%% done%n%.%!%0ignored");
  EXPECT_EQ(Text(text), u"100% done\r\n.!");
}

TEST(RkStringFormatMessage, EmptyResultRaisesOutOfMemory) {
  RkString text(u"kept");
  bool thrown = false;
  try {
    text.FormatMessageW(u"");
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(Text(text), u"kept");
}

struct ErrorTextRow {
  unsigned long code;
  const char16_t* text;
};

class RkStringFormatErrorCode : public ::testing::TestWithParam<ErrorTextRow> {};

TEST_P(RkStringFormatErrorCode, SystemTextWithItsLineEnd) {
  const ErrorTextRow row = GetParam();
  RkString text(u"old");
  EXPECT_TRUE(text.FormatErrorCode(row.code));
  EXPECT_EQ(Text(text), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RkStringFormatErrorCode,
    ::testing::Values(ErrorTextRow{ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
                      ErrorTextRow{ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
                      ErrorTextRow{ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
                      ErrorTextRow{ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application.\r\n"},
                      ErrorTextRow{static_cast<unsigned long>(static_cast<DWORD>(E_FAIL)), u"Unspecified error\r\n"},
                      ErrorTextRow{static_cast<unsigned long>(static_cast<DWORD>(E_ACCESSDENIED)),
                                   u"Access is denied.\r\n"}));

TEST(RkStringFormatErrorCode, UnknownCodeLeavesTheString) {
  RkString text(u"old");
  EXPECT_FALSE(text.FormatErrorCode(0x2FFFFu));
  EXPECT_EQ(Text(text), u"old");
}

TEST(RkStringResources, MissingResourceGivesEmptyText) {
  RkString text(u"old");
  EXPECT_EQ(text.LoadStringW(65000), 0);
  EXPECT_EQ(Text(text), u"");
  RkString formatted(u"old");
  RkOSAL::FormatTyped(formatted, 65000u, 1, 2);
  EXPECT_EQ(Text(formatted), u"");
  const RkString byId(reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(65000)));
  EXPECT_EQ(Text(byId), u"");
}

#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"

namespace {

constexpr UINT kShortId = 100;
constexpr UINT kLongId = 101;
constexpr UINT kEmptyId = 102;
constexpr UINT kFitsScratchId = 103;
constexpr UINT kJustTooLongId = 104;
constexpr UINT kVeryLongId = 105;
constexpr UINT kMessageId = 106;

std::u16string Letters(size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  return text;
}

// A string table of its own, made the class library's resource module for the test.
class RkStringResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::u16string> strings(16);
    strings[kShortId % 16] = u"Value %d";
    strings[kLongId % 16] = Letters(300);
    strings[kFitsScratchId % 16] = Letters(254);
    strings[kJustTooLongId % 16] = Letters(255);
    strings[kVeryLongId % 16] = Letters(600);
    strings[kMessageId % 16] = u"%2 before %1";
    for (const std::u16string& text : strings) {
      m_block.push_back(static_cast<char16_t>(text.size()));
      m_block += text;
    }
    m_entry = {{nullptr, 6},
               {nullptr, static_cast<WORD>(kShortId / 16 + 1)},
               0,
               m_block.data(),
               static_cast<DWORD>(m_block.size() * sizeof(char16_t))};
    platform::RegisterResourceTable(kModule, &m_entry, 1);
    AfxSetResourceHandle(kModule);
  }

  void TearDown() override {
    AfxSetResourceHandle(nullptr);
    platform::UnregisterResourceTable(kModule);
  }

  const HMODULE kModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x7A5A0000));
  std::u16string m_block;
  platform::ResourceEntry m_entry{};
};

}  // namespace

TEST_F(RkStringResourceTest, LoadsShortAndLongStrings) {
  struct Row {
    UINT id;
    size_t length;
  };
  for (const Row row : {Row{kLongId, 300}, Row{kFitsScratchId, 254}, Row{kJustTooLongId, 255}, Row{kVeryLongId, 600}}) {
    RkString text(u"old");
    EXPECT_NE(text.LoadStringW(row.id), 0) << row.id;
    EXPECT_EQ(Text(text), Letters(row.length)) << row.id;
  }
  RkString empty(u"old");
  EXPECT_EQ(empty.LoadStringW(kEmptyId), 0);
  EXPECT_EQ(Text(empty), u"");
}

TEST_F(RkStringResourceTest, ResourceIdsInPlaceOfTexts) {
  const RkString loaded(MAKEINTRESOURCEW(kLongId));
  EXPECT_EQ(Text(loaded), Letters(300));
  EXPECT_TRUE(loaded.StartsWith(MAKEINTRESOURCEW(kFitsScratchId)));
  EXPECT_TRUE(RkString(u"xx Value %d").EndsWith(MAKEINTRESOURCEW(kShortId)));

  RkString typed, variadic;
  RkOSAL::FormatTyped(typed, kShortId, 42);
  const auto exported = static_cast<void (RkString::*)(unsigned int, ...)>(&RkString::Format);
  (variadic.*exported)(kShortId, 43);
  EXPECT_EQ(Text(typed), u"Value 42");
  EXPECT_EQ(Text(variadic), u"Value 43");

  RkString message;
  message.FormatMessageW(kMessageId, u"one", u"two");
  EXPECT_EQ(Text(message), u"two before one");
}
