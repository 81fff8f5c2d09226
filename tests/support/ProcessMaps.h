// Whether a file whose path contains the given text is mapped into this process, as /proc/self/maps lists it.
#pragma once

#include <fstream>
#include <string>

namespace testsupport {

inline bool IsMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testsupport
