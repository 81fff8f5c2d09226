#include "LocalService.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace qsahost {

namespace {

// The address line is short; a longer one is not the service's.
constexpr size_t kAddressLineCap = 256;

std::filesystem::path MakeDataFolder(const std::filesystem::path& dataRoot) {
  std::filesystem::create_directories(dataRoot);
  std::string pattern = (dataRoot / "localservice-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a data folder below " + dataRoot.string());
  return pattern;
}

std::string ReadAddressLine(int fd) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(fdopen(fd, "r"), std::fclose);
  if (!stream) {
    close(fd);
    throw std::runtime_error("cannot read the local service's output");
  }
  std::string line;
  for (int c = std::fgetc(stream.get()); c != EOF && c != '\n'; c = std::fgetc(stream.get())) {
    if (line.size() == kAddressLineCap) throw std::runtime_error("the local service printed no address");
    line.push_back(static_cast<char>(c));
  }
  if (line.rfind("http://", 0) != 0) throw std::runtime_error("the local service did not start");
  return line;
}

}  // namespace

LocalService::LocalService(const std::filesystem::path& program, const std::filesystem::path& dataRoot,
                           const std::string& login, const std::string& password)
    : m_dataFolder(MakeDataFolder(dataRoot)) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("cannot make a pipe for the local service");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  const std::string programText = program.string(), data = m_dataFolder.string(), user = login + ":" + password;
  std::vector<char*> argv = {const_cast<char*>(programText.c_str()), const_cast<char*>("--data"),
                             const_cast<char*>(data.c_str()),        const_cast<char*>("--user"),
                             const_cast<char*>(user.c_str()),        const_cast<char*>("--port"),
                             const_cast<char*>("0"),                 nullptr};
  // A process group of its own: Ctrl-C reaches only the host, which asks the component to abort and then stops the
  // service itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&m_pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    m_pid = -1;
    std::filesystem::remove_all(m_dataFolder);
    throw std::runtime_error("cannot start " + programText);
  }
  try {
    m_url = ReadAddressLine(pipeFds[0]);
  } catch (...) {
    Stop();
    throw;
  }
}

LocalService::~LocalService() { Stop(); }

void LocalService::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_dataFolder, ignored);
}

}  // namespace qsahost
