/*
 * Implements the Win32 process calls on top of posix_spawn, pidfds and waitpid. CreateProcessW
 * resolves program and folder, then StartChild spawns the child and wraps its pid and pidfd in a
 * ProcessState that the process and thread handles share. OpenProcess joins that state through
 * g_children, or makes a new one when the pid has no live entry there. Waits, exit codes and
 * termination go through ProcessState, where m_stateLock lets one call reap the child and keep its
 * status. The ProcessState destructor takes g_childrenLock, so the last reference to a state must
 * not be dropped while that lock is held.
 */
#include "platform/system/ProcessApi.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FullPath.h"
#include "platform/system/CommandLine.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// The longest command line Windows accepts, in characters.
constexpr size_t kMaxCommandLineChars = 32767;
// A process ended by a signal reports this plus the signal number, as shells do.
constexpr DWORD kSignalExitCodeBase = 128;
// Rights that any user has on any process: waiting for it and asking whether it still runs.
constexpr DWORD kRightsWithoutPermission = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
// Either right is enough to read an exit code, because ProcessObject::Allows accepts a match on
// one bit.
constexpr DWORD kQueryRights = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

// The pidfd calls go straight to the kernel: glibc 2.36 declares its wrappers without C linkage, so C++ cannot
// link against them there.
int OpenProcessFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }

// A pidfd stays bound to one process, so the signal cannot reach a stranger that was given the
// same pid later. Returns -1 with errno set on failure, as the libc calls do.
int SignalProcessFd(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// What one process is, shared by every handle that names it. A child is reaped by whichever call first sees it end.
class ProcessState {
 public:
  ProcessState(pid_t pid, int pidfd, bool child) : m_pid(pid), m_pidfd(pidfd), m_child(child) {}
  ~ProcessState();
  ProcessState(const ProcessState&) = delete;
  ProcessState& operator=(const ProcessState&) = delete;

  pid_t Pid() const { return m_pid; }
  DWORD Wait(DWORD milliseconds);
  BOOL ExitCode(LPDWORD exitCode);
  BOOL Terminate(UINT exitCode);

 private:
  // Whether the process has ended, waiting up to timeoutMs (-1: without end) on its pidfd.
  bool PollEnded(int timeoutMs) const;
  // Needs m_stateLock held and a process already seen to have ended; otherwise its waitpid would
  // block every other caller of this state.
  void NoteEndLocked();

  const pid_t m_pid;
  // Owned by this object and closed in the destructor. It turns readable when the process ends,
  // for children and strangers alike, whereas waitpid works for children only.
  const int m_pidfd;
  // Decides whether waitpid may be used and whether the destructor touches the registry.
  const bool m_child;
  std::mutex m_stateLock;  // guards the end state below, which one reaping call fills in
  bool m_ended = false;
  std::optional<DWORD> m_exitCode;       // known only for children
  std::optional<DWORD> m_terminateCode;  // the code TerminateProcess asked for
};

std::mutex g_childrenLock;  // guards g_children and g_unreaped, the children this process started
// Weak entries let OpenProcess share a child's state without keeping it alive; the destructor
// removes its own entry.
std::map<pid_t, std::weak_ptr<ProcessState>> g_children;
// Children whose last handle closed while they ran: reaped when they have ended, so no zombie stays for long.
std::vector<pid_t> g_unreaped;

void ReapUnreapedLocked() {
  // Zero means the child still runs, so its pid stays listed. A pid leaves the list when it was
  // just reaped, and also on an error, since there is then nothing left to wait for.
  std::erase_if(g_unreaped, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

ProcessState::~ProcessState() {
  // No lock is needed to read m_ended, because the last reference is gone. If the child has
  // already ended, this waitpid reaps it on the spot and it never enters g_unreaped.
  const bool running = m_child && !m_ended && waitpid(m_pid, nullptr, WNOHANG) == 0;
  close(m_pidfd);
  // Processes opened by pid were never registered and are not ours to reap.
  if (!m_child) return;
  std::lock_guard<std::mutex> lock(g_childrenLock);
  const auto it = g_children.find(m_pid);
  // Once a child is reaped the kernel may hand its pid to a new child, whose entry then replaces
  // this one. That entry is not expired, so the check keeps it from being erased here.
  if (it != g_children.end() && it->second.expired()) g_children.erase(it);
  if (running) g_unreaped.push_back(m_pid);
  ReapUnreapedLocked();
}

bool ProcessState::PollEnded(int timeoutMs) const {
  pollfd entry{m_pidfd, POLLIN, 0};
  // A poll error counts as still running. Callers pass 0 to ask without blocking while they hold
  // m_stateLock.
  return poll(&entry, 1, timeoutMs) > 0;
}

void ProcessState::NoteEndLocked() {
  // Set before the reaping, so that even a failed waitpid is not tried again; the exit code then
  // stays unknown.
  m_ended = true;
  // Only a parent can collect an exit status, so for other processes m_exitCode stays empty and
  // ExitCode fails with ERROR_NOT_SUPPORTED.
  if (!m_child) return;
  int status = 0;
  if (waitpid(m_pid, &status, 0) != m_pid) return;
  if (WIFEXITED(status)) {
    // Linux keeps only the low 8 bits of an exit status: a child that calls exit(256) reports 0
    // here.
    m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
  } else if (m_terminateCode && WTERMSIG(status) == SIGKILL) {
    // After TerminateProcess with code 7, a child killed by SIGKILL reports 7. If it managed to
    // exit by itself first, the branch above reports its real status instead.
    m_exitCode = *m_terminateCode;
  } else {
    // A child that dies of SIGSEGV, signal 11, reports 128 + 11 = 139.
    m_exitCode = kSignalExitCodeBase + static_cast<DWORD>(WTERMSIG(status));
  }
}

DWORD ProcessState::Wait(DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so a poll cut short by a signal resumes with the time that is left
  // instead of starting over. It is not used for INFINITE.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      // The lock covers only the check, not the poll below, so that ExitCode and Terminate can
      // work on the same process while a thread waits here.
      std::lock_guard<std::mutex> lock(m_stateLock);
      if (m_ended) return WAIT_OBJECT_0;
    }
    int timeoutMs = -1;
    if (milliseconds != INFINITE) {
      // Rounding up keeps the wait from ending early: 0.4 ms left becomes 1 ms, not 0. Past the
      // deadline the value is negative and is raised to 0, which makes the next poll a plain
      // check.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::max<long long>(left, 0));
    }
    pollfd entry{m_pidfd, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      SetLastError(Win32ErrorFromErrno(errno));
      return WAIT_FAILED;
    }
    if (ready > 0) {
      std::lock_guard<std::mutex> lock(m_stateLock);
      // Several waiters may wake together; the first to get the lock reaps the child and the
      // others find m_ended set.
      if (!m_ended) NoteEndLocked();
      return WAIT_OBJECT_0;
    }
    // A timeout is reported only after a poll of length 0. Wait(50) polls for 50 ms, goes round
    // again with 0 left, looks one last time and then returns WAIT_TIMEOUT. An interrupted poll
    // also just goes round again.
    if (ready == 0 && timeoutMs == 0) return WAIT_TIMEOUT;
  }
}

BOOL ProcessState::ExitCode(LPDWORD exitCode) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  // Looks for the end itself, so a caller that polls for the exit code without ever waiting still
  // sees the process finish and reaps it.
  if (!m_ended && PollEnded(0)) NoteEndLocked();
  if (!m_ended) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  if (!m_exitCode) return Fail(ERROR_NOT_SUPPORTED);
  *exitCode = *m_exitCode;
  return TRUE;
}

