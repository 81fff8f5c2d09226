/*
 * Runs the local album service as a child process for as long as the object lives. The constructor
 * makes a fresh data folder, adds a certificate when TLS is wanted, starts the program and waits
 * until it prints its address on a pipe. Stop ends the process and deletes the folder; the
 * destructor calls it, and so do the constructor's catch blocks, because no destructor runs for an
 * object whose constructor throws.
 */
#include "LocalService.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

// POSIX leaves this declaration to the program; passing it on gives the children the host's
// environment.
extern char** environ;

namespace qsahost {

namespace {

// The address line is short; a longer one is not the service's.
constexpr size_t kAddressLineCap = 256;

std::filesystem::path MakeDataFolder(const std::filesystem::path& dataRoot) {
  std::filesystem::create_directories(dataRoot);
  // mkdtemp replaces the six X in place, so it needs a writable string, and the unique name keeps
  // runs at the same time apart.
  std::string pattern = (dataRoot / "localservice-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a data folder below " + dataRoot.string());
  return pattern;
}

std::string ReadAddressLine(int fd) {
  // The stream takes over fd and closes it on every way out; only when fdopen fails must it be
  // closed by hand.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(fdopen(fd, "r"), std::fclose);
  if (!stream) {
    close(fd);
    throw std::runtime_error("cannot read the local service's output");
  }
  std::string line;
  // Blocks until a line or the end of the output arrives. A child that exits without printing
  // gives an empty line, which the prefix test below turns into an error. Exactly 256 characters
  // still pass.
  for (int c = std::fgetc(stream.get()); c != EOF && c != '\n'; c = std::fgetc(stream.get())) {
    if (line.size() == kAddressLineCap) throw std::runtime_error("the local service printed no address");
    line.push_back(static_cast<char>(c));
  }
  if (line.rfind("http://", 0) != 0 && line.rfind("https://", 0) != 0) {
    throw std::runtime_error("the local service did not start");
  }
  return line;
}

// Runs a program found on the PATH with the arguments, its output thrown away; false when it cannot run or fails.
bool RunQuietly(const std::vector<std::string>& arguments) {
  // The pointers borrow the caller's strings, which must stay alive until the spawn; argv[0] needs
  // at least one argument.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order matters: pid is meaningful only after a successful spawn, and status only after
  // waitpid has returned that pid.
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl program; it is its own CA, so a client
// that trusts the file trusts this service and no other.
void MakeCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
  // No shell is involved, so paths with spaces need no quoting. -nodes leaves the key without a
  // passphrase, and the address is also given as subjectAltName because clients match an IP
  // address there.
  if (!RunQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2", "-keyout",
                   key.string(), "-out", certificate.string()})) {
    throw std::runtime_error("cannot make a certificate for the local service with the openssl program");
  }
}

}  // namespace

LocalService::LocalService(const std::filesystem::path& program, const std::filesystem::path& dataRoot,
                           const std::string& login, const std::string& password, bool tls)
    : m_dataFolder(MakeDataFolder(dataRoot)) {
  const std::filesystem::path key = m_dataFolder / "service.key";
  if (tls) {
    m_certificate = m_dataFolder / "service.crt";
    try {
      MakeCertificate(m_certificate, key);
    } catch (...) {
      Stop();
      throw;
    }
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("cannot make a pipe for the local service");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs these in order: the write end must become its standard output before the
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  // Named strings, because argv keeps bare pointers into them until posix_spawn returns.
  const std::string programText = program.string(), data = m_dataFolder.string(), user = login + ":" + password;
  const std::string certificateText = m_certificate.string(), keyText = key.string();
  std::vector<char*> argv = {const_cast<char*>(programText.c_str()), const_cast<char*>("--data"),
                             const_cast<char*>(data.c_str()),        const_cast<char*>("--user"),
                             const_cast<char*>(user.c_str()),        const_cast<char*>("--port"),
                             const_cast<char*>("0")};
  if (tls) {
    argv.insert(argv.end(), {const_cast<char*>("--tls"), const_cast<char*>(certificateText.c_str()),
                             const_cast<char*>(keyText.c_str())});
  }
  argv.push_back(nullptr);
  // A process group of its own: Ctrl-C reaches only the host, which asks the component to abort and then stops the
  // service itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&m_pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child now holds the write end. If the host kept its copy open, a child that died early
  // would never cause an end of file and ReadAddressLine would wait forever.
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
  // The guard matters because kill with 0 or -1 would signal a whole group or every process it may
  // reach. Waiting reaps the child and makes sure it is gone before its files are; resetting m_pid
  // keeps a second call from signalling a reused id.
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  // The error code form does not throw on a failed removal, as this also runs in the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_dataFolder, ignored);
}

}  // namespace qsahost
