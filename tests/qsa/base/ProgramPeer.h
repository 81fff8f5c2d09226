// Runs a real program as the reference for a byte format: the input goes through a temporary file, the program's
// standard output comes back as bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testpeer {

// Runs "command < input-file" and returns what it printed; nothing when the program could not run or failed.
std::optional<std::string> RunProgram(const std::string& command, const std::string& input);

}  // namespace testpeer
