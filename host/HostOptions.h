// The command line of qsa-host: one command, its operands, and named options, checked against what each command
// takes; the help text documents them all.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvekqsa/BaseTypes.h"

namespace qsahost {

struct HostOptions {
  std::string command;
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  // The buttons of --answer, in order, for successive message boxes.
  std::vector<std::string> answers;
  bool withContents = false;
  bool tls = false;
  bool help = false;

  std::optional<std::string> Value(const std::string& name) const;
  // The operand at index; throws std::invalid_argument saying the command needs what.
  const std::string& Operand(size_t index, const char* what) const;
  // Throws std::invalid_argument when more than count operands were given.
  void NoMoreOperands(size_t count) const;
  // The option as a 32-bit number; throws std::invalid_argument naming the option when it is missing or no number.
  DWORD Number(const std::string& name) const;
  DWORD NumberOr(const std::string& name, DWORD fallback) const;
};

// Throws std::invalid_argument with a readable reason on an unknown option or a missing value.
HostOptions ParseOptions(int argc, char** argv);
// Parses text as a 32-bit number (decimal or 0x hexadecimal); what names it in the error.
DWORD ParseNumber(const std::string& text, const std::string& what);
const char* HelpText();

}  // namespace qsahost
