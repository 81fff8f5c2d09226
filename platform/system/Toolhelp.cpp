#include "platform/system/Toolhelp.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/Handle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Caps on what is read of one process's /proc files.
constexpr std::streamsize kMaxStatBytes = 4096;
constexpr std::streamsize kMaxCommandLineBytes = 65536;
// The kernel keeps this many bytes of a command name (without its terminator).
constexpr size_t kCommandNameBytes = 15;
// Windows base priorities of the normal, lowered and raised classes.
constexpr LONG kNormalPriority = 8;
constexpr LONG kIdlePriority = 4;
constexpr LONG kHighPriority = 13;

std::string ReadProcFile(const std::string& path, std::streamsize cap) {
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<size_t>(cap), '\0');
  file.read(text.data(), cap);
  text.resize(static_cast<size_t>(file.gcount()));
  return text;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The program's file name: the executable's, unless the command name tells that a script was started through its
// interpreter; then the script's, the first argument whose base name the command name begins.
std::string ProgramName(const std::string& folder, const std::string& commandName) {
  std::error_code error;
  std::string executable = std::filesystem::read_symlink(folder + "/exe", error).string();
  if (error) return commandName;
  constexpr std::string_view kDeleted = " (deleted)";
  if (executable.ends_with(kDeleted)) executable.resize(executable.size() - kDeleted.size());
  std::string name = BaseName(executable);
  if (name.compare(0, kCommandNameBytes, commandName) == 0) return name;
  std::istringstream arguments(ReadProcFile(folder + "/cmdline", kMaxCommandLineBytes));
  for (std::string argument; std::getline(arguments, argument, '\0');) {
    const std::string base = BaseName(argument);
    if (!commandName.empty() && base.compare(0, commandName.size(), commandName) == 0) return base;
  }
  return name;
}

LONG BasePriority(long nice) {
  if (nice > 0) return kIdlePriority;
  return nice < 0 ? kHighPriority : kNormalPriority;
}

// One process's entry from its /proc folder; false when the process is gone or its status cannot be read.
bool ReadEntry(DWORD pid, PROCESSENTRY32W* entry) {
  const std::string folder = "/proc/" + std::to_string(pid);
  const std::string stat = ReadProcFile(folder + "/stat", kMaxStatBytes);
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  // After the command name: state, ppid, then 15 more fields up to nice (index 16) and the thread count (17).
  std::istringstream fields(stat.substr(close + 1));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  if (values.size() < 18) return false;
  *entry = PROCESSENTRY32W{};
  entry->dwSize = sizeof(PROCESSENTRY32W);
  entry->th32ProcessID = pid;
  entry->th32ParentProcessID = static_cast<DWORD>(std::strtoul(values[1].c_str(), nullptr, 10));
  entry->cntThreads = static_cast<DWORD>(std::strtoul(values[17].c_str(), nullptr, 10));
  entry->pcPriClassBase = BasePriority(std::strtol(values[16].c_str(), nullptr, 10));
  const std::u16string name = Utf8ToUtf16(ProgramName(folder, stat.substr(open + 1, close - open - 1)));
  name.copy(entry->szExeFile, std::min<size_t>(name.size(), MAX_PATH - 1));
  return true;
}

std::vector<PROCESSENTRY32W> ReadProcesses() {
  std::vector<PROCESSENTRY32W> entries;
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (proc == nullptr) return entries;
  while (const dirent* item = readdir(proc.get())) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(item->d_name, &end, 10);
    PROCESSENTRY32W entry;
    if (*end == '\0' && pid != 0 && ReadEntry(static_cast<DWORD>(pid), &entry)) entries.push_back(entry);
  }
  return entries;
}

class ProcessSnapshot : public platform::KernelObject {
 public:
  explicit ProcessSnapshot(std::vector<PROCESSENTRY32W> entries) : m_entries(std::move(entries)) {}

  // Copies the entry at the position (0 for the first, else the next) and moves past it.
  BOOL Copy(bool first, LPPROCESSENTRY32W entry) {
    std::lock_guard<std::mutex> lock(m_positionLock);
    if (first) m_next = 0;
    if (m_next >= m_entries.size()) {
      SetLastError(ERROR_NO_MORE_FILES);
      return FALSE;
    }
    const DWORD size = entry->dwSize;
    *entry = m_entries[m_next++];
    entry->dwSize = size;
    return TRUE;
  }

 private:
  const std::vector<PROCESSENTRY32W> m_entries;
  std::mutex m_positionLock;  // guards m_next, the walk's position
  size_t m_next = 0;
};

BOOL CopyEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
  const std::shared_ptr<ProcessSnapshot> object = platform::ObjectFromHandle<ProcessSnapshot>(snapshot);
  if (object == nullptr) return FALSE;
  if (entry == nullptr || entry->dwSize < sizeof(PROCESSENTRY32W)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  return object->Copy(first, entry);
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  std::vector<PROCESSENTRY32W> entries;
  if ((flags & TH32CS_SNAPPROCESS) != 0) entries = ReadProcesses();
  return platform::InsertHandle(std::make_shared<ProcessSnapshot>(std::move(entries)));
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return CopyEntry(snapshot, entry, true); }

BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return CopyEntry(snapshot, entry, false); }
