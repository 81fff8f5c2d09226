#include "platform/fs/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FsError.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr unsigned kStatxFields = STATX_BASIC_STATS | STATX_BTIME;

FILETIME FileTimeOf(const statx_timestamp& t) {
  return platform::FileTimeFromUnixTime(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

bool HasHiddenName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.size() > 1 && name[0] == '.' && name != "..";
}

bool IsFolderLink(const std::string& linuxPath) {
  struct stat target {};
  return stat(linuxPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

platform::FileFacts FactsOf(const struct statx& status, bool folderLink) {
  platform::FileFacts facts{};
  const bool link = S_ISLNK(status.stx_mode);
  const bool folder = S_ISDIR(status.stx_mode) || (link && folderLink);
  facts.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (link) facts.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!link && (status.stx_mode & S_IWUSR) == 0) facts.attributes |= FILE_ATTRIBUTE_READONLY;
  facts.lastAccessTime = FileTimeOf(status.stx_atime);
  facts.lastWriteTime = FileTimeOf(status.stx_mtime);
  facts.creationTime = (status.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(status.stx_btime) : facts.lastWriteTime;
  facts.size = folder || link ? 0 : status.stx_size;
  return facts;
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(fileName, GetFileExInfoStandard, &data)) return INVALID_FILE_ATTRIBUTES;
  return data.dwFileAttributes;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  if (infoLevel != GetFileExInfoStandard || fileInformation == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  const platform::LinuxPath mapped = platform::MapToLinux(fileName != nullptr ? fileName : u"");
  if (!mapped) return FailWith(mapped.error);
  platform::FileFacts facts{};
  if (const int err = platform::ReadFileFacts(mapped.path, &facts); err != 0) {
    return FailWith(platform::FileErrorFromErrno(err, mapped.path));
  }
  platform::CopyFileFacts(facts, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation));
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
  const platform::LinuxPath mapped = platform::MapToLinux(fileName != nullptr ? fileName : u"");
  if (!mapped) return FailWith(mapped.error);
  struct stat status {};
  if (lstat(mapped.path.c_str(), &status) != 0) return FailWith(platform::FileErrorFromErrno(errno, mapped.path));
  if (S_ISLNK(status.st_mode)) return FailWith(ERROR_NOT_SUPPORTED);
  const mode_t mode = (fileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                                                                      : status.st_mode | S_IWUSR;
  if (chmod(mapped.path.c_str(), mode & 07777) != 0) return FailWith(platform::FileErrorFromErrno(errno, mapped.path));
  return TRUE;
}

namespace platform {

int ReadFileFacts(const std::string& linuxPath, FileFacts* facts) {
  struct statx status {};
  if (statx(AT_FDCWD, linuxPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kStatxFields, &status) != 0) {
    return errno;
  }
  *facts = FactsOf(status, S_ISLNK(status.stx_mode) && IsFolderLink(linuxPath));
  if (HasHiddenName(linuxPath)) facts->attributes |= FILE_ATTRIBUTE_HIDDEN;
  return 0;
}

int ReadOpenFileFacts(int fd, FileFacts* facts) {
  struct statx status {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxFields, &status) != 0) return errno;
  *facts = FactsOf(status, false);
  return 0;
}

bool IsReadOnlyFile(const std::string& linuxPath) {
  struct stat status {};
  return lstat(linuxPath.c_str(), &status) == 0 && !S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

}  // namespace platform
