#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonPeer.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileNames.h"

namespace {

struct NameRow {
  std::u16string input;
  std::u16string expected;
};

std::u16string ValidFileName(const std::u16string& input) {
  CString name{std::u16string_view(input)};
  MakeValidFileName(name);
  return std::u16string(name.GetString(), name.GetLength());
}

std::u16string ValidPath(const std::u16string& input) {
  CString path{std::u16string_view(input)};
  MakeValidPath(path);
  return std::u16string(path.GetString(), path.GetLength());
}

class HostileFileNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(HostileFileNameTest, BecomesOneBaseNameComponent) {
  EXPECT_EQ(Utf16ToUtf8(ValidFileName(GetParam().input)), Utf16ToUtf8(GetParam().expected))
      << Utf16ToUtf8(GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileFileNameTest,
    ::testing::Values(
        NameRow{u"..\\..\\x", u"x"}, NameRow{u"C:\\x", u"x"}, NameRow{u"\\\\server\\x", u"x"},
        NameRow{u"\\\\server\\share\\", u"share"}, NameRow{u"\\x", u"x"}, NameRow{u"...", kFallbackFileName},
        NameRow{u"..", kFallbackFileName}, NameRow{u".", kFallbackFileName}, NameRow{u"", kFallbackFileName},
        NameRow{u"...\\", kFallbackFileName}, NameRow{u"\\\\", kFallbackFileName}, NameRow{u". . .\\x", u"x"},
        NameRow{u"x\\...", u"x"}, NameRow{u"a/b", u"a-b"}, NameRow{u"../../etc/passwd", u"..-..-etc-passwd"},
        NameRow{u"C:", u"C;"}, NameRow{u"C:x", u"C;x"},
        NameRow{u"a\tb\x01"
                u"c\x7f"
                u"d\x1f",
                u"abcd"},
        NameRow{u"C:\\My: file?.txt ", u"My; file.txt"}, NameRow{u"x\\y. \\z", u"z"}, NameRow{u"a|b<c>", u"a!b(c)"},
        NameRow{u"\"quoted\"", u"'quoted'"}, NameRow{u"*.*", u"-.-"}, NameRow{u"name.", u"name"},
        NameRow{u"name..", u"name."}, NameRow{u"dir\\", u"dir"}, NameRow{u"\u00C4rger.txt", u"\u00C4rger.txt"},
        NameRow{u"\u4E2D\u6587\uFF1F.txt", u"\u4E2D\u6587\uFF1F.txt"}, NameRow{u"??", kFallbackFileName}));

TEST(MakeValidFileNameTest, LongNamesKeepTheirExtensionAndWholeCharacters) {
  const struct {
    std::u16string input;
    std::u16string expected;
  } rows[] = {
      {std::u16string(300, u'a') + u".jpg", std::u16string(251, u'a') + u".jpg"},
      {std::u16string(200, u'\u00FC') + u".txt", std::u16string(125, u'\u00FC') + u".txt"},
      {[] {
         std::u16string faces;
         for (int i = 0; i < 100; ++i) faces += u"\U0001F600";
         return faces;
       }(),
       [] {
         std::u16string faces;
         for (int i = 0; i < 63; ++i) faces += u"\U0001F600";
         return faces;
       }()},
      {u"x." + std::u16string(300, u'e'), u"x." + std::u16string(253, u'e')},
      {std::u16string(255, u'a'), std::u16string(255, u'a')},
  };
  for (const auto& row : rows) {
    const std::u16string result = ValidFileName(row.input);
    EXPECT_EQ(result, row.expected) << Utf16ToUtf8(row.input).size();
    EXPECT_LE(Utf16ToUtf8(result).size(), static_cast<size_t>(kMaxFileNameBytes));
  }
}

// Whatever comes in, ntpath sees one plain name: no drive, no root, no folder, not "." or "..".
TEST(MakeValidFileNameTest, NtpathSeesOnePlainName) {
  const std::vector<std::u16string> inputs = {u"..\\..\\x",
                                              u"C:\\x",
                                              u"\\\\server\\x",
                                              u"...",
                                              u"",
                                              u"a/b",
                                              u"c:..\\..",
                                              u"\\\\?\\C:\\x",
                                              u"\\\\.\\pipe\\x",
                                              u"x\\. \\..\\ ",
                                              u"/etc/passwd",
                                              u"C:/x/",
                                              u" ..",
                                              u"\u00A0..",
                                              u"a\\b\\c.d",
                                              u"..\\",
                                              u"D:",
                                              u"\\\\server\\share"};
  std::vector<std::u16string> results;
  for (const std::u16string& input : inputs) results.push_back(ValidFileName(input));
  const auto answers = testpeer::RunPython(
      "import ntpath\n"
      "for i in range(count):\n"
      "    n = arg(i)\n"
      "    ok = ntpath.basename(n) == n and not ntpath.isabs(n) and ntpath.splitdrive(n)[0] == '' \\\n"
      "         and n.strip('. ') != '' and '/' not in n\n"
      "    out('ok' if ok else 'bad')\n",
      results);
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(answers->size(), results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8((*answers)[i]), "ok") << Utf16ToUtf8(inputs[i]) << " -> " << Utf16ToUtf8(results[i]);
  }
}

class LocalPathTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(LocalPathTest, KeepsItsShapeAndNeverClimbs) {
  EXPECT_EQ(Utf16ToUtf8(ValidPath(GetParam().input)), Utf16ToUtf8(GetParam().expected))
      << Utf16ToUtf8(GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LocalPathTest,
    ::testing::Values(NameRow{u"C:\\My: file?.txt ", u"C:\\My; file.txt"}, NameRow{u"a|b<c>", u"a!b(c)"},
                      NameRow{u"x\\y. \\z", u"x\\y.\\z"}, NameRow{u"a\tb", u"ab"}, NameRow{u"\u00C4\\b", u"\u00C4\\b"},
                      NameRow{u"C:\\Downloads\\", u"C:\\Downloads\\"}, NameRow{u"C:\\a\\...\\b", u"C:\\a\\b"},
                      NameRow{u"C:\\a\\..\\b\\", u"C:\\a\\b\\"}, NameRow{u"C:\\...", u"C:\\"}, NameRow{u"..\\x", u"x"},
                      NameRow{u"a\\.", u"a\\"}, NameRow{u"\\\\server\\share\\x", u"\\\\server\\share\\x"},
                      NameRow{u"a/b", u"a-b"}, NameRow{u"?:\\x", u";\\x"}, NameRow{u"", u""}));

}  // namespace
