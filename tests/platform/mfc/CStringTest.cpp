#include "platform/mfc/CString.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/system/Resources.h"
#include "platform/types/WideString.h"
#include "MfcTestPrint.h"

namespace {

std::string U8(const CString& s) { return Utf16ToUtf8(std::u16string_view(s.GetString(), s.GetLength())); }

// Runs op and reports whether it raised the class library's invalid-argument exception.
template <class F>
bool RaisesInvalidArg(F op) {
  try {
    op();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

struct FindCase {
  const char16_t* text;
  const char16_t* sub;
  int start;
  int expected;
};

class CStringFindText : public testing::TestWithParam<FindCase> {};

TEST_P(CStringFindText, FindsFromStart) {
  const FindCase& c = GetParam();
  EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringFindText,
                         testing::Values(FindCase{u"abcabc", u"bc", 0, 1}, FindCase{u"abcabc", u"bc", 2, 4},
                                         FindCase{u"abcabc", u"x", 0, -1}, FindCase{u"abc", u"", 3, 3},
                                         FindCase{u"abc", u"", 4, -1}, FindCase{u"abc", u"a", -1, -1},
                                         FindCase{u"", u"", 0, 0}, FindCase{u"abc", nullptr, 0, -1}));

struct FindCharCase {
  const char16_t* text;
  char16_t ch;
  int start;
  int find;
  int reverseFind;
};

class CStringFindChar : public testing::TestWithParam<FindCharCase> {};

TEST_P(CStringFindChar, FindAndReverseFind) {
  const FindCharCase& c = GetParam();
  EXPECT_EQ(CString(c.text).Find(c.ch, c.start), c.find);
  EXPECT_EQ(CString(c.text).ReverseFind(c.ch), c.reverseFind);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringFindChar,
                         testing::Values(FindCharCase{u"a/b/c", u'/', 0, 1, 3}, FindCharCase{u"a/b/c", u'/', 2, 3, 3},
                                         FindCharCase{u"a/b/c", u'/', 4, -1, 3}, FindCharCase{u"a/b/c", u'/', 5, -1, 3},
                                         FindCharCase{u"abc", u'x', 0, -1, -1}, FindCharCase{u"", u'a', 0, -1, -1},
                                         // The terminator is found at the end of a non-empty text.
                                         FindCharCase{u"abc", u'\0', 0, 3, 3}));

TEST(CString, FindOneOfAndSpans) {
  const CString s(u"key=value;x");
  EXPECT_EQ(s.FindOneOf(u";="), 3);
  EXPECT_EQ(s.FindOneOf(u"#"), -1);
  EXPECT_EQ(s.FindOneOf(nullptr), -1);
  EXPECT_EQ(CString(u"123abc").SpanIncluding(u"0123456789"), u"123");
  EXPECT_EQ(CString(u"abc").SpanIncluding(u"0123456789"), u"");
  EXPECT_EQ(s.SpanExcluding(u"=;"), u"key");
  EXPECT_EQ(s.SpanExcluding(u"#"), u"key=value;x");
}

struct ExtractCase {
  int first;
  int count;
  const char16_t* mid;
  const char16_t* left;
  const char16_t* right;
};

class CStringExtract : public testing::TestWithParam<ExtractCase> {};

// Mid(first, count), Left(count) and Right(count) of "abcdef": counts and starts are clamped, never an error.
TEST_P(CStringExtract, ClampsToText) {
  const ExtractCase& c = GetParam();
  const CString s(u"abcdef");
  EXPECT_EQ(s.Mid(c.first, c.count), c.mid);
  EXPECT_EQ(s.Left(c.count), c.left);
  EXPECT_EQ(s.Right(c.count), c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringExtract,
                         testing::Values(ExtractCase{0, 3, u"abc", u"abc", u"def"}, ExtractCase{2, 2, u"cd", u"ab", u"ef"},
                                         ExtractCase{4, 10, u"ef", u"abcdef", u"abcdef"},
                                         ExtractCase{-2, 2, u"ab", u"ab", u"ef"}, ExtractCase{7, 1, u"", u"a", u"f"},
                                         ExtractCase{1, -1, u"", u"", u""}, ExtractCase{6, 0, u"", u"", u""}));

TEST(CString, MidWithoutCountTakesTheRest) {
  EXPECT_EQ(CString(u"abcdef").Mid(4), u"ef");
  EXPECT_EQ(CString(u"abcdef").Mid(-3), u"abcdef");
  EXPECT_EQ(CString(u"abcdef").Mid(9), u"");
}

struct TrimCase {
  const char16_t* text;
  const char16_t* set;  // null: white space
  const char16_t* left;
  const char16_t* right;
  const char16_t* both;
};

class CStringTrim : public testing::TestWithParam<TrimCase> {};

TEST_P(CStringTrim, TrimsEachSide) {
  const TrimCase& c = GetParam();
  CString left(c.text), right(c.text), both(c.text);
  if (c.set) {
    left.TrimLeft(c.set);
    right.TrimRight(c.set);
    both.Trim(c.set);
  } else {
    left.TrimLeft();
    right.TrimRight();
    both.Trim();
  }
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(right, c.right);
  EXPECT_EQ(both, c.both);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringTrim,
                         testing::Values(TrimCase{u" \t a b \r\n", nullptr, u"a b \r\n", u" \t a b", u"a b"},
                                         TrimCase{u"   ", nullptr, u"", u"", u""}, TrimCase{u"", nullptr, u"", u"", u""},
                                         TrimCase{u"xyaxy", u"xy", u"axy", u"xya", u"a"},
                                         TrimCase{u"xyx", u"xy", u"", u"", u""},
                                         TrimCase{u" a ", u"", u" a ", u" a ", u" a "}));

TEST(CString, TrimOfOneCharacterAndNullSet) {
  CString s(u"--a-b--");
  EXPECT_EQ(s.Trim(u'-'), u"a-b");
  CString t(u" a ");
  EXPECT_EQ(t.TrimRight(static_cast<const WCHAR*>(nullptr)), u" a ");
  EXPECT_EQ(t.TrimLeft(u'x'), u" a ");
}

struct ReplaceCase {
  const char16_t* text;
  const char16_t* from;
  const char16_t* to;
  int count;
  const char16_t* result;
};

class CStringReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(CStringReplace, ReplacesAndCounts) {
  const ReplaceCase& c = GetParam();
  CString s(c.text);
  EXPECT_EQ(s.Replace(c.from, c.to), c.count);
  EXPECT_EQ(s, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringReplace,
                         testing::Values(ReplaceCase{u"a&b&c", u"&", u"&#38;", 2, u"a&#38;b&#38;c"},
                                         ReplaceCase{u"aaaa", u"aa", u"b", 2, u"bb"},
                                         ReplaceCase{u"abc", u"x", u"y", 0, u"abc"},
                                         ReplaceCase{u"abc", u"", u"y", 0, u"abc"},
                                         ReplaceCase{u"abcb", u"b", nullptr, 2, u"ac"},
                                         ReplaceCase{u"xx", u"x", u"xx", 2, u"xxxx"}));

TEST(CString, ReplaceAndRemoveCharacters) {
  CString s(u"a\\b\\c");
  EXPECT_EQ(s.Replace(u'\\', u'/'), 2);
  EXPECT_EQ(s, u"a/b/c");
  EXPECT_EQ(s.Replace(u'/', u'/'), 0);
  EXPECT_EQ(s.Remove(u'/'), 2);
  EXPECT_EQ(s, u"abc");
  EXPECT_EQ(s.Remove(u'x'), 0);
}

TEST(CString, InsertAndDeleteClampPositions) {
  CString s(u"ace");
  EXPECT_EQ(s.Insert(1, u'b'), 4);
  EXPECT_EQ(s.Insert(3, u"d"), 5);
  EXPECT_EQ(s, u"abcde");
  EXPECT_EQ(s.Insert(99, u"!"), 6);
  EXPECT_EQ(s.Insert(-5, u"<"), 7);
  EXPECT_EQ(s, u"<abcde!");
  EXPECT_EQ(s.Delete(0), 6);
  EXPECT_EQ(s.Delete(4, 100), 4);
  EXPECT_EQ(s, u"abcd");
  EXPECT_EQ(s.Delete(10, 2), 4);
  EXPECT_EQ(s.Delete(1, -1), 4);
  EXPECT_EQ(s.Delete(1, 2), 2);
  EXPECT_EQ(s, u"ad");
}

struct TokenizeCase {
  const char16_t* text;
  const char16_t* delimiters;
  std::vector<std::u16string> tokens;
};

class CStringTokenize : public testing::TestWithParam<TokenizeCase> {};

TEST_P(CStringTokenize, YieldsTokensThenEndsWithMinusOne) {
  const TokenizeCase& c = GetParam();
  const CString s(c.text);
  std::vector<std::u16string> tokens;
  int pos = 0;
  for (CString token = s.Tokenize(c.delimiters, pos); pos != -1; token = s.Tokenize(c.delimiters, pos)) {
    tokens.emplace_back(token.GetString());
    ASSERT_LT(tokens.size(), 20u);
  }
  EXPECT_EQ(tokens, c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringTokenize,
                         testing::Values(TokenizeCase{u"a,,b", u",", {u"a", u"b"}},
                                         TokenizeCase{u",,a,b,,", u",", {u"a", u"b"}},
                                         TokenizeCase{u"/p?x=1&y=2", u"?&", {u"/p", u"x=1", u"y=2"}},
                                         TokenizeCase{u",,,", u",", {}}, TokenizeCase{u"", u",", {}},
                                         TokenizeCase{u"one", u",", {u"one"}}));

TEST(CString, TokenizeEdges) {
  const CString s(u"ab cd");
  int pos = 0;
  EXPECT_EQ(s.Tokenize(u" ", pos), u"ab");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(s.Tokenize(u" ", pos), u"cd");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(s.Tokenize(u" ", pos), u"");
  EXPECT_EQ(pos, -1);
  // Without delimiters the rest comes back and the position stays.
  pos = 3;
  EXPECT_EQ(s.Tokenize(u"", pos), u"cd");
  EXPECT_EQ(pos, 3);
  pos = -1;
  EXPECT_TRUE(RaisesInvalidArg([&] { s.Tokenize(u" ", pos); }));
}

TEST(CString, CaseMappingAndReverse) {
  CString s(u"Abc-\u00e4Z");
  EXPECT_EQ(CString(s).MakeUpper().Left(4), u"ABC-");
  EXPECT_EQ(CString(s).MakeUpper()[5], u'Z');
  EXPECT_EQ(CString(s).MakeLower().Left(4), u"abc-");
  EXPECT_EQ(CString(s).MakeLower()[5], u'z');
  EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");
  EXPECT_EQ(CString().MakeReverse(), u"");
}

TEST(CString, Comparisons) {
  const CString a(u"apple"), b(u"Banana");
  EXPECT_LT(a.Compare(u"banana"), 0);
  EXPECT_GT(a.Compare(u"Banana"), 0);
  EXPECT_EQ(a.Compare(u"apple"), 0);
  EXPECT_LT(a.CompareNoCase(u"BANANA"), 0);
  EXPECT_EQ(b.CompareNoCase(u"banana"), 0);
  EXPECT_EQ(a.Collate(u"apple"), 0);
  EXPECT_EQ(b.CollateNoCase(u"BANANA"), 0);
  EXPECT_TRUE(a == u"apple");
  EXPECT_TRUE(u"apple" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(a > u"Banana");
  EXPECT_TRUE(a >= CString(u"apple"));
  EXPECT_TRUE(u"a" <= a);
  EXPECT_EQ(a.Compare(nullptr), 1);
}

TEST(CString, ConcatenationForms) {
  CString s(u"a");
  s += CString(u"b");
  s += u"c";
  s += u'd';
  s += "e";
  s += 'f';
  EXPECT_EQ(s, u"abcdef");
  EXPECT_EQ(s + u"g", u"abcdefg");
  EXPECT_EQ(u"<" + s, u"<abcdef");
  EXPECT_EQ(s + u'!', u"abcdef!");
  EXPECT_EQ(u'!' + s, u"!abcdef");
  EXPECT_EQ(s + "x", u"abcdefx");
  EXPECT_EQ("x" + s, u"xabcdef");
  EXPECT_EQ(s + s, u"abcdefabcdef");
  s += s;
  EXPECT_EQ(s.GetLength(), 12);
}

TEST(CString, ConstructionForms) {
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString(static_cast<const WCHAR*>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(u"abcdef", 3), u"abc");
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  EXPECT_EQ(CString(u'x', 0), u"");
  EXPECT_EQ(CString(std::u16string_view(u"view")), u"view");
  EXPECT_EQ(CString(std::u16string(u"str")), u"str");
  const CString embedded(u"a\0b", 3);
  EXPECT_EQ(embedded.GetLength(), 3);
  EXPECT_TRUE(RaisesInvalidArg([] { CString(u"abc", -1); }));
  EXPECT_TRUE(RaisesInvalidArg([] { CString(u'x', -1); }));
  EXPECT_TRUE(RaisesInvalidArg([] { CString(static_cast<const WCHAR*>(nullptr), 2); }));
}

// Every byte of the ANSI code page becomes the character Windows-1252 gives it; iconv is the reference for the
// defined bytes, and the five undefined ones keep their value as a C1 control so that they survive a round trip.
TEST(CString, AnsiConstructionFollowsWindows1252) {
  iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char text[2] = {static_cast<char>(byte), 0};
    const CString s(text);
    ASSERT_EQ(s.GetLength(), 1) << byte;
    char in[1] = {static_cast<char>(byte)};
    char16_t out[2] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      EXPECT_EQ(s[0], static_cast<WCHAR>(byte)) << byte;
    } else {
      EXPECT_EQ(s[0], out[0]) << byte;
    }
    EXPECT_EQ(CStringA(s).GetLength(), 1);
    EXPECT_EQ(static_cast<unsigned char>(CStringA(s).GetString()[0]), byte);
  }
  iconv_close(cd);
  EXPECT_EQ(CString("\xe4")[0], u'\u00e4');
  EXPECT_EQ(CString("\x80")[0], u'\u20ac');
}

TEST(CString, IndexingChecksBounds) {
  CString s(u"ab");
  EXPECT_EQ(s.GetAt(1), u'b');
  EXPECT_EQ(s[2], u'\0');
  EXPECT_EQ(s[size_t{0}], u'a');
  s.SetAt(0, u'x');
  EXPECT_EQ(s, u"xb");
  EXPECT_TRUE(RaisesInvalidArg([&] { s.GetAt(3); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { s.GetAt(-1); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { s.SetAt(2, u'y'); }));
}

TEST(CString, BufferAccess) {
  CString s(u"abc");
  WCHAR* buffer = s.GetBuffer(10);
  buffer[3] = u'd';
  buffer[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"abcd");
  EXPECT_EQ(s.GetLength(), 4);

  buffer = s.GetBuffer(8);
  lstrcpyW(buffer, u"12345678");
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"12345678");

  buffer = s.GetBufferSetLength(2);
  EXPECT_EQ(s.GetLength(), 2);
  buffer[1] = u'Z';
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, u"1Z");

  s.GetBuffer(5);
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, u"1");
  EXPECT_TRUE(RaisesInvalidArg([&] { s.ReleaseBuffer(7); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { s.GetBuffer(-2); }));
}

TEST(CString, FormatTakesCStringsAndNarrowStrings) {
  CString s;
  const CString name(u"Welt");
  const CStringA narrow("bytes");
  s.Format(u"Hallo %s, %d, %S, 0x%08lx", name, -5, narrow, 0x1234u);
  EXPECT_EQ(s, u"Hallo Welt, -5, bytes, 0x00001234");
  s.AppendFormat(u" %s", u"+");
  EXPECT_EQ(s.Right(2), u" +");
  s.Format(u"%s", CString());
  EXPECT_EQ(s, u"");
  s.Format(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(s.IsEmpty());
}

void CallFormatV(CString& s, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  s.FormatV(format, args);
  va_end(args);
}

TEST(CString, FormatVReadsAnArgumentList) {
  CString s(u"old");
  CallFormatV(s, u"%s=%d", u"n", 42);
  EXPECT_EQ(s, u"n=42");
}

// A language resource library with one string block (ids 1008 to 1023), made current for the test's lifetime.
class StringResources : public testing::Test {
 protected:
  static constexpr UINT kGreeting = 1009;
  static constexpr UINT kLong = 1010;
  static constexpr UINT kFormat = 1011;
  static constexpr UINT kMissing = 1012;

  void SetUp() override {
    m_block.push_back(0);  // id 1008 is absent
    AddString(u"Gr\u00fc\u00df Gott");
    AddString(std::u16string(3000, u'L'));
    AddString(u"%s=%d");
    m_block.append(12, 0);  // and so are 1012 to 1023
    m_entry = {{nullptr, 6}, {nullptr, 1008 / 16 + 1}, 0, m_block.data(),
               static_cast<DWORD>(m_block.size() * sizeof(WCHAR))};
    platform::RegisterResourceTable(kLibrary, &m_entry, 1);
    AfxSetResourceHandle(kLibrary);
  }
  void TearDown() override {
    AfxSetResourceHandle(nullptr);
    platform::UnregisterResourceTable(kLibrary);
  }

  void AddString(const std::u16string& text) {
    m_block.push_back(static_cast<WCHAR>(text.size()));
    m_block.insert(m_block.end(), text.begin(), text.end());
  }

  HMODULE const kLibrary = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7e5000));
  std::u16string m_block;
  platform::ResourceEntry m_entry{};
};

TEST_F(StringResources, LoadStringTakesTheCurrentResourceModule) {
  EXPECT_EQ(AfxGetResourceHandle(), kLibrary);
  CString s;
  EXPECT_TRUE(s.LoadString(kGreeting));
  EXPECT_EQ(s, u"Gr\u00fc\u00df Gott");
  EXPECT_TRUE(s.LoadString(kLong));
  EXPECT_EQ(s.GetLength(), 3000);
  s = u"kept";
  EXPECT_FALSE(s.LoadString(kMissing));
  EXPECT_EQ(s, u"kept");
}

TEST_F(StringResources, ResourceIdsInPlaceOfText) {
  EXPECT_EQ(CString(MAKEINTRESOURCEW(kGreeting)), u"Gr\u00fc\u00df Gott");
  EXPECT_EQ(CString(reinterpret_cast<const char*>(static_cast<uintptr_t>(kGreeting))), u"Gr\u00fc\u00df Gott");
  CString s(u"x");
  s = MAKEINTRESOURCEW(kMissing);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(CStringA(MAKEINTRESOURCEW(kGreeting)), "Gr\xfc\xdf Gott");
  s.Format(kFormat, u"n", 5);
  EXPECT_EQ(s, u"n=5");
  s.AppendFormat(kFormat, CString(u"m"), 6);
  EXPECT_EQ(s, u"n=5m=6");
  s.Format(kMissing, 1);
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(StringResources, MessageBoxOfAStringId) {
  std::u16string shown;
  platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([&](HWND, std::u16string text, std::u16string, UINT) {
        shown = std::move(text);
        return IDOK;
      });
  EXPECT_EQ(AfxMessageBox(kGreeting), IDOK);
  platform::SetMessageBoxResponder(previous);
  EXPECT_EQ(shown, u"Gr\u00fc\u00df Gott");
}

TEST(CString, MissingStringResourceLeavesTextAndFormatsEmpty) {
  CString s(u"kept");
  EXPECT_FALSE(s.LoadString(65000));
  EXPECT_EQ(s, u"kept");
  s.Format(65000u, 1);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(CString(MAKEINTRESOURCEW(65000)).IsEmpty());
}

TEST(CStringA, ConversionAndBuffers) {
  CStringA a(u"Gr\u00fc\u00dfe");
  EXPECT_EQ(a.GetLength(), 5);
  EXPECT_EQ(a, "Gr\xfc\xdf" "e");
  EXPECT_EQ(CString(a.GetString()), u"Gr\u00fc\u00dfe");
  a += "!";
  a += '?';
  a += CStringA("#");
  EXPECT_EQ(a, "Gr\xfc\xdf" "e!?#");
  char* buffer = a.GetBuffer(20);
  buffer[0] = 'X';
  buffer[1] = 0;
  a.ReleaseBuffer();
  EXPECT_EQ(a, "X");
  a.Format("%s-%d-%S", "n", 7, u"w");
  EXPECT_EQ(a, "n-7-w");
  EXPECT_EQ(std::string(static_cast<const char*>(CStringA("abc", 2))), "ab");
  EXPECT_TRUE(CStringA(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(CString, ValueSemantics) {
  CString a(u"one");
  CString b = a;
  b += u"!";
  EXPECT_EQ(a, u"one");
  CString c(std::move(b));
  EXPECT_EQ(c, u"one!");
  a = u'z';
  EXPECT_EQ(a, u"z");
  a = "ansi";
  EXPECT_EQ(U8(a), "ansi");
  a.Empty();
  EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
