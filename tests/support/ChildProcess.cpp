/*
 * Starts a program with posix_spawnp and waits for it; the shell and the rerun of this test binary
 * both go through RunChild, so its -1 reaches their callers unchanged.
 */
#include "support/ChildProcess.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

int RunChild(const std::vector<std::string>& argv) {
  std::vector<std::string> copies(argv);
  std::vector<char*> pointers;
  // The pointers refer into copies, which must keep its size until the spawn.
  for (std::string& arg : copies) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t child = 0;
  if (pointers.size() < 2 || posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunShell(const std::string& command) { return RunChild({"/bin/sh", "-c", command}); }

int RunThisTest(const std::string& testName, const std::string& variable, const std::string& value) {
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return -1;
  // readlink adds no terminating zero, so its count sets the length.
  self.resize(static_cast<size_t>(length));
  // Set in this process because RunChild passes on environ.
  setenv(variable.c_str(), value.c_str(), 1);
  const int status = RunChild({self, "--gtest_filter=" + testName});
  unsetenv(variable.c_str());
  return status;
}

}  // namespace testsupport
