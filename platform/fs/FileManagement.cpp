#include "platform/fs/FileManagement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FsError.h"
#include "platform/fs/FullPath.h"
#include "platform/fs/UniqueFd.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Bytes moved per read and write while copying.
constexpr size_t kCopyChunkSize = 64 * 1024;
constexpr DWORD kKnownMoveFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;
constexpr mode_t kNewFolderMode = 0777;

BOOL Result(DWORD error) {
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

platform::LinuxPath Map(LPCWSTR path) { return platform::MapToLinux(path != nullptr ? path : u""); }

// The status of a name itself (a link is not followed); false when the name does not exist.
bool StatusOf(const std::string& path, struct stat* status) { return lstat(path.c_str(), status) == 0; }

bool IsAsciiLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

// "X:" or "X:\" with either separator: the only paths that name a drive root.
bool IsDriveRoot(std::u16string_view path) {
  return (path.size() == 2 || (path.size() == 3 && (path[2] == u'\\' || path[2] == u'/'))) && IsAsciiLetter(path[0]) &&
         path[1] == u':';
}

bool IsFolderLink(const std::string& path) {
  struct stat target {};
  return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string FolderOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The last component of a Windows path as the caller spelled it.
std::u16string LeafOf(LPCWSTR windowsPath) {
  const std::u16string full = platform::FullWindowsPath(windowsPath);
  return full.substr(full.rfind(u'\\') + 1);
}

// A rename that fails with EEXIST instead of replacing; where the file system cannot promise that, it checks first.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat existing {};
  if (StatusOf(to, &existing)) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SyncFolderOf(const std::string& path) {
  const platform::UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) fsync(folder.get());
}

// Removes a temporary file unless it was put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
  ~TemporaryFile() {
    if (!m_kept) unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return m_path; }
  void Keep() { m_kept = true; }

 private:
  std::string m_path;
  bool m_kept = false;
};

int CopyContent(int from, int to) {
  std::vector<char> chunk(kCopyChunkSize);
  for (;;) {
    const ssize_t got = read(from, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = write(to, chunk.data() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      put += n;
    }
  }
}

// Copies an open source with its permissions and last write time into a new temporary file in a folder.
DWORD CopyToTemporary(int source, const struct stat& sourceStatus, const std::string& folder, std::string* created) {
  std::string name = folder + "/.copy-XXXXXX";
  platform::UniqueFd target(mkostemp(name.data(), O_CLOEXEC));
  if (!target) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  *created = name;
  int err = CopyContent(source, target.get());
  const timespec times[2] = {timespec{0, UTIME_NOW}, sourceStatus.st_mtim};
  if (err == 0 && fchmod(target.get(), sourceStatus.st_mode & 07777) != 0) err = errno;
  if (err == 0 && futimens(target.get(), times) != 0) err = errno;
  const int closeErr = target.Close();
  return Win32ErrorFromErrno(err != 0 ? err : closeErr);
}

DWORD CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) {
  const platform::UniqueFd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return platform::FileErrorFromErrno(errno, from);
  struct stat sourceStatus {};
  if (fstat(source.get(), &sourceStatus) != 0) return Win32ErrorFromErrno(errno);
  if (S_ISDIR(sourceStatus.st_mode)) return ERROR_ACCESS_DENIED;
  struct stat targetStatus {};
  if (StatusOf(to, &targetStatus)) {
    if (failIfExists) return ERROR_FILE_EXISTS;
    if (S_ISDIR(targetStatus.st_mode) || platform::IsReadOnlyFile(to)) return ERROR_ACCESS_DENIED;
    if (SameFile(sourceStatus, targetStatus)) return ERROR_SHARING_VIOLATION;
  }
  std::string temporaryPath;
  const DWORD copied = CopyToTemporary(source.get(), sourceStatus, FolderOf(to), &temporaryPath);
  TemporaryFile temporary(temporaryPath);
  if (copied != ERROR_SUCCESS) return copied;
  const int err = failIfExists ? RenameNoReplace(temporary.Path(), to)
                               : (rename(temporary.Path().c_str(), to.c_str()) == 0 ? 0 : errno);
  if (err == EEXIST) return ERROR_FILE_EXISTS;
  if (err != 0) return platform::FileErrorFromErrno(err, to);
  temporary.Keep();
  return ERROR_SUCCESS;
}

DWORD MoveAcrossFileSystems(const std::string& from, const std::string& to, bool sourceIsFolder, DWORD flags) {
  if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || sourceIsFolder) return ERROR_NOT_SAME_DEVICE;
  const DWORD copied = CopyFileTo(from, to, (flags & MOVEFILE_REPLACE_EXISTING) == 0);
  if (copied != ERROR_SUCCESS) return copied == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : copied;
  return unlink(from.c_str()) == 0 ? ERROR_SUCCESS : platform::FileErrorFromErrno(errno, from);
}

