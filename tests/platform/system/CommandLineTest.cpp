#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/CommandLine.h"
#include "platform/types/WideString.h"

namespace {

using Arguments = std::vector<std::u16string>;

struct SplitCase {
  const char16_t* line;
  Arguments expected;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheArgumentsByTheWindowsRules) {
  EXPECT_EQ(platform::SplitCommandLine(GetParam().line), GetParam().expected);
}

// The argument rows are the examples Windows documents for its command-line parsing.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitCommandLineTest,
    ::testing::Values(SplitCase{u"prog a b", {u"prog", u"a", u"b"}},
                      SplitCase{u"prog \"a b c\" d e", {u"prog", u"a b c", u"d", u"e"}},
                      SplitCase{u"prog \"ab\\\"c\" \"\\\\\" d", {u"prog", u"ab\"c", u"\\", u"d"}},
                      SplitCase{u"prog a\\\\\\b d\"e f\"g h", {u"prog", u"a\\\\\\b", u"de fg", u"h"}},
                      SplitCase{u"prog a\\\\\\\"b c d", {u"prog", u"a\\\"b", u"c", u"d"}},
                      SplitCase{u"prog a\\\\\\\\\"b c\" d e", {u"prog", u"a\\\\b c", u"d", u"e"}},
                      SplitCase{u"prog \"\" x", {u"prog", u"", u"x"}},
                      SplitCase{u"prog\ta\t\tb  ", {u"prog", u"a", u"b"}}, SplitCase{u" a b", {u"", u"a", u"b"}},
                      SplitCase{u"\"C:\\Program Files\\x.exe\" -y", {u"C:\\Program Files\\x.exe", u"-y"}},
                      // The program is read without backslash rules: a quote after a backslash closes it.
                      SplitCase{u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},
                      SplitCase{u"C:\\a\\b.exe \"\\\\srv\\share\\\\\"", {u"C:\\a\\b.exe", u"\\\\srv\\share\\"}},
                      SplitCase{u"", {}}));

TEST(QuoteCommandLineArgument, LeavesPlainArgumentsAlone) {
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"plain"), u"plain");
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"C:\\dir\\"), u"C:\\dir\\");
  EXPECT_EQ(platform::QuoteCommandLineArgument(u""), u"\"\"");
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"a b\\"), u"\"a b\\\\\"");
  EXPECT_EQ(platform::QuoteCommandLineArgument(u"say \"hi\""), u"\"say \\\"hi\\\"\"");
}

const Arguments kHardArguments = {u"",
                                  u" ",
                                  u"a b",
                                  u"\"",
                                  u"\\\"",
                                  u"a\\\\\"b",
                                  u"trail\\",
                                  u"trail\\\\ x\\",
                                  u"\t",
                                  u"\\\\srv\\",
                                  u"q\"\"q",
                                  u"ü € 𝄞",
                                  u"https://h/?a=1&b=\"2\"",
                                  u"%1",
                                  u"\\"};

TEST(QuoteCommandLineArgument, EveryArgumentReadsBackAsItself) {
  for (const std::u16string& argument : kHardArguments) {
    const Arguments read = platform::SplitCommandLine(u"prog " + platform::QuoteCommandLineArgument(argument));
    EXPECT_EQ(read, (Arguments{u"prog", argument})) << Utf16ToUtf8(argument);
  }
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// python3's subprocess.list2cmdline, which writes command lines by the same Windows rules; nothing without python3.
std::optional<std::u16string> PythonCommandLine(const Arguments& arguments) {
  std::string command =
      "python3 -c 'import sys, subprocess; "
      "print(subprocess.list2cmdline([bytes.fromhex(a).decode() for a in sys.argv[1:]]).encode().hex())'";
  for (const std::u16string& argument : arguments) command += " '" + Hex(Utf16ToUtf8(argument)) + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  if (pclose(pipe) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return Utf8ToUtf16(Unhex(output));
}

TEST(SplitCommandLine, ReadsWhatPythonWritesForWindows) {
  Arguments arguments{u"prog"};
  arguments.insert(arguments.end(), kHardArguments.begin(), kHardArguments.end());
  const std::optional<std::u16string> line = PythonCommandLine(arguments);
  if (!line) GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(platform::SplitCommandLine(*line), arguments) << Utf16ToUtf8(*line);
}

}  // namespace
