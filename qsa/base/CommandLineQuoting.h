// One argument written into a command line so that a program splitting its line by the usual Windows rules
// (CommandLineToArgvW) reads it back unchanged.
#pragma once

#include <string>
#include <string_view>

// The argument itself when it needs no quotes; else in quotes, with each run of backslashes that comes before a
// quote (its own or the closing one) doubled and its own quotes escaped. Not for the program name, the first argument.
std::u16string QuotedArgument(std::u16string_view argument);
