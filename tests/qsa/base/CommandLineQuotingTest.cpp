// Arguments quoted for a command line: plain ones stay as they are, others are quoted with the backslash rules, and
// every one splits back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/CommandLine.h"
#include "platform/types/WideString.h"
#include "qsa/base/CommandLineQuoting.h"

namespace {

// Quotes are added only for an empty argument, white space or a quote inside. Backslashes are
// doubled only where a quote follows, including the closing one: a\"b has one backslash before its
// quote and gets three, two for the backslash and one for the quote. A trailing backslash in an
// unquoted argument stays single.
const struct {
  const char16_t* argument;
  const char16_t* quoted;
} kRows[] = {
    {u"plain", u"plain"},
    {u"C:\\pages\\start.htm", u"C:\\pages\\start.htm"},
    {u"trailing\\", u"trailing\\"},
    {u"", u"\"\""},
    {u"two words", u"\"two words\""},
    {u"tab\there", u"\"tab\there\""},
    {u"C:\\My Pages\\", u"\"C:\\My Pages\\\\\""},
    {u"C:\\My Pages\\\\", u"\"C:\\My Pages\\\\\\\\\""},
    {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
    {u"a\\\"b", u"\"a\\\\\\\"b\""},
    {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},
    {u"\"", u"\"\\\"\""},
    {u"back\\slash and space", u"\"back\\slash and space\""},
    {u"https://host/page?a=1&b=\"2\"", u"\"https://host/page?a=1&b=\\\"2\\\"\""},
};

TEST(CommandLineQuoting, QuotesOnlyWhatNeedsIt) {
  for (const auto& row : kRows) EXPECT_EQ(QuotedArgument(row.argument), row.quoted) << Utf16ToUtf8(row.argument);
}

TEST(CommandLineQuoting, EveryArgumentSplitsBackUnchanged) {
  for (const auto& row : kRows) {
    // The words on both sides reveal an argument that swallows its neighbour or falls apart. An
    // empty argument must still count as one of the three.
    const std::u16string line = u"program.exe " + QuotedArgument(row.argument) + u" next";
    const std::vector<std::u16string> arguments = platform::SplitCommandLine(line);
    ASSERT_EQ(arguments.size(), 3u) << Utf16ToUtf8(line);
    EXPECT_EQ(arguments[1], row.argument) << Utf16ToUtf8(line);
    EXPECT_EQ(arguments[2], u"next");
  }
}

}  // namespace
