#include "platform/types/CodePage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

bool HaveIconv() { return std::system("command -v iconv >/dev/null 2>&1") == 0; }

// Runs the system's iconv program on `input` (with -c, so bytes it cannot convert are dropped) and returns what it
// wrote. The input goes through a temporary file because popen is one-way.
std::string RunIconv(const std::string& from, const std::string& to, const std::string& input) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("codepage-test-" + std::to_string(getpid()) + ".bin");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const std::string command = "iconv -c -f " + from + " -t " + to + " '" + file.string() + "' 2>/dev/null";
  std::string result;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.append(buffer, n);
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return result;
}

std::u16string Decode(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string Encode(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr,
                   const char* defaultChar = nullptr) {
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    defaultChar, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar,
                        usedDefault);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

struct SingleBytePage {
  UINT number;
  const char* iconvName;
};
void PrintTo(const SingleBytePage& page, std::ostream* os) { *os << page.iconvName; }

class SingleBytePageTest : public testing::TestWithParam<SingleBytePage> {};

// Every byte but NUL and LF on a line of its own; iconv leaves a line empty for a byte its table lacks.
TEST_P(SingleBytePageTest, EveryByteDecodesAsIconvDecodesIt) {
  if (!HaveIconv()) GTEST_SKIP() << "iconv program not installed";
  std::string input;
  std::vector<unsigned char> bytes;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n') continue;
    bytes.push_back(static_cast<unsigned char>(b));
    input += static_cast<char>(b);
    input += '\n';
  }
  const std::vector<std::string> lines = Lines(RunIconv(GetParam().iconvName, "UTF-8", input));
  ASSERT_EQ(lines.size(), bytes.size());
  const bool ansi = GetParam().number == 1252;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const std::string byte(1, static_cast<char>(bytes[i]));
    const std::u16string ours = Decode(GetParam().number, byte);
    if (lines[i].empty()) {
      // Undefined in the page: the ANSI page keeps the byte as the C1 control of its value, others say U+FFFD.
      EXPECT_EQ(ours, std::u16string(1, ansi ? static_cast<char16_t>(bytes[i]) : u'\uFFFD')) << int(bytes[i]);
      continue;
    }
    EXPECT_EQ(Utf16ToUtf8(ours), lines[i]) << "byte " << int(bytes[i]);
    EXPECT_EQ(Encode(GetParam().number, ours), byte) << "byte " << int(bytes[i]);
  }
}

TEST_P(SingleBytePageTest, TextEncodesAsIconvEncodesIt) {
  if (!HaveIconv()) GTEST_SKIP() << "iconv program not installed";
  const std::u16string text = u"Za\u017c\u00f3\u0142\u0107 \u0433\u0451\u0448\u043b\u044c \u20ac\u201e\u2122 \u00e4\u00df";
  // One character a line: iconv leaves the line empty for a character the page lacks.
  std::string perLine;
  for (const char16_t c : text) perLine += Utf16ToUtf8(std::u16string(1, c)) + "\n";
  const std::vector<std::string> lines = Lines(RunIconv("UTF-8", GetParam().iconvName, perLine));
  ASSERT_EQ(lines.size(), text.size());
  std::u16string representable;
  for (size_t i = 0; i < text.size(); ++i)
    if (!lines[i].empty()) representable.push_back(text[i]);
  ASSERT_FALSE(representable.empty());
  BOOL usedDefault = TRUE;
  EXPECT_EQ(Encode(GetParam().number, representable, &usedDefault),
            RunIconv("UTF-8", GetParam().iconvName, Utf16ToUtf8(representable)));
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(Encode(GetParam().number, text, &usedDefault).size(), text.size());
  EXPECT_EQ(usedDefault, representable.size() < text.size() ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(Pages, SingleBytePageTest,
                         testing::Values(SingleBytePage{1252, "CP1252"}, SingleBytePage{1250, "CP1250"},
                                         SingleBytePage{1251, "CP1251"}, SingleBytePage{28591, "ISO-8859-1"},
                                         SingleBytePage{28605, "ISO-8859-15"}, SingleBytePage{850, "CP850"}),
                         [](const testing::TestParamInfo<SingleBytePage>& info) {
                           return "CP" + std::to_string(info.param.number);
                         });

TEST(CodePageIconv, Utf8WithFourByteCharactersMatchesIconv) {
  if (!HaveIconv()) GTEST_SKIP() << "iconv program not installed";
  const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBFz";
  const std::string iconvUtf16 = RunIconv("UTF-8", "UTF-16LE", utf8);
  const std::u16string ours = Decode(CP_UTF8, utf8);
  ASSERT_EQ(ours.size() * 2, iconvUtf16.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.data()), ours.size() * 2), iconvUtf16);
  EXPECT_EQ(Encode(CP_UTF8, ours), utf8);
}

