// Runs python3 as a reference implementation: a script gets texts and answers one text per line, both carried as
// hexadecimal UTF-8 so that no shell or line rule can change them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testpeer {

// Runs script with the texts in sys.argv[1:]; the script reads them with arg(i) and answers each with out(text).
// Returns the answers, or nothing when python3 cannot be run.
std::optional<std::vector<std::u16string>> RunPython(const std::string& script,
                                                     const std::vector<std::u16string>& texts);

}  // namespace testpeer
