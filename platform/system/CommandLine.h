// Windows command lines and argument vectors, by the rules programs on Windows use to split their command line:
// blanks and tabs separate arguments outside quotes; 2n backslashes before a quote give n backslashes and the quote
// opens or closes a quoted part, 2n + 1 give n backslashes and a literal quote; backslashes before anything else
// stay as they are. The first argument, the program, is read without backslash rules: quotes only group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments of a command line. A line that starts with a blank or tab has an empty program; blanks at the end
// are ignored; an empty line has no arguments.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// The text that SplitCommandLine reads back as exactly this argument (in any place but the first): unchanged when it
// needs no quotes, else quoted with the backslashes before a quote or the closing quote doubled.
std::u16string QuoteCommandLineArgument(std::u16string_view argument);

}  // namespace platform
