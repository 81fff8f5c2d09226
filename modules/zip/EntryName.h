// An archive entry's name as a path below the target folder: its components, each one plain name, never empty,
// ".", "..", rooted, absolute or a drive; either separator splits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rkzip {

struct EntryPath {
  std::vector<std::string> components;
  bool isFolder = false;  // the name ended in a separator
};

// Nothing for a name that would leave the folder or cannot be a file name.
std::optional<EntryPath> ParseEntryName(const std::string& name);

}  // namespace rkzip