BOOL ProcessState::Terminate(UINT exitCode) {
  std::lock_guard<std::mutex> lock(m_stateLock);
  // A process that has already ended cannot be terminated, and its real exit code must not be
  // replaced. ESRCH below is the same case, met when the end comes between this check and the
  // signal.
  if (m_ended || PollEnded(0)) return Fail(ERROR_ACCESS_DENIED);
  if (SignalProcessFd(m_pidfd, SIGKILL) != 0) {
    return Fail(errno == ESRCH ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
  }
  // Recorded only once the signal was sent. m_stateLock is still held, so no other call can reap
  // the child and work out its exit code before this value is in place.
  m_terminateCode = exitCode;
  return TRUE;
}

// A process handle: the process and the rights this handle was opened with.
class ProcessObject : public platform::WaitableObject {
 public:
  ProcessObject(std::shared_ptr<ProcessState> state, DWORD access) : m_state(std::move(state)), m_access(access) {}

  DWORD Wait(DWORD milliseconds) override {
    if ((m_access & SYNCHRONIZE) == 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return WAIT_FAILED;
    }
    return m_state->Wait(milliseconds);
  }
  // True when the handle has at least one of the given rights, not necessarily all of them.
  bool Allows(DWORD rights) const { return (m_access & rights) != 0; }
  ProcessState& State() const { return *m_state; }

 private:
  std::shared_ptr<ProcessState> m_state;
  DWORD m_access;
};

// The handle of a started child's main thread, which on Linux lives exactly as long as the process.
class ThreadObject : public platform::WaitableObject {
 public:
  explicit ThreadObject(std::shared_ptr<ProcessState> state) : m_state(std::move(state)) {}
  DWORD Wait(DWORD milliseconds) override { return m_state->Wait(milliseconds); }

 private:
  std::shared_ptr<ProcessState> m_state;
};

bool IsRegularFile(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

// A colon counts too, so "C:tool" is taken as a path and is not searched for.
bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The names a program may have on disk: as given, and with ".exe" when it has no extension.
std::vector<std::u16string> CandidateNames(std::u16string_view program) {
  std::vector<std::u16string> names{std::u16string(program)};
  const size_t base = program.find_last_of(u"\\/:");
  const size_t dot = program.rfind(u'.');
  // A dot before the last separator belongs to a folder name. "tool" gives "tool" and "tool.exe",
  // "a.b\tool" also gains "a.b\tool.exe", and "tool.txt" stays alone.
  if (dot == std::u16string_view::npos || (base != std::u16string_view::npos && dot < base)) {
    names.push_back(std::u16string(program) + u".exe");
  }
  return names;
}

// The folders a program named without a folder is looked for in, as Windows paths.
std::vector<std::u16string> SearchFolders() {
  std::vector<std::u16string> folders;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // The order of this list is the search order: the folder of the running program, the current
  // directory, then PATH. If the link cannot be read, the first is left out.
  if (!error) folders.push_back(platform::MapToWindows(self.parent_path().string()));
  folders.push_back(platform::CurrentDirectoryPath());
  const char* searchPath = std::getenv("PATH");
  std::string_view rest = searchPath != nullptr ? searchPath : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Empty and relative PATH entries are skipped: "/usr/bin::bin:/opt" adds only /usr/bin and
    // /opt.
    if (!folder.empty() && folder[0] == '/') folders.push_back(platform::MapToWindows(folder));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

DWORD SpawnError(int err) {
  switch (err) {
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
      // The same error CreateProcessW gives for an overlong command line; here the kernel found
      // the arguments and environment too large.
      return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    default:
      return Win32ErrorFromErrno(err);
  }
}

// Owns the posix_spawn attribute and file-action objects for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&m_attributes);
    posix_spawn_file_actions_init(&m_actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child starts with no blocked signals and default handlers, whatever the host set up for itself.
  void CleanSignals(bool newProcessGroup) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The standard signals are 1 to 31. SIGKILL and SIGSTOP are left out because their action
    // cannot be changed. Exec resets handlers by itself, but ignored signals and the blocked mask
    // would pass to the child without these settings.
    for (int signal = 1; signal < 32; ++signal) {
      if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    // posix_spawn applies the mask, defaults and group only when their flags are set here.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newProcessGroup) {
      flags |= POSIX_SPAWN_SETPGROUP;
      // Group 0 makes the child the leader of a new group whose id is its own pid.
      posix_spawnattr_setpgroup(&m_attributes, 0);
    }
    posix_spawnattr_setflags(&m_attributes, flags);
  }
  void ChangeFolder(const std::string& folder) { posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()); }
  // Gives the child the file of a handle as standard descriptor target; null means /dev/null.
  DWORD SetStandardHandle(int target, HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      posix_spawn_file_actions_addopen(&m_actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
      return ERROR_SUCCESS;
    }
    const std::shared_ptr<platform::OpenFile> file = platform::ObjectFromHandle<platform::OpenFile>(handle);
    if (file == nullptr) return ERROR_INVALID_HANDLE;
    m_files.push_back(file);
    posix_spawn_file_actions_adddup2(&m_actions, file->Fd(), target);
    return ERROR_SUCCESS;
  }
  int Spawn(pid_t* pid, const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // posix_spawn takes non-const pointers for historical reasons of its C signature and does not
    // write to the strings. The pointers borrow from arguments, which outlives the call.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return posix_spawn(pid, program.c_str(), &m_actions, &m_attributes, argv.data(), environ);
  }

 private:
  posix_spawnattr_t m_attributes;
  posix_spawn_file_actions_t m_actions;
  std::vector<std::shared_ptr<platform::OpenFile>> m_files;  // kept open until the child has its copies
};

// The working folder of a child: the given one, else the process's current directory.
platform::LinuxPath WorkingFolder(LPCWSTR currentDirectory) {
  const std::u16string folder = currentDirectory != nullptr && *currentDirectory != u'\0'
                                    ? platform::FullWindowsPath(currentDirectory)
                                    : platform::CurrentDirectoryPath();
  platform::LinuxPath mapped = platform::MapToLinux(folder);
  // Only a path that mapped well gets this error, so a mapping failure keeps its own code.
  if (mapped && !IsFolder(mapped.path)) mapped.error = ERROR_DIRECTORY;
  return mapped;
}

DWORD PrepareStandardHandles(SpawnSetup* setup, const STARTUPINFOW& startupInfo) {
  // Without the flag no descriptor actions are added, and the child inherits descriptors 0 to 2
  // from this process.
  if ((startupInfo.dwFlags & STARTF_USESTDHANDLES) == 0) return ERROR_SUCCESS;
  // The position in this array is the descriptor number the child gets: 0 input, 1 output, 2
  // error.
  const HANDLE handles[] = {startupInfo.hStdInput, startupInfo.hStdOutput, startupInfo.hStdError};
  for (int target = 0; target < 3; ++target) {
    const DWORD error = setup->SetStandardHandle(target, handles[target]);
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

std::shared_ptr<ProcessState> StartChild(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& folder, const STARTUPINFOW& startupInfo,
                                         DWORD creationFlags, DWORD* error) {
  SpawnSetup setup;
  setup.CleanSignals((creationFlags & CREATE_NEW_PROCESS_GROUP) != 0);
  setup.ChangeFolder(folder);
  *error = PrepareStandardHandles(&setup, startupInfo);
  if (*error != ERROR_SUCCESS) return nullptr;
  // Held from the spawn until the child is registered. Otherwise OpenProcess could find the new
  // pid without an entry and build a second, non-child state that cannot give an exit code.
  std::lock_guard<std::mutex> lock(g_childrenLock);
  ReapUnreapedLocked();
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno.
  const int spawnError = setup.Spawn(&pid, program, arguments);
  if (spawnError != 0) {
    *error = SpawnError(spawnError);
    return nullptr;
  }
  // The pid cannot be reused in between, because an ended child keeps it until it is reaped.
  const int pidfd = OpenProcessFd(pid);
  if (pidfd < 0) {
    *error = Win32ErrorFromErrno(errno);
    // Without a pidfd no handle could follow the child, so it is killed and reaped rather than
    // left running unknown to the caller. The error is taken from errno first, as these calls may
    // change it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  auto state = std::make_shared<ProcessState>(pid, pidfd, true);
  g_children[pid] = state;
  return state;
}

// The argument vector of a child: its program's Linux path, then the command line's arguments after the program.
std::vector<std::string> ChildArguments(const std::string& program, const std::vector<std::u16string>& commandLine) {
  std::vector<std::string> arguments{program};
  // Starts at 1 because the program's Linux path takes the place of the first word. The line
  // tool.exe -v "a b" gives the path, then -v, then a b. An empty command line gives the path
  // alone.
  for (size_t i = 1; i < commandLine.size(); ++i) arguments.push_back(Utf16ToUtf8(commandLine[i]));
  return arguments;
}

std::shared_ptr<ProcessObject> ProcessFromHandle(HANDLE process, DWORD rights) {
  std::shared_ptr<ProcessObject> object = platform::ObjectFromHandle<ProcessObject>(process);
  if (object != nullptr && !object->Allows(rights)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

std::shared_ptr<ProcessState> OpenState(pid_t pid, DWORD* error) {
  // Declared outside the locked block, so that if this becomes the last reference it is released
  // after g_childrenLock, which the destructor takes.
  std::shared_ptr<ProcessState> state;
  {
    std::lock_guard<std::mutex> lock(g_childrenLock);
    const auto it = g_children.find(pid);
    // lock() gives null when the last handle has just closed. The process is then opened below
    // like a stranger's, and its exit code can no longer be read through the new handle.
    if (it != g_children.end()) state = it->second.lock();
  }
  if (state != nullptr) return state;
  const int pidfd = OpenProcessFd(pid);
  if (pidfd < 0) {
    *error = errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : Win32ErrorFromErrno(errno);
    return nullptr;
  }
  return std::make_shared<ProcessState>(pid, pidfd, false);
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (startupInfo == nullptr || processInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // These requests are refused instead of ignored, so a caller never gets a child that runs with
  // the wrong environment or unsuspended.
  if (environment != nullptr || (creationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS)) != 0) {
    return Fail(ERROR_NOT_SUPPORTED);
  }
  const std::u16string_view line = commandLine != nullptr ? std::u16string_view(commandLine) : std::u16string_view();
  if (line.size() > kMaxCommandLineChars) return Fail(ERROR_FILENAME_EXCED_RANGE);
  const std::vector<std::u16string> arguments = platform::SplitCommandLine(line);
  const bool named = applicationName != nullptr && *applicationName != u'\0';
  // Without an application name the first word of the command line has to name the program.
  if (!named && (arguments.empty() || arguments[0].empty())) return Fail(ERROR_INVALID_PARAMETER);
  // A named program is taken from the current directory when it has no folder; only the command line searches.
  const platform::LinuxPath program =
      platform::FindProgramFile(named ? platform::FullWindowsPath(applicationName) : arguments[0]);
  if (!program) return Fail(program.error);
  const platform::LinuxPath folder = WorkingFolder(currentDirectory);
  if (!folder) return Fail(folder.error);
  DWORD error = ERROR_SUCCESS;
  const std::shared_ptr<ProcessState> state = StartChild(program.path, ChildArguments(program.path, arguments),
                                                         folder.path, *startupInfo, creationFlags, &error);
  if (state == nullptr) return Fail(error);
  // Both handles share one state, so the child's record lives until the process handle and the
  // thread handle are both closed.
  processInformation->hProcess = platform::InsertHandle(std::make_shared<ProcessObject>(state, PROCESS_ALL_ACCESS));
  processInformation->hThread = platform::InsertHandle(std::make_shared<ThreadObject>(state));
  processInformation->dwProcessId = static_cast<DWORD>(state->Pid());
  // On Linux the main thread's id equals the process id.
  processInformation->dwThreadId = static_cast<DWORD>(state->Pid());
  return TRUE;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
  // Zero must be caught here, since kill with pid 0 addresses the caller's own process group.
  if (processId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto pid = static_cast<pid_t>(processId);
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<ProcessState> state = OpenState(pid, &error);
  if (state == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  // Signal 0 sends nothing and only tests permission. The test is skipped when just waiting or
  // limited querying is asked for. Only EPERM refuses; a process that ended in the meantime still
  // gets its handle.
  if ((desiredAccess & ~kRightsWithoutPermission) != 0 && kill(pid, 0) != 0 && errno == EPERM) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return platform::InsertHandle(std::make_shared<ProcessObject>(std::move(state), desiredAccess));
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (exitCode == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::shared_ptr<ProcessObject> object = ProcessFromHandle(process, kQueryRights);
  return object != nullptr ? object->State().ExitCode(exitCode) : FALSE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  const std::shared_ptr<ProcessObject> object = ProcessFromHandle(process, PROCESS_TERMINATE);
  return object != nullptr ? object->State().Terminate(exitCode) : FALSE;
}

// Needs no particular right on the handle. Returns 0 when the handle gives no process object.
DWORD GetProcessId(HANDLE process) {
  const std::shared_ptr<ProcessObject> object = platform::ObjectFromHandle<ProcessObject>(process);
  return object != nullptr ? static_cast<DWORD>(object->State().Pid()) : 0;
}

namespace platform {

LinuxPath FindProgramFile(std::u16string_view program) {
  if (program.empty()) return LinuxPath{{}, ERROR_FILE_NOT_FOUND};
  std::vector<std::u16string> paths;
  if (HasFolder(program)) {
    // The path is made absolute before ".exe" is tried, so both candidates lie in the same folder.
    paths = CandidateNames(FullWindowsPath(program));
  } else {
    for (const std::u16string& folder : SearchFolders()) {
      // A drive root such as "C:\" already ends in a backslash and gets no second one.
      const std::u16string prefix = folder.ends_with(u'\\') ? folder : folder + u"\\";
      // Both names are tried in one folder before the next, so "tool.exe" in an earlier folder
      // wins over "tool" in a later one.
      for (const std::u16string& name : CandidateNames(program)) paths.push_back(prefix + name);
    }
  }
  DWORD error = ERROR_FILE_NOT_FOUND;
  for (const std::u16string& path : paths) {
    LinuxPath mapped = MapToLinux(path);
    if (mapped && IsRegularFile(mapped.path)) return mapped;
    // A mapping error is worth reporting only for a path the caller gave. In a search it would
    // concern just one of the folders, so the result stays ERROR_FILE_NOT_FOUND.
    if (!mapped && HasFolder(program)) error = mapped.error;
  }
  return LinuxPath{{}, error};
}

}  // namespace platform
