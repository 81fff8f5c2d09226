#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "rkosal/RkAString.h"
#include "rkosal/RkWString.h"

using RkOSAL::RkAString;
using RkOSAL::RkBaseString;
using RkOSAL::RkCodepages;
using RkOSAL::RkWString;
using namespace RkOSAL;

static_assert(std::is_abstract_v<RkBaseString>);
static_assert(sizeof(RkBaseString) == sizeof(void*), "a virtual table and nothing else");

namespace {

// Converts with the system's iconv; nothing when iconv refuses a character.
std::optional<std::string> Iconv(const std::string& input, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(input.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::u16string Utf16FromUtf8(const std::string& utf8) {
  const std::string bytes = Iconv(utf8, "UTF-8", "UTF-16LE").value();
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), bytes.size());
  return wide;
}

struct PageRow {
  RkCodepages codepage;
  const char* iconvName;
  const char* utf8Sample;
};

class RkCodepageAgainstIconv : public ::testing::TestWithParam<PageRow> {};

class RkCodepageAllBytes : public ::testing::TestWithParam<PageRow> {};

}  // namespace

TEST_P(RkCodepageAgainstIconv, WideToBytesAndBack) {
  const PageRow row = GetParam();
  const std::u16string wide = Utf16FromUtf8(row.utf8Sample);
  const std::string bytes = Iconv(row.utf8Sample, "UTF-8", row.iconvName).value();

  const RkAString narrow(wide.c_str(), row.codepage);
  EXPECT_EQ(std::string(narrow), bytes);
  EXPECT_EQ(narrow.GetLength(), static_cast<int>(bytes.size()));

  const RkWString back(bytes.c_str(), row.codepage);
  EXPECT_EQ(std::u16string(back.c_str()), wide);

  // 8-bit text of the input code page, held as UTF-8.
  RkAString held(eCodepageUtf8, row.codepage);
  held = bytes.c_str();
  EXPECT_EQ(std::string(held), std::string(row.utf8Sample));
  const RkAString fromBytes(bytes.c_str(), eCodepageUtf8, row.codepage);
  EXPECT_EQ(std::string(fromBytes), std::string(row.utf8Sample));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RkCodepageAgainstIconv,
    ::testing::Values(PageRow{eCodepageWindows1252, "CP1252",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x82\xAC \xC5\x93 \xE2\x80\x9Cq\xE2\x80\x9D"},
                      PageRow{eCodepageAnsi, "CP1252", "caf\xC3\xA9 \xE2\x80\xA6 \xC3\xBF"},
                      PageRow{eCodepageWindows1250, "CP1250",
                              "P\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1 \xC5\xBE\x6C\x75\xC5\xA5\x6F\x75\xC4\x8D\x6B\xC3\xBD "
                              "\x6B\xC5\xAF\xC5\x88"},
                      PageRow{eCodepageUtf8, "UTF-8", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 \xE4\xB8\xAD"}));

TEST_P(RkCodepageAllBytes, EveryDefinedByteMatchesIconv) {
  const PageRow row = GetParam();
  for (int byte = 1; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::optional<std::string> utf16 = Iconv(text, row.iconvName, "UTF-16LE");
    if (!utf16) continue;
    char16_t expected;
    std::memcpy(&expected, utf16->data(), 2);
    const RkWString wide(text.c_str(), row.codepage);
    ASSERT_EQ(wide.GetLength(), 1) << byte;
    EXPECT_EQ(static_cast<int>(wide.c_str()[0]), static_cast<int>(expected)) << byte;
    const RkAString narrow(wide.c_str(), row.codepage);
    EXPECT_EQ(std::string(narrow), text) << byte;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, RkCodepageAllBytes,
                         ::testing::Values(PageRow{eCodepageWindows1252, "CP1252", ""},
                                           PageRow{eCodepageWindows1250, "CP1250", ""}));

TEST(RkCodepageAscii7, EveryCharacterFrom128BecomesAQuestionMark) {
  const RkAString narrow(u"Gr\u00FC\u00DFe", eCodepageAscii7);
  EXPECT_EQ(std::string(narrow), "Gr??e");
  const RkAString pair(u"a\U0001F600b", eCodepageAscii7);
  EXPECT_EQ(std::string(pair), "a??b");
  const RkWString wide(
      "Gr\xFC\xDF"
      "e\x7F",
      eCodepageAscii7);
  EXPECT_EQ(std::u16string(wide.c_str()), u"Gr??e\x7F");
  const RkAString fromUtf8(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      eCodepageAscii7, eCodepageUtf8);
  EXPECT_EQ(std::string(fromUtf8), "Gr??e");
}

TEST(RkCodepageAString, Utf8HasSevenBytes) {
  const RkAString utf8(u"Gr\u00FC\u00DFe", eCodepageUtf8);
  EXPECT_EQ(std::string(utf8),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(utf8.GetLength(), 7);
}

TEST(RkCodepageAString, EmptyAndNullTextsHoldNothing) {
  const RkAString fromEmpty(u"", eCodepageUtf8);
  EXPECT_EQ(static_cast<const char*>(fromEmpty), RkAString::m_gszEmpty);
  EXPECT_EQ(fromEmpty.GetLength(), 0);
  EXPECT_TRUE(fromEmpty.IsEmpty());
  const RkAString fromNull(static_cast<const WCHAR*>(nullptr), eCodepageAnsi);
  EXPECT_EQ(static_cast<const char*>(fromNull), RkAString::m_gszEmpty);
  const RkAString fromNullOther(static_cast<RkAString*>(nullptr), eCodepageUtf8);
  EXPECT_TRUE(fromNullOther.IsEmpty());
  const RkAString plain;
  EXPECT_TRUE(plain.IsEmpty());

  const RkWString wideEmpty(u"");
  EXPECT_EQ(wideEmpty.c_str(), RkWString::m_gwszEmpty);
  EXPECT_EQ(static_cast<const WCHAR*>(wideEmpty), RkWString::m_gwszEmpty);
  EXPECT_TRUE(wideEmpty.IsEmpty());
  const RkWString wideNull(static_cast<RkAString*>(nullptr));
  EXPECT_TRUE(wideNull.IsEmpty());
  EXPECT_EQ(wideNull.c_str(), RkWString::m_gwszEmpty);
}

struct Utf8Row {
  const char* bytes;
  bool utf8;
};

class RkCodepageIsUtf8 : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(RkCodepageIsUtf8, LooksForALeadByteWithOneContinuation) {
  const Utf8Row row = GetParam();
  const RkAString text(row.bytes, eCodepageAnsi, eCodepageAnsi);
  EXPECT_EQ(RkAString::isUTF8(text), row.utf8);
}

INSTANTIATE_TEST_SUITE_P(Rows, RkCodepageIsUtf8,
                         ::testing::Values(Utf8Row{"", false}, Utf8Row{"plain ascii", false}, Utf8Row{"\xC3\xBC", true},
                                           Utf8Row{"\xFC"
                                                   "a",
                                                   false},
                                           Utf8Row{"abc\xC3", false}, Utf8Row{"\x80\x80 x \xE2\x82\xAC", true},
                                           Utf8Row{"\xBF\xC0", false}));

TEST(RkCodepageAString, BufferIsReadInTheInputCodePage) {
  RkAString text(eCodepageUtf8, eCodepageWindows1252);
  char* buffer = text.GetBuffer(4);
  EXPECT_EQ(text.GetBuffer(100), buffer);
  std::strcpy(buffer, "\xE4\x80");
  EXPECT_EQ(text.GetLength(), 0);
  text.ReleaseBuffer();
  EXPECT_EQ(std::string(text), "\xC3\xA4\xE2\x82\xAC");
  text.ReleaseBuffer();
  EXPECT_EQ(std::string(text), "\xC3\xA4\xE2\x82\xAC");
}

TEST(RkCodepageAString, BufferCopiesTheTextUpToItsLength) {
  RkAString text("abcdef", eCodepageAnsi, eCodepageAnsi);
  EXPECT_EQ(std::string(text.GetBuffer(3)), "abc");
  text.ReleaseBuffer();
  EXPECT_EQ(std::string(text), "abc");
  RkAString whole("abcdef", eCodepageAnsi, eCodepageAnsi);
  EXPECT_EQ(std::string(whole.GetBuffer(0)), "abcdef");
  char* wide = whole.GetBuffer(0);
  wide[0] = 0;
  whole.ReleaseBuffer();
  EXPECT_TRUE(whole.IsEmpty());
}

TEST(RkCodepageAString, CopiesConvertFromTheInputToTheHeldCodePage) {
  const RkAString same(u"\u00E4", eCodepageWindows1252);
  const RkAString copy(same);
  EXPECT_EQ(std::string(copy), "\xE4");

  // Held UTF-8 text read again as Windows-1252 bytes.
  RkAString mixed(eCodepageUtf8, eCodepageWindows1252);
  mixed = u"\u00E4";
  EXPECT_EQ(std::string(mixed), "\xC3\xA4");
  const RkAString converted(mixed);
  EXPECT_EQ(std::string(converted), "\xC3\x83\xC2\xA4");

  RkAString assigned(eCodepageAscii7, eCodepageAscii7);
  assigned = same;
  EXPECT_EQ(std::string(assigned), "\xE4");
  assigned = assigned;
  EXPECT_EQ(std::string(assigned), "\xE4");
  assigned = static_cast<const char*>(assigned);
  EXPECT_EQ(std::string(assigned), "\xE4");

  RkAString other(const_cast<RkAString*>(&mixed), eCodepageWindows1252);
  EXPECT_EQ(std::string(other), "\xE4");
}

TEST(RkCodepageAString, AssignmentDiscardsAnOpenBuffer) {
  RkAString text("old", eCodepageAnsi, eCodepageAnsi);
  std::strcpy(text.GetBuffer(8), "buffer");
  text = RkAString("new", eCodepageAnsi, eCodepageAnsi);
  text.ReleaseBuffer();
  EXPECT_EQ(std::string(text), "new");
}

TEST(RkCodepageWString, FromAStringHeldInUtf8) {
  const std::u16string original = u"Gr\u00FC\u00DFe \u20AC \U0001F600";
  RkAString utf8(original.c_str(), eCodepageUtf8);
  const RkWString wide(&utf8);
  EXPECT_EQ(std::u16string(wide.c_str()), original);
  RkWString copy(wide);
  RkWString other(eCodepageWindows1252);
  other = copy;
  EXPECT_EQ(std::u16string(other.c_str()), original);
  // The code page came along: 8-bit text is read as UTF-8 now.
  other = "\xC3\xA4";
  EXPECT_EQ(std::u16string(other.c_str()), u"\u00E4");
}

TEST(RkCodepageWString, AssignmentAndBuffer) {
  RkWString text(eCodepageWindows1250);
  text = "\x9A";
  EXPECT_EQ(std::u16string(text.c_str()), u"\u0161");
  text = u"wide";
  text = text.c_str();
  EXPECT_EQ(std::u16string(text.c_str()), u"wide");
  WCHAR* buffer = text.GetBuffer(2);
  EXPECT_EQ(std::u16string(buffer), u"wi");
  EXPECT_EQ(text.GetBuffer(10), buffer);
  buffer[1] = u'e';
  text.ReleaseBuffer();
  EXPECT_EQ(std::u16string(text.c_str()), u"we");
  text.ReleaseBuffer();
  EXPECT_EQ(text.GetLength(), 2);
  text = static_cast<const WCHAR*>(nullptr);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(RkCodepageWString, RefusedConversionGivesAnEmptyString) {
  const RkWString wide("\xC3\x28", static_cast<RkCodepages>(12345));
  EXPECT_TRUE(wide.IsEmpty());
  const RkAString narrow(u"abc", static_cast<RkCodepages>(12345));
  EXPECT_TRUE(narrow.IsEmpty());
}