DWORD MoveError(int err, const std::string& from, const std::string& to, bool sourceIsFolder, DWORD flags) {
  if (err == 0) return ERROR_SUCCESS;
  if (err == EEXIST || err == ENOTEMPTY) return ERROR_ALREADY_EXISTS;
  if (err == EXDEV) return MoveAcrossFileSystems(from, to, sourceIsFolder, flags);
  return platform::FileErrorFromErrno(err, to);
}

DWORD Move(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if ((flags & ~kKnownMoveFlags) != 0 || newFileName == nullptr) return ERROR_INVALID_PARAMETER;
  if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) return ERROR_NOT_SUPPORTED;
  const platform::LinuxPath from = Map(existingFileName);
  if (!from) return from.error;
  const platform::LinuxPath to = Map(newFileName);
  if (!to) return to.error;
  struct stat sourceStatus {};
  if (!StatusOf(from.path, &sourceStatus)) return platform::FileErrorFromErrno(errno, from.path);
  const bool sourceIsFolder = S_ISDIR(sourceStatus.st_mode);
  struct stat targetStatus {};
  if (!StatusOf(to.path, &targetStatus))
    return MoveError(RenameNoReplace(from.path, to.path), from.path, to.path, sourceIsFolder, flags);
  if (SameFile(sourceStatus, targetStatus) && FolderOf(from.path) == FolderOf(to.path)) {
    const std::string spelled = FolderOf(to.path) + "/" + Utf16ToUtf8(LeafOf(newFileName));
    if (spelled == from.path) return ERROR_SUCCESS;
    return MoveError(rename(from.path.c_str(), spelled.c_str()) == 0 ? 0 : errno, from.path, spelled, sourceIsFolder,
                     flags);
  }
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return ERROR_ALREADY_EXISTS;
  if (sourceIsFolder || S_ISDIR(targetStatus.st_mode) || platform::IsReadOnlyFile(to.path)) return ERROR_ACCESS_DENIED;
  return MoveError(rename(from.path.c_str(), to.path.c_str()) == 0 ? 0 : errno, from.path, to.path, sourceIsFolder,
                   flags);
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  const platform::LinuxPath mapped = Map(pathName);
  if (!mapped) return Result(mapped.error);
  if (mkdir(mapped.path.c_str(), kNewFolderMode) == 0) return TRUE;
  return Result(errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform::FileErrorFromErrno(errno, mapped.path));
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  const platform::LinuxPath mapped = Map(pathName);
  if (!mapped) return Result(mapped.error);
  std::string path = mapped.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat status {};
  if (!StatusOf(path, &status)) return Result(platform::FileErrorFromErrno(errno, path));
  if (S_ISLNK(status.st_mode)) {
    if (!IsFolderLink(path)) return Result(ERROR_DIRECTORY);
    return Result(unlink(path.c_str()) == 0 ? ERROR_SUCCESS : platform::FileErrorFromErrno(errno, path));
  }
  if (!S_ISDIR(status.st_mode)) return Result(ERROR_DIRECTORY);
  if (platform::IsReadOnlyFile(path)) return Result(ERROR_ACCESS_DENIED);
  if (rmdir(path.c_str()) == 0) return TRUE;
  return Result(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                      : platform::FileErrorFromErrno(errno, path));
}

BOOL DeleteFileW(LPCWSTR fileName) {
  const platform::LinuxPath mapped = Map(fileName);
  if (!mapped) return Result(mapped.error);
  struct stat status {};
  if (!StatusOf(mapped.path, &status)) return Result(platform::FileErrorFromErrno(errno, mapped.path));
  const bool folder = S_ISDIR(status.st_mode) || (S_ISLNK(status.st_mode) && IsFolderLink(mapped.path));
  if (folder || platform::IsReadOnlyFile(mapped.path)) return Result(ERROR_ACCESS_DENIED);
  return Result(unlink(mapped.path.c_str()) == 0 ? ERROR_SUCCESS : platform::FileErrorFromErrno(errno, mapped.path));
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) { return MoveFileExW(existingFileName, newFileName, 0); }

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  const DWORD error = Move(existingFileName, newFileName, flags);
  if (error == ERROR_SUCCESS && (flags & MOVEFILE_WRITE_THROUGH) != 0) SyncFolderOf(Map(newFileName).path);
  return Result(error);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  const platform::LinuxPath from = Map(existingFileName);
  if (!from) return Result(from.error);
  const platform::LinuxPath to = Map(newFileName);
  if (!to) return Result(to.error);
  return Result(CopyFileTo(from.path, to.path, failIfExists != FALSE));
}

UINT GetDriveTypeW(LPCWSTR rootPathName) {
  const std::u16string path =
      rootPathName != nullptr ? std::u16string(rootPathName) : platform::CurrentDirectoryPath().substr(0, 3);
  if (!IsDriveRoot(path)) return DRIVE_NO_ROOT_DIR;
  const std::u16string root{path[0], u':', u'\\'};
  const platform::LinuxPath mapped = platform::MapToLinux(root);
  struct stat status {};
  return mapped && stat(mapped.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
