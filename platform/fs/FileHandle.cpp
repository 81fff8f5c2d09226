#include "platform/fs/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FsError.h"
#include "platform/fs/UniqueFd.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kOverwriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA;
constexpr DWORD kWriteAttributeRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// A name that keeps vanishing between the create and the open attempt (a dangling link) fails after this many.
constexpr int kOpenAttempts = 8;
constexpr LONGLONG kLargestPosition32 = 0xFFFFFFFFLL;

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

struct Opened {
  platform::UniqueFd fd;
  bool existed = false;
  int err = 0;
};

Opened OpenedOrError(int fd, bool existed) {
  Opened opened;
  opened.fd = platform::UniqueFd(fd);
  opened.existed = existed;
  opened.err = fd < 0 ? errno : 0;
  return opened;
}

int OpenFlags(DWORD access) {
  const bool read = (access & kReadRights) != 0;
  const bool write = (access & kWriteRights) != 0;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
  if ((access & FILE_APPEND_DATA) != 0 && (access & kOverwriteRights) == 0) flags |= O_APPEND;
  return flags;
}

// Opens by the disposition and tells whether the file was there before.
Opened OpenByDisposition(const std::string& path, int flags, DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW:
      return OpenedOrError(open(path.c_str(), flags | O_CREAT | O_EXCL, kNewFileMode), false);
    case OPEN_EXISTING:
      return OpenedOrError(open(path.c_str(), flags), true);
    case TRUNCATE_EXISTING:
      return OpenedOrError(open(path.c_str(), flags | O_TRUNC), true);
    default:
      break;
  }
  const int existingFlags = flags | (disposition == CREATE_ALWAYS ? O_TRUNC : 0);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Opened created = OpenedOrError(open(path.c_str(), flags | O_CREAT | O_EXCL, kNewFileMode), false);
    if (created.fd || created.err != EEXIST) return created;
    Opened existing = OpenedOrError(open(path.c_str(), existingFlags), true);
    if (existing.fd || existing.err != ENOENT) return existing;
  }
  return OpenedOrError(-1, false);
}

bool IsReadOnlyTarget(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

DWORD OpenError(int err, DWORD disposition, const std::string& path) {
  if (err == EEXIST && disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
  if (err == EISDIR) return ERROR_ACCESS_DENIED;
  return platform::FileErrorFromErrno(err, path);
}

std::shared_ptr<platform::OpenFile> FileOf(HANDLE handle) {
  return platform::ObjectFromHandle<platform::OpenFile>(handle);
}

LONGLONG OffsetOf(const OVERLAPPED& overlapped) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(overlapped.OffsetHigh) << 32) | overlapped.Offset);
}

