#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonPeer.h"
#include "qsa/base/UrlHelpers.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

TEST(AppendUrlParameterTest, AppendsWithTheRightSeparator) {
  EXPECT_EQ(Text(AppendUrlParameter(u"http://h/p", CString(u"a"), CString(u"1"), FALSE)), u"http://h/p?a=1");
  EXPECT_EQ(Text(AppendUrlParameter(u"http://h/p?x=2", CString(u"a"), CString(u"1"), FALSE)), u"http://h/p?x=2&a=1");
  EXPECT_EQ(Text(AppendUrlParameter(u"http://h/p", CString(u"my name"), CString(u"a b&c=d"), TRUE)),
            u"http://h/p?my%20name=a%20b%26c%3Dd");
  EXPECT_EQ(Text(AppendUrlParameter(u"http://h/p", CString(u"a"), CString(u"b c"), FALSE)), u"http://h/p?a=b c");
}

struct TextCase {
  const char16_t* input;
  const char16_t* expected;
};

class RemoveParenthesizedPartsCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(RemoveParenthesizedPartsCases, Removes) {
  EXPECT_EQ(Text(RemoveParenthesizedParts(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RemoveParenthesizedPartsCases,
                         ::testing::Values(TextCase{u"a(b(c)d)e", u"ad)e"}, TextCase{u"a(b", u"a"},
                                           TextCase{u"a)b", u"a)b"}, TextCase{u"", u""}, TextCase{nullptr, u""},
                                           TextCase{u"x=(#LANGUAGE#)&y=(#LOGINKEY#)", u"x=&y="},
                                           TextCase{u"()()()", u""}));

struct PlaceholderCase {
  const char16_t* address;
  BOOL keep;
  const char16_t* expected;
};

class RemoveUnresolvedUrlPlaceholdersCases : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(RemoveUnresolvedUrlPlaceholdersCases, Cleans) {
  EXPECT_EQ(Text(RemoveUnresolvedUrlPlaceholders(GetParam().address, GetParam().keep)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveUnresolvedUrlPlaceholdersCases,
    ::testing::Values(PlaceholderCase{u"http://h/p?a=(#A#)&b=2", FALSE, u"http://h/p?b=2"},
                      PlaceholderCase{u"http://h/p?b=2&a=(#A#)", FALSE, u"http://h/p?b=2"},
                      PlaceholderCase{u"http://h/p?a=(#A#)", FALSE, u"http://h/p"},
                      PlaceholderCase{u"http://h/p?b=2&a=(#A#)&c=3", FALSE, u"http://h/p?b=2&c=3"},
                      PlaceholderCase{u"http://h/p?a=(#A#)&b=2", TRUE, u"http://h/p?a=&b=2"},
                      PlaceholderCase{u"http://h/p?a=(#A#)&b=(#B#)&c=3", FALSE, u"http://h/p?c=3"},
                      PlaceholderCase{u"http://h/p?x=1&a=(#A#)&b=(#B#)", FALSE, u"http://h/p?x=1"},
                      PlaceholderCase{u"", FALSE, u""}, PlaceholderCase{u"http://h/p", FALSE, u"http://h/p"},
                      PlaceholderCase{u"http://h/p?sig=abc==", FALSE, u"http://h/p?sig=abc=="},
                      PlaceholderCase{u"http://h/p?sig=abc==&a=(#A#)", FALSE, u"http://h/p?sig=abc=="},
                      PlaceholderCase{u"http://h/p?a=(#A#)&sig=abc==", FALSE, u"http://h/p?sig=abc=="},
                      PlaceholderCase{u"http://h/p?x=1&sig=abc==&y=(#Y#)&z=2", FALSE, u"http://h/p?x=1&sig=abc==&z=2"},
                      PlaceholderCase{u"http://h/p?sig=abc=&x=1", FALSE, u"http://h/p?sig=abc=&x=1"},
                      PlaceholderCase{u"http://h/p?x=1&flag&y=(#Y#)", FALSE, u"http://h/p?x=1&flag"}));

struct FileNameCase {
  const char16_t* address;
  const char16_t* parameter;
  const char16_t* expected;
};

class GetFileNameFromUrlCases : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(GetFileNameFromUrlCases, Names) {
  EXPECT_EQ(Text(GetFileNameFromUrl(CString(GetParam().address), GetParam().parameter)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GetFileNameFromUrlCases,
                         ::testing::Values(FileNameCase{u"http://h/dl/get.php?file=x.zip", u"file=", u"x.zip"},
                                           FileNameCase{u"http://h/dl/get.php?file=x.zip", nullptr, u"get.php"},
                                           FileNameCase{u"http://h/dl/get.php?file=x.zip", u"fName=", u"get.php"},
                                           FileNameCase{u"http://h/dl/get.php?profile=x.zip", u"file=", u"get.php"},
                                           FileNameCase{u"http://h/a/arch.tar.gz", nullptr, u"arch.tar.gz"},
                                           FileNameCase{u"https://h:8443/a/b/readme", nullptr, u"readme"},
                                           FileNameCase{u"http://h/", nullptr, u""}, FileNameCase{u"", u"file=", u""},
                                           FileNameCase{u"not an address", nullptr, u""}));

TEST(GetFileNameFromUrlTest, OverlongNamesGiveNoName) {
  const std::u16string name(255, u'n');
  const std::u16string ext(u"." + std::u16string(254, u'e'));
  EXPECT_EQ(Text(GetFileNameFromUrl(CString(u"http://h/d/" + name + ext), nullptr)), name + ext);
  EXPECT_EQ(Text(GetFileNameFromUrl(CString(u"http://h/d/" + name + u"n.zip"), nullptr)), u"");
  EXPECT_EQ(Text(GetFileNameFromUrl(CString(u"http://h/d/a" + ext + u"e"), nullptr)), u"");
}

class GetUrlParameterValueCases : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(GetUrlParameterValueCases, Reads) {
  EXPECT_EQ(Text(GetUrlParameterValue(CString(GetParam().address), CString(GetParam().parameter))),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GetUrlParameterValueCases,
                         ::testing::Values(FileNameCase{u"http://h/p?userid=5", u"id=", u""},
                                           FileNameCase{u"http://h/p?userid=5&id=7", u"id=", u"7"},
                                           FileNameCase{u"http://h/p?profile=a&file=b", u"file=", u"b"},
                                           FileNameCase{u"http://h/p?id=5", u"id=", u"5"},
                                           FileNameCase{u"http://h/p?id=", u"id=", u""},
                                           FileNameCase{u"http://h/p?ID=5", u"id=", u""},
                                           FileNameCase{u"http://h/p?a=1&sig=abc==", u"sig=", u"abc=="},
                                           FileNameCase{u"http://h/p?a=1", u"", u""}, FileNameCase{u"", u"a=", u""},
                                           FileNameCase{u"http://h/p?a=1", u"b=", u""}));

TEST(IsParsableUrlTest, AcceptsWhatTheParserAccepts) {
  EXPECT_FALSE(IsParsableUrl(CString()));
  EXPECT_TRUE(IsParsableUrl(CString(u"http://h/p?a=1")));
  EXPECT_TRUE(IsParsableUrl(CString(u"https://h:8443/")));
  EXPECT_FALSE(IsParsableUrl(CString(u"/album/1")));
}

TEST(BackslashesToSlashesTest, TurnsEveryBackslash) {
  EXPECT_EQ(Text(BackslashesToSlashes(u"C:\\a\\b\\")), u"C:/a/b/");
  EXPECT_EQ(Text(BackslashesToSlashes(u"no change/")), u"no change/");
  EXPECT_EQ(Text(BackslashesToSlashes(nullptr)), u"");
}

class EscapeUrlCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(EscapeUrlCases, Escapes) { EXPECT_EQ(Text(EscapeUrl(GetParam().input)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, EscapeUrlCases,
                         ::testing::Values(TextCase{u"", u""}, TextCase{nullptr, u""},
                                           TextCase{u"a b&c=d+e;f", u"a%20b%26c%3Dd%2Be%3Bf"},
                                           TextCase{u"C:/x y/#1?%", u"C%3A%2Fx%20y%2F%231%3F%25"},
                                           TextCase{u"\u20AC\u00E4", u"%E2%82%AC%C3%A4"},
                                           TextCase{u"\U0001F600", u"%F0%9F%98%80"},
                                           TextCase{u"Az09-._~", u"Az09-._~"}));

class UnescapeUrlCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnescapeUrlCases, Unescapes) { EXPECT_EQ(Text(UnescapeUrl(GetParam().input)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, UnescapeUrlCases,
                         ::testing::Values(TextCase{u"", u""}, TextCase{nullptr, u""},
                                           TextCase{u"a%20b%26c%3Dd%2Be%3Bf", u"a b&c=d+e;f"},
                                           TextCase{u"%E2%82%AC %e4 a+b", u"\u20AC \u00E4 a+b"},
                                           TextCase{u"%F0%9F%98%80%", u"\U0001F600%"},
                                           // Well-formed UTF-8 of two, three and four bytes.
                                           TextCase{u"%C3%A4 %c3%bc", u"\u00E4 \u00FC"},
                                           TextCase{u"%E4%B8%AD%E6%96%87", u"\u4E2D\u6587"},
                                           TextCase{u"x%F4%8F%BF%BFy", u"x\U0010FFFFy"},
                                           // Anything else byte by byte, as the character of its code.
                                           TextCase{u"M%FCller", u"M\u00FCller"}, TextCase{u"%E4", u"\u00E4"},
                                           TextCase{u"%E4%41", u"\u00E4A"}, TextCase{u"%E4x", u"\u00E4x"},
                                           TextCase{u"%E4%E2%82%AC", u"\u00E4\u20AC"},
                                           TextCase{u"%E4%B8", u"\u00E4\u00B8"},
                                           TextCase{u"%F0%9F%98", u"\u00F0\u009F\u0098"},
                                           TextCase{u"%F0%9F%98x", u"\u00F0\u009F\u0098x"},
                                           TextCase{u"%80%BF", u"\u0080\u00BF"},
                                           // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
                                           TextCase{u"%C0%AF", u"\u00C0\u00AF"},
                                           TextCase{u"%E0%80%AF", u"\u00E0\u0080\u00AF"},
                                           TextCase{u"%F0%80%80%AF", u"\u00F0\u0080\u0080\u00AF"},
                                           TextCase{u"%ED%A0%80", u"\u00ED\u00A0\u0080"},
                                           TextCase{u"%F4%90%80%80", u"\u00F4\u0090\u0080\u0080"},
                                           TextCase{u"%FF%FE", u"\u00FF\u00FE"},
                                           // A "%" without two hexadecimal digits stays; a short text keeps "+".
                                           TextCase{u"100% %4 %zz %%41", u"100% %4 %zz %A"},
                                           TextCase{u"a+b%2B", u"a+b+"},
                                           // An escaped NUL ends the text.
                                           TextCase{u"report.txt%00.exe", u"report.txt"},
                                           TextCase{u"%C3%A4%00%C3%A4", u"\u00E4"}, TextCase{u"%00", u""}));

TEST(UnescapeUrlTest, LongTextsReadPlusAsABlank) {
  const std::u16string justShort = std::u16string(2084 - 7, u'x') + u"%E4+%41";
  ASSERT_EQ(justShort.size(), 2084u);
  EXPECT_EQ(Text(UnescapeUrl(justShort.c_str())), std::u16string(2084 - 7, u'x') + u"\u00E4+A");
  const std::u16string justLong = u"x" + justShort;
  EXPECT_EQ(Text(UnescapeUrl(justLong.c_str())), u"x" + std::u16string(2084 - 7, u'x') + u"\u00E4 A");
  const std::u16string nul = std::u16string(3000, u'y') + u"%00tail";
  EXPECT_EQ(Text(UnescapeUrl(nul.c_str())), std::u16string(3000, u'y'));
}

TEST(EscapeUrlTest, TextsOfAnyLength) {
  std::u16string text;
  std::u16string escaped;
  for (int i = 0; i < 1500; ++i) {
    text += u" \u20AC";
    escaped += u"%20%E2%82%AC";
  }
  ASSERT_GT(text.size(), 2084u);
  EXPECT_EQ(Text(EscapeUrl(text.c_str())), escaped);
  EXPECT_EQ(Text(UnescapeUrl(escaped.c_str())), text);
  const std::u16string longTail = std::u16string(3000, u'x') + u"%E4+%41";
  EXPECT_EQ(Text(UnescapeUrl(longTail.c_str())), std::u16string(3000, u'x') + u"\u00E4 A");
}

TEST(EscapeUrlTest, AgreesWithPythonsQuoteAndUnquote) {
  std::u16string printable;
  for (char16_t c = 0x20; c < 0x7F; ++c) printable.push_back(c);
  std::u16string mixed;
  for (int i = 0; i < 700; ++i) mixed += u"a\u00FC \U0001D11E&=\u4E2D";
  const std::vector<std::u16string> texts = {printable, u"M\u00FCller & S\u00F6hne", u"\t\r\n\x01\x7F",
                                             u"\u20AC \U0001F600 \U0001D11E \u4E2D\u6587 \u0627\u0644", mixed};
  const auto quoted = testpeer::RunPython(
      "import urllib.parse\nfor i in range(count):\n    out(urllib.parse.quote(arg(i), safe=''))\n", texts);
  if (!quoted) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(quoted->size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(Text(EscapeUrl(texts[i].c_str())), (*quoted)[i]) << i;
    EXPECT_EQ(Text(UnescapeUrl((*quoted)[i].c_str())), texts[i]) << i;
  }

  const std::vector<std::u16string> escaped = {
      u"a%20b+c", u"%e2%82%ac literal \u00E4 %41", u"%F0%9F%98%80x", u"100%", u"%zz%4", u"%2B%25%26", u"no escapes"};
  const auto unquoted = testpeer::RunPython(
      "import urllib.parse\nfor i in range(count):\n    out(urllib.parse.unquote(arg(i)))\n", escaped);
  ASSERT_TRUE(unquoted.has_value());
  ASSERT_EQ(unquoted->size(), escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) EXPECT_EQ(Text(UnescapeUrl(escaped[i].c_str())), (*unquoted)[i]) << i;
}

}  // namespace
