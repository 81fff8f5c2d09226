#include "qsa/base/CommandLineQuoting.h"

namespace {

// Blanks and tabs end an argument outside quotes; a quote opens or closes them.
constexpr std::u16string_view kNeedsQuotes = u" \t\"";

}  // namespace

std::u16string QuotedArgument(std::u16string_view argument) {
  if (!argument.empty() && argument.find_first_of(kNeedsQuotes) == std::u16string_view::npos) {
    return std::u16string(argument);
  }
  std::u16string quoted(1, u'"');
  size_t pendingBackslashes = 0;
  for (const char16_t ch : argument) {
    if (ch == u'\\') {
      ++pendingBackslashes;
      continue;
    }
    // Before a quote, 2n + 1 backslashes read back as n and a literal quote; before anything else they are literal.
    const size_t written = ch == u'"' ? 2 * pendingBackslashes + 1 : pendingBackslashes;
    quoted.append(written, u'\\');
    quoted.push_back(ch);
    pendingBackslashes = 0;
  }
  // Before the closing quote, 2n backslashes read back as n.
  quoted.append(2 * pendingBackslashes, u'\\');
  quoted.push_back(u'"');
  return quoted;
}