TEST(CodePageIconv, DoubleBytePagesMatchIconv) {
  if (!HaveIconv()) GTEST_SKIP() << "iconv program not installed";
  const std::u16string text = u"\u65e5\u672c\u8a9e \u30c6\u30b9\u30c8 abc";
  const std::string sjis = RunIconv("UTF-8", "CP932", Utf16ToUtf8(text));
  ASSERT_FALSE(sjis.empty());
  EXPECT_EQ(Encode(932, text), sjis);
  EXPECT_EQ(Decode(932, sjis), text);
  EXPECT_EQ(Decode(936, RunIconv("UTF-8", "CP936", Utf16ToUtf8(u"\u4e2d\u6587"))), u"\u4e2d\u6587");
}

TEST(CodePageAnsi, AllBytesRoundTrip) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  WCHAR wide[256];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.data(), 256, wide, 256), 256);
  EXPECT_EQ(wide[0x80], 0x20AC);
  EXPECT_EQ(wide[0x81], 0x0081);
  EXPECT_EQ(wide[0x8D], 0x008D);
  EXPECT_EQ(wide[0x9F], 0x0178);
  EXPECT_EQ(wide[0xE4], 0x00E4);
  char back[256];
  BOOL usedDefault = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 256, back, 256, nullptr, &usedDefault), 256);
  EXPECT_EQ(std::string(back, 256), bytes);
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(Decode(1252, bytes), Decode(CP_ACP, bytes));
}

TEST(CodePageAnsi, MissingCharactersBecomeTheDefaultCharacter) {
  struct Row {
    std::u16string text;
    const char* defaultChar;
    std::string want;
    BOOL used;
  };
  const Row rows[] = {
      {u"a\u0100b", nullptr, "a?b", TRUE},
      {u"a\u0100b", "#", "a#b", TRUE},
      {u"\U0001F600", nullptr, "?", TRUE},
      {std::u16string(1, static_cast<char16_t>(0xD800)), nullptr, "?", TRUE},
      {u"\u20ac\u00ff", nullptr, "\x80\xFF", FALSE},
  };
  for (const Row& row : rows) {
    BOOL used = !row.used;
    EXPECT_EQ(Encode(CP_ACP, row.text, &used, row.defaultChar), row.want);
    EXPECT_EQ(used, row.used);
  }
  BOOL used = FALSE;
  EXPECT_EQ(Encode(1250, u"x\u0100", &used), "x?");
  EXPECT_TRUE(used);
}

TEST(CodePageCalls, SizingCallsAndTerminators) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
  WCHAR wide[8] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC", -1, wide, 8), 2);
  EXPECT_EQ(std::u16string(wide, 2), std::u16string(u"\u20ac\0", 2));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, nullptr, 0, nullptr, nullptr), 4);
  char narrow[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, narrow, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(narrow, 4), std::string("\xE2\x82\xAC\0", 4));
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", 2, narrow, 2, nullptr, nullptr), 2);
}

TEST(CodePageCalls, TooSmallOutputFailsWithoutWritingPastIt) {
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wide[3], u'#');
  char narrow[4] = {'#', '#', '#', '#'};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(narrow[3], '#');
}

