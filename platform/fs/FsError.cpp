#include "platform/fs/FsError.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

bool FolderOfExists(const std::string& linuxPath) {
  std::string folder = linuxPath;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return true;
  folder.resize(slash == 0 ? 1 : slash);
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

namespace platform {

DWORD FileErrorFromErrno(int err, const std::string& linuxPath) {
  if (err == ENOENT && !FolderOfExists(linuxPath)) return ERROR_PATH_NOT_FOUND;
  return Win32ErrorFromErrno(err);
}

}  // namespace platform
