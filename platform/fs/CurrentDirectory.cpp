#include "platform/fs/CurrentDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FsError.h"
#include "platform/fs/FullPath.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

std::mutex g_currentLock;  // guards g_current, the process's current directory
std::optional<std::u16string> g_current;

std::u16string InitialDirectory() {
  char* working = getcwd(nullptr, 0);
  const std::u16string path = platform::MapToWindows(working != nullptr ? working : "/");
  free(working);
  return path;
}

std::u16string WithoutTrailingSeparator(std::u16string path) {
  const bool driveRoot = path.size() == 3 && path[1] == u':';
  if (!driveRoot && path.size() > 1 && path.back() == u'\\') path.pop_back();
  return path;
}

}  // namespace

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  const std::u16string current = platform::CurrentDirectoryPath();
  if (buffer == nullptr || current.size() + 1 > bufferLength) return static_cast<DWORD>(current.size() + 1);
  current.copy(buffer, current.size());
  buffer[current.size()] = u'\0';
  return static_cast<DWORD>(current.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  const std::u16string full = platform::FullWindowsPath(path != nullptr ? path : u"");
  const platform::LinuxPath mapped = platform::MapToLinux(full);
  if (!mapped) {
    SetLastError(mapped.error);
    return FALSE;
  }
  struct stat info {};
  if (stat(mapped.path.c_str(), &info) != 0) {
    SetLastError(platform::FileErrorFromErrno(errno, mapped.path));
    return FALSE;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_currentLock);
  g_current = WithoutTrailingSeparator(full);
  return TRUE;
}

namespace platform {

std::u16string CurrentDirectoryPath() {
  std::lock_guard<std::mutex> lock(g_currentLock);
  if (!g_current) g_current = InitialDirectory();
  return *g_current;
}

}  // namespace platform