TEST(CodePageCalls, ErrorsAreReportedAsWindowsReportsThem) {
  WCHAR wide[8];
  char narrow[8];
  BOOL used = FALSE;
  struct Row {
    const char* what;
    int result;
    DWORD error;
  };
  const auto mb = [&](UINT cp, DWORD flags, const char* s, int n, int out) {
    SetLastError(0);
    return MultiByteToWideChar(cp, flags, s, n, wide, out);
  };
  const auto wc = [&](UINT cp, DWORD flags, const WCHAR* s, int n, LPBOOL usedDefault) {
    SetLastError(0);
    return WideCharToMultiByte(cp, flags, s, n, narrow, 8, nullptr, usedDefault);
  };
  std::vector<Row> rows;
  rows.push_back({"unknown page", mb(12345, 0, "a", 1, 8), GetLastError()});
  rows.push_back({"empty input", mb(CP_ACP, 0, "a", 0, 8), GetLastError()});
  rows.push_back({"length below -1", mb(CP_ACP, 0, "a", -2, 8), GetLastError()});
  rows.push_back({"null input", mb(CP_ACP, 0, nullptr, 1, 8), GetLastError()});
  rows.push_back({"UTF-8 ill-formed, strict", mb(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, 8), GetLastError()});
  rows.push_back({"UTF-8 flag it lacks", mb(CP_UTF8, MB_PRECOMPOSED, "a", 1, 8), GetLastError()});
  rows.push_back({"ASCII high byte, strict", mb(20127, MB_ERR_INVALID_CHARS, "\x80", 1, 8), GetLastError()});
  rows.push_back({"precomposed and composite", mb(1250, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, 8), GetLastError()});
  rows.push_back({"wide unknown page", wc(12345, 0, u"a", 1, nullptr), GetLastError()});
  rows.push_back({"UTF-8 used-default pointer", wc(CP_UTF8, 0, u"a", 1, &used), GetLastError()});
  const WCHAR lone[] = {0xD800, 0};
  rows.push_back({"lone surrogate, strict", wc(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, nullptr), GetLastError()});
  rows.push_back({"strict flag on ANSI", wc(CP_ACP, WC_ERR_INVALID_CHARS, u"a", 1, nullptr), GetLastError()});
  const Row want[] = {
      {"unknown page", 0, ERROR_INVALID_PARAMETER},
      {"empty input", 0, ERROR_INVALID_PARAMETER},
      {"length below -1", 0, ERROR_INVALID_PARAMETER},
      {"null input", 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 ill-formed, strict", 0, ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-8 flag it lacks", 0, ERROR_INVALID_FLAGS},
      {"ASCII high byte, strict", 0, ERROR_NO_UNICODE_TRANSLATION},
      {"precomposed and composite", 0, ERROR_INVALID_FLAGS},
      {"wide unknown page", 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 used-default pointer", 0, ERROR_INVALID_PARAMETER},
      {"lone surrogate, strict", 0, ERROR_NO_UNICODE_TRANSLATION},
      {"strict flag on ANSI", 0, ERROR_INVALID_FLAGS},
  };
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].result, want[i].result) << want[i].what;
    EXPECT_EQ(rows[i].error, want[i].error) << want[i].what;
  }
}

TEST(CodePageCalls, LenientConversionsReplaceWhatTheyCannotRead) {
  EXPECT_EQ(Decode(CP_UTF8, "a\xC3"), u"a\uFFFD");
  EXPECT_EQ(Decode(20127, "a\x80"), u"a\uFFFD");
  EXPECT_EQ(Decode(932, "\x82"), u"\uFFFD");
  EXPECT_EQ(Decode(28591, "\x80\xE4"), u"\u0080\u00e4");
  const std::u16string lone(1, static_cast<char16_t>(0xDC00));
  EXPECT_EQ(Encode(CP_UTF8, lone), "\xEF\xBF\xBD");
}

TEST(CodePageFacts, AnsiOemAndValidPages) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 850u);
  for (const UINT cp : {1252u, 65001u, 1250u, 1251u, 932u, 28591u, 20127u, 850u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  for (const UINT cp : {0u, 1u, 12345u, 1200u, 99999u}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;
}

}  // namespace