// Moves up to count bytes with one of read/write (at the file position) or pread/pwrite (at an offset), until the
// count, the end of the file or an error; returns the errno of the error, or 0.
template <typename Sequential, typename Positioned>
int TransferAll(DWORD count, LONGLONG offset, DWORD* done, Sequential sequential, Positioned positioned) {
  *done = 0;
  while (*done < count) {
    const ssize_t n = offset >= 0 ? positioned(*done, offset + *done) : sequential(*done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *done += static_cast<DWORD>(n);
  }
  return 0;
}

void FinishPositioned(const platform::OpenFile& file, LPOVERLAPPED overlapped, DWORD done) {
  if (overlapped == nullptr) return;
  lseek(file.Fd(), OffsetOf(*overlapped) + done, SEEK_SET);
  overlapped->Internal = 0;
  overlapped->InternalHigh = done;
}

DWORD TransferError(int err) { return err == EISDIR ? ERROR_INVALID_FUNCTION : Win32ErrorFromErrno(err); }

// Where a move would put the file position; ERROR_SUCCESS or the Win32 error.
DWORD TargetPosition(const platform::OpenFile& file, LONGLONG distance, DWORD method, LONGLONG* target) {
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(file.Fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat status {};
    base = fstat(file.Fd(), &status) == 0 ? status.st_size : -1;
  } else if (method != FILE_BEGIN) {
    return ERROR_INVALID_PARAMETER;
  }
  if (base < 0) return Win32ErrorFromErrno(errno);
  if (__builtin_add_overflow(base, distance, target)) return ERROR_INVALID_PARAMETER;
  return *target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SUCCESS;
}

DWORD MoveTo(const platform::OpenFile& file, LONGLONG target) {
  return lseek(file.Fd(), target, SEEK_SET) < 0 ? Win32ErrorFromErrno(errno) : ERROR_SUCCESS;
}

bool KeepsTime(const FILETIME* time) {
  const bool zero = time != nullptr && time->dwLowDateTime == 0 && time->dwHighDateTime == 0;
  const bool stopUpdates = time != nullptr && time->dwLowDateTime == 0xFFFFFFFFu && time->dwHighDateTime == 0xFFFFFFFFu;
  return time == nullptr || zero || stopUpdates;
}

timespec TimeToSet(const FILETIME* time) {
  return KeepsTime(time) ? timespec{0, UTIME_OMIT} : platform::UnixTimeFromFileTime(*time);
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  if (creationDisposition == TRUNCATE_EXISTING && (desiredAccess & kOverwriteRights) == 0) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) return FailHandle(ERROR_NOT_SUPPORTED);
  const platform::LinuxPath mapped = platform::MapToLinux(fileName != nullptr ? fileName : u"");
  if (!mapped) return FailHandle(mapped.error);
  const bool changesContent = (desiredAccess & kWriteRights) != 0 || creationDisposition == CREATE_ALWAYS;
  if (changesContent && creationDisposition != CREATE_NEW && IsReadOnlyTarget(mapped.path)) {
    return FailHandle(ERROR_ACCESS_DENIED);
  }
  const bool folderAllowed = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
  Opened opened = OpenByDisposition(mapped.path, OpenFlags(desiredAccess), creationDisposition);
  if (opened.err == EISDIR && folderAllowed) {
    opened = OpenedOrError(open(mapped.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true);
  }
  if (!opened.fd) return FailHandle(OpenError(opened.err, creationDisposition, mapped.path));
  struct stat status {};
  fstat(opened.fd.get(), &status);
  if (S_ISDIR(status.st_mode) && !folderAllowed) return FailHandle(ERROR_ACCESS_DENIED);
  if (!opened.existed && (flagsAndAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0) {
    status.st_mode &= S_IRUSR | S_IWUSR;
    fchmod(opened.fd.get(), status.st_mode);
  }
  if (!opened.existed && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    fchmod(opened.fd.get(), status.st_mode & ~kWriteBits & 07777);
  }
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  auto file = std::make_shared<platform::OpenFile>(opened.fd.Release(), mapped.path, desiredAccess, deleteOnClose);
  const bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  HANDLE handle = platform::InsertHandle(std::move(file));
  SetLastError(reportsExisting && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (!open->CanRead()) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && bytesToRead > 0) return Fail(ERROR_NOACCESS);
  auto* bytes = static_cast<BYTE*>(buffer);
  const int fd = open->Fd();
  DWORD done = 0;
  const int err = TransferAll(
      bytesToRead, overlapped != nullptr ? OffsetOf(*overlapped) : -1, &done,
      [&](DWORD at) { return read(fd, bytes + at, bytesToRead - at); },
      [&](DWORD at, LONGLONG offset) { return pread(fd, bytes + at, bytesToRead - at, offset); });
  FinishPositioned(*open, overlapped, done);
  if (bytesRead != nullptr) *bytesRead = done;
  if (err != 0) return Fail(TransferError(err));
  if (overlapped != nullptr && done == 0 && bytesToRead > 0) return Fail(ERROR_HANDLE_EOF);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (!open->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && bytesToWrite > 0) return Fail(ERROR_NOACCESS);
  const auto* bytes = static_cast<const BYTE*>(buffer);
  const int fd = open->Fd();
  DWORD done = 0;
  const int err = TransferAll(
      bytesToWrite, overlapped != nullptr ? OffsetOf(*overlapped) : -1, &done,
      [&](DWORD at) { return write(fd, bytes + at, bytesToWrite - at); },
      [&](DWORD at, LONGLONG offset) { return pwrite(fd, bytes + at, bytesToWrite - at, offset); });
  FinishPositioned(*open, overlapped, done);
  if (bytesWritten != nullptr) *bytesWritten = done;
  if (err != 0) return Fail(TransferError(err));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (!open->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  return fsync(open->Fd()) == 0 ? TRUE : Fail(Win32ErrorFromErrno(errno));
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (fileSize == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  platform::FileFacts facts{};
  if (const int err = platform::ReadOpenFileFacts(open->Fd(), &facts); err != 0) return Fail(Win32ErrorFromErrno(err));
  fileSize->QuadPart = static_cast<LONGLONG>(facts.size);
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
  const auto open = FileOf(file);
  if (open == nullptr) return INVALID_SET_FILE_POINTER;
  const LONGLONG distance =
      distanceToMoveHigh != nullptr
          ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                                  static_cast<DWORD>(distanceToMove))
          : distanceToMove;
  LONGLONG target = 0;
  DWORD error = TargetPosition(*open, distance, moveMethod, &target);
  if (error == ERROR_SUCCESS && distanceToMoveHigh == nullptr && target > kLargestPosition32) {
    error = ERROR_INVALID_PARAMETER;
  }
  if (error == ERROR_SUCCESS) error = MoveTo(*open, target);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceToMoveHigh != nullptr) *distanceToMoveHigh = static_cast<LONG>(target >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, LARGE_INTEGER* newFilePointer, DWORD moveMethod) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  LONGLONG target = 0;
  DWORD error = TargetPosition(*open, distanceToMove.QuadPart, moveMethod, &target);
  if (error == ERROR_SUCCESS) error = MoveTo(*open, target);
  if (error != ERROR_SUCCESS) return Fail(error);
  if (newFilePointer != nullptr) newFilePointer->QuadPart = target;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (!open->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  const off_t position = lseek(open->Fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(open->Fd(), position) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  platform::FileFacts facts{};
  if (const int err = platform::ReadOpenFileFacts(open->Fd(), &facts); err != 0) return Fail(Win32ErrorFromErrno(err));
  if (creationTime != nullptr) *creationTime = facts.creationTime;
  if (lastAccessTime != nullptr) *lastAccessTime = facts.lastAccessTime;
  if (lastWriteTime != nullptr) *lastWriteTime = facts.lastWriteTime;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccessTime, const FILETIME* lastWriteTime) {
  const auto open = FileOf(file);
  if (open == nullptr) return FALSE;
  if (!open->CanWriteAttributes()) return Fail(ERROR_ACCESS_DENIED);
  const timespec times[2] = {TimeToSet(lastAccessTime), TimeToSet(lastWriteTime)};
  return futimens(open->Fd(), times) == 0 ? TRUE : Fail(Win32ErrorFromErrno(errno));
}

namespace platform {

OpenFile::OpenFile(int fd, std::string linuxPath, DWORD access, bool deleteOnClose)
    : m_fd(fd), m_linuxPath(std::move(linuxPath)), m_access(access), m_deleteOnClose(deleteOnClose) {}

OpenFile::~OpenFile() {
  close(m_fd);
  if (m_deleteOnClose) unlink(m_linuxPath.c_str());
}

bool OpenFile::CanRead() const { return (m_access & kReadRights) != 0; }

bool OpenFile::CanWrite() const { return (m_access & kWriteRights) != 0; }

bool OpenFile::CanWriteAttributes() const { return (m_access & kWriteAttributeRights) != 0; }

}  // namespace platform
