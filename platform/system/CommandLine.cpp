#include "platform/system/CommandLine.h"

namespace {

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// The program: up to the first blank outside quotes; quotes group and are dropped, backslashes are plain.
std::u16string ReadProgram(std::u16string_view line, size_t* pos) {
  std::u16string program;
  bool quoted = false;
  for (; *pos < line.size() && (quoted || !IsBlank(line[*pos])); ++*pos) {
    if (line[*pos] == u'"') {
      quoted = !quoted;
    } else {
      program.push_back(line[*pos]);
    }
  }
  return program;
}

// One argument after the program, starting at a character that is not a blank.
std::u16string ReadArgument(std::u16string_view line, size_t* pos) {
  std::u16string argument;
  bool quoted = false;
  while (*pos < line.size() && (quoted || !IsBlank(line[*pos]))) {
    size_t backslashes = 0;
    while (*pos < line.size() && line[*pos] == u'\\') {
      ++backslashes;
      ++*pos;
    }
    if (*pos < line.size() && line[*pos] == u'"') {
      argument.append(backslashes / 2, u'\\');
      if (backslashes % 2 == 1) {
        argument.push_back(u'"');
      } else {
        quoted = !quoted;
      }
      ++*pos;
    } else {
      argument.append(backslashes, u'\\');
      if (*pos < line.size() && (quoted || !IsBlank(line[*pos]))) argument.push_back(line[(*pos)++]);
    }
  }
  return argument;
}

}  // namespace

namespace platform {

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> arguments;
  if (commandLine.empty()) return arguments;
  size_t pos = 0;
  arguments.push_back(ReadProgram(commandLine, &pos));
  for (;;) {
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    if (pos == commandLine.size()) break;
    arguments.push_back(ReadArgument(commandLine, &pos));
  }
  return arguments;
}

std::u16string QuoteCommandLineArgument(std::u16string_view argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos) {
    return std::u16string(argument);
  }
  std::u16string quoted = u"\"";
  size_t backslashes = 0;
  for (const char16_t ch : argument) {
    if (ch == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; before anything else they stay as they are.
    quoted.append(ch == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    quoted.push_back(ch);
    backslashes = 0;
  }
  quoted.append(backslashes * 2, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

}  // namespace platform
