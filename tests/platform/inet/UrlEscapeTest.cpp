#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inet/UrlEscape.h"

namespace {

struct Case {
  const char16_t* input;
  DWORD flags;
  const char16_t* expected;
};

std::u16string Escape(const std::u16string& text, DWORD flags) {
  DWORD size = 0;
  EXPECT_EQ(UrlEscapeW(text.c_str(), nullptr, &size, flags), E_POINTER);
  std::vector<WCHAR> buffer(size);
  DWORD count = size;
  EXPECT_EQ(UrlEscapeW(text.c_str(), buffer.data(), &count, flags), S_OK);
  EXPECT_EQ(count + 1, size);
  return std::u16string(buffer.data(), count);
}

std::u16string Unescape(const std::u16string& text, DWORD flags) {
  std::u16string copy = text;
  DWORD size = 0;
  EXPECT_EQ(UrlUnescapeW(copy.data(), nullptr, &size, flags), E_POINTER);
  std::vector<WCHAR> buffer(size);
  DWORD count = size;
  EXPECT_EQ(UrlUnescapeW(copy.data(), buffer.data(), &count, flags), S_OK);
  EXPECT_EQ(count + 1, size);
  EXPECT_EQ(copy, text) << "the input stays as it was";
  return std::u16string(buffer.data(), count);
}

class UrlEscapeCases : public ::testing::TestWithParam<Case> {};

TEST_P(UrlEscapeCases, Escapes) { EXPECT_EQ(Escape(GetParam().input, GetParam().flags), GetParam().expected); }

constexpr DWORD kSegment = URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT;

INSTANTIATE_TEST_SUITE_P(
    Table, UrlEscapeCases,
    ::testing::Values(Case{u"", 0, u""}, Case{u"a b/c?d#e%f", kSegment, u"a%20b%2Fc%3Fd%23e%25f"},
                      Case{u"^&`{}|[]\"<>\\", kSegment, u"%5E%26%60%7B%7D%7C%5B%5D%22%3C%3E%5C"},
                      Case{u"\t\x7F\x01", URL_ESCAPE_SEGMENT_ONLY, u"%09%7F%01"},
                      Case{u"50%", URL_ESCAPE_SEGMENT_ONLY, u"50%"},
                      Case{u"http://host/a b/c d?x y#z", 0, u"http://host/a%20b/c%20d?x y#z"},
                      Case{u"http://host", 0, u"http://host"}, Case{u"http://h?a b", 0, u"http://h?a b"},
                      Case{u"a b%c", 0, u"a%20b%c"}, Case{u"http://h/50%?q%", URL_ESCAPE_PERCENT, u"http://h/50%25?q%"},
                      Case{u"a b?c d", URL_ESCAPE_SPACES_ONLY, u"a%20b?c%20d"},
                      Case{u"a b?c d", URL_ESCAPE_SPACES_ONLY | URL_DONT_ESCAPE_EXTRA_INFO, u"a%20b?c d"},
                      Case{u"a&b=c+d;e/f:g@h,i!j", URL_ESCAPE_URI_COMPONENT, u"a%26b%3Dc%2Bd%3Be%2Ff%3Ag%40h%2Ci%21j"},
                      Case{u"AZaz09-._~", URL_ESCAPE_URI_COMPONENT, u"AZaz09-._~"},
                      Case{u"\u00E4\u20AC\U0001F600", URL_ESCAPE_URI_COMPONENT, u"%C3%A4%E2%82%AC%F0%9F%98%80"},
                      Case{u"\u00E4 b%", URL_ESCAPE_ASCII_URI_COMPONENT, u"\u00E4%20b%25"},
                      Case{u"\u00E4 b", URL_ESCAPE_AS_UTF8 | URL_ESCAPE_SEGMENT_ONLY, u"%C3%A4%20b"},
                      Case{u"\xD800x\xDC00", URL_ESCAPE_URI_COMPONENT, u"%EF%BF%BDx%EF%BF%BD"},
                      Case{u"\u00E4", 0, u"\u00E4"},
                      Case{u"\u00E4 ", URL_ESCAPE_SPACES_ONLY | URL_ESCAPE_AS_UTF8, u"\u00E4%20"}));

class UrlUnescapeCases : public ::testing::TestWithParam<Case> {};

TEST_P(UrlUnescapeCases, Unescapes) { EXPECT_EQ(Unescape(GetParam().input, GetParam().flags), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, UrlUnescapeCases,
    ::testing::Values(Case{u"", 0, u""}, Case{u"a%20b%2fc", 0, u"a b/c"}, Case{u"%E4", 0, u"\u00E4"},
                      Case{u"100%", 0, u"100%"}, Case{u"%zz%4", 0, u"%zz%4"}, Case{u"%%41", 0, u"%A"},
                      Case{u"a+b", 0, u"a+b"}, Case{u"a%20b?c%20d#e", URL_DONT_UNESCAPE_EXTRA_INFO, u"a b?c%20d#e"},
                      Case{u"%3Fa%20b", URL_DONT_UNESCAPE_EXTRA_INFO, u"?a b"},
                      Case{u"%C3%A4%E2%82%AC%F0%9F%98%80", URL_UNESCAPE_AS_UTF8, u"\u00E4\u20AC\U0001F600"},
                      Case{u"%c3%a4%41", URL_UNESCAPE_AS_UTF8, u"\u00E4A"},
                      Case{u"%E4x", URL_UNESCAPE_AS_UTF8, u"%E4x"},
                      Case{u"%C3%A4%FF%41", URL_UNESCAPE_AS_UTF8, u"\u00E4%FFA"},
                      Case{u"%ED%A0%80", URL_UNESCAPE_AS_UTF8, u"%ED%A0%80"},
                      Case{u"%C0%AF%E0%80%80", URL_UNESCAPE_AS_UTF8, u"%C0%AF%E0%80%80"},
                      Case{u"%F4%90%80%80", URL_UNESCAPE_AS_UTF8, u"%F4%90%80%80"},
                      Case{u"%F0%9F%98x", URL_UNESCAPE_AS_UTF8, u"%F0%9F%98x"},
                      Case{u"%E2%82x%AC", URL_UNESCAPE_AS_UTF8, u"%E2%82x%AC"},
                      Case{u"%E2%E2%82%AC", URL_UNESCAPE_AS_UTF8, u"%E2\u20AC"}));

TEST(UrlEscapeBufferTest, TooSmallBufferReportsTheSizeAndWritesNothing) {
  WCHAR buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  DWORD count = 6;
  EXPECT_EQ(UrlEscapeW(u"a b c", buffer, &count, URL_ESCAPE_SEGMENT_ONLY), E_POINTER);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(buffer[0], u'#');
}

TEST(UrlEscapeBufferTest, ExactBufferAndBadArguments) {
  WCHAR buffer[10];
  DWORD count = 10;
  ASSERT_EQ(UrlEscapeW(u"a b c", buffer, &count, URL_ESCAPE_SEGMENT_ONLY), S_OK);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(std::u16string(buffer), u"a%20b%20c");
  EXPECT_EQ(UrlEscapeW(nullptr, buffer, &count, 0), E_INVALIDARG);
  EXPECT_EQ(UrlEscapeW(u"x", buffer, nullptr, 0), E_INVALIDARG);
  count = 3;
  EXPECT_EQ(UrlEscapeW(u"x", nullptr, &count, 0), E_INVALIDARG);
  WCHAR url[] = u"x";
  EXPECT_EQ(UrlUnescapeW(nullptr, buffer, &count, 0), E_INVALIDARG);
  EXPECT_EQ(UrlUnescapeW(url, buffer, nullptr, 0), E_INVALIDARG);
}

TEST(UrlUnescapeBufferTest, InPlaceReplacesTheUrl) {
  WCHAR url[] = u"a%20b%C3%A4?c%20d";
  EXPECT_EQ(UrlUnescapeW(url, nullptr, nullptr, URL_UNESCAPE_INPLACE | URL_UNESCAPE_AS_UTF8), S_OK);
  EXPECT_EQ(std::u16string(url), u"a b\u00E4?c d");
}

TEST(UrlEscapeLongTextTest, AnyLengthRoundTrips) {
  std::u16string text;
  for (int i = 0; i < 5000; ++i) text += (i % 3 == 0) ? u"\U0001F600" : (i % 3 == 1 ? u"a&" : u" =");
  const std::u16string escaped = Escape(text, URL_ESCAPE_URI_COMPONENT);
  EXPECT_GT(escaped.size(), 2084u * 3);
  EXPECT_EQ(escaped.find_first_not_of(u"%0123456789ABCDEFa"), std::u16string::npos);
  EXPECT_EQ(Unescape(escaped, URL_UNESCAPE_AS_UTF8), text);
}

}  // namespace
