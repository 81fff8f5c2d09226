// Runs the real qsa-host program with an argument vector and extra environment, and keeps what it printed and how it
// ended, for the tests of the program as a user sees it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hosttest {

struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// folder: where the program's output files are kept while it runs (the test's temporary root).
HostRun RunHost(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                const std::string& folder);
std::string ReadFile(const std::string& path);

}  // namespace hosttest
