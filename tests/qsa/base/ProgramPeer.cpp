#include "ProgramPeer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testpeer {

std::optional<std::string> RunProgram(const std::string& command, const std::string& input) {
  char path[] = "/tmp/program-peer-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  const bool written = input.empty() || write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  std::optional<std::string> answer;
  if (written) {
    const std::string line = command + " < " + path + " 2>/dev/null";
    if (FILE* pipe = popen(line.c_str(), "r")) {
      std::string output;
      char buffer[4096];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
      const int status = pclose(pipe);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) answer = std::move(output);
    }
  }
  unlink(path);
  return answer;
}

}  // namespace testpeer
