#include "platform/profile/IniFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Linux's own limit of links followed in one lookup.
constexpr int kMaxLinkHops = 40;
// Names of temporaries are random; a clash is tried again with a new name this many times.
constexpr int kTempNameAttempts = 8;
constexpr size_t kTempRandomDigits = 16;

// The error of a failed file call; a missing folder is a missing path, as Windows reports it.
DWORD FileError(int err) { return err == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err); }

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once symbolic links in its last component are followed; a dangling link names the file
// that writing through it creates.
DWORD FollowLinks(std::string path, std::string* target) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = std::move(path);
      return ERROR_SUCCESS;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return FileError(errno);
    link.resize(static_cast<size_t>(length));
    std::string folder, name;
    SplitPath(path, &folder, &name);
    path = link.front() == '/' ? link : folder + "/" + link;
  }
  return Win32ErrorFromErrno(ELOOP);
}

std::string TempPrefix(const std::string& name) { return "." + name + ".~"; }

bool AllDigits(std::string_view text, bool hexadecimal) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
  }
  return true;
}

// The part after the prefix of a temporary's name: random hexadecimal digits, or "<process id>.<counter>" as
// writers named them before names were random.
bool IsTempSuffix(std::string_view suffix) {
  if (suffix.size() == kTempRandomDigits && AllDigits(suffix, true)) return true;
  const size_t dot = suffix.find('.');
  return dot != std::string_view::npos && AllDigits(suffix.substr(0, dot), false) &&
         AllDigits(suffix.substr(dot + 1), false);
}

std::string RandomTempName(const std::string& name) {
  unsigned char bytes[kTempRandomDigits / 2] = {};
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got <= 0 && errno != EINTR) break;
    if (got > 0) filled += static_cast<size_t>(got);
  }
  std::string digits;
  char pair[3];
  for (const unsigned char byte : bytes) {
    snprintf(pair, sizeof pair, "%02x", byte);
    digits += pair;
  }
  return TempPrefix(name) + digits;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

DWORD IniFileWriter::Begin(const std::string& path) {
  std::string target;
  const DWORD followed = FollowLinks(path, &target);
  if (followed != ERROR_SUCCESS) return followed;
  std::string folder;
  SplitPath(target, &folder, &name_);
  folder_ = platform::UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_) {
    const int err = errno;
    folderError_ = FileError(err);
    // A missing folder holds no file to edit; only a write that needs the file fails, with this error.
    return err == ENOENT || err == ENOTDIR ? ERROR_SUCCESS : folderError_;
  }
  // One lock for the folder rather than one per file: it needs no lock file beside the ini file, and while it is
  // held every temporary in the folder belongs to a writer that died.
  int locked = flock(folder_.get(), LOCK_EX);
  while (locked != 0 && errno == EINTR) locked = flock(folder_.get(), LOCK_EX);
  const DWORD access = CheckWriteAccess();
  if (access != ERROR_SUCCESS) return access;
  // A file system without locks (some network ones) gets the write without its turn rather than no write; its
  // leftovers then stay, since a live writer's temporary cannot be told from a dead one's.
  if (locked == 0) RemoveLeftovers();
  return ERROR_SUCCESS;
}

DWORD IniFileWriter::CheckWriteAccess() const {
  struct stat info {};
  if (fstatat(folder_.get(), name_.c_str(), &info, 0) != 0) return errno == ENOENT ? ERROR_SUCCESS : FileError(errno);
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
  // A file without its owner's write permission has the read-only attribute, which stops every writer, root too,
  // as it stops CreateFile. Otherwise the caller needs write permission itself, as it would to open the file.
  if ((info.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  if (faccessat(folder_.get(), name_.c_str(), W_OK, AT_EACCESS) != 0) return FileError(errno);
  return ERROR_SUCCESS;
}

void IniFileWriter::RemoveLeftovers() const {
  const int listing = fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(listing), closedir);
  if (!entries) {
    close(listing);
    return;
  }
  const std::string prefix = TempPrefix(name_);
  while (const dirent* entry = readdir(entries.get())) {
    const std::string_view entryName(entry->d_name);
    if (entryName.substr(0, prefix.size()) == prefix && IsTempSuffix(entryName.substr(prefix.size()))) {
      unlinkat(folder_.get(), entry->d_name, 0);
    }
  }
}

DWORD IniFileWriter::Replace(const std::string& bytes) {
  if (!folder_) return folderError_;
  const int folder = folder_.get();
  struct stat old {};
  const bool existed = fstatat(folder, name_.c_str(), &old, 0) == 0;
  std::string temp;
  platform::UniqueFd fd;
  for (int attempt = 0; attempt < kTempNameAttempts && !fd; ++attempt) {
    temp = RandomTempName(name_);
    fd = platform::UniqueFd(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return FileError(errno);
  // Giving the file to its old owner fails with EPERM for a caller that is not root; it then stays the caller's.
  const bool written = (!existed || fchown(fd.get(), old.st_uid, old.st_gid) == 0 || errno == EPERM) &&
                       (!existed || fchmod(fd.get(), old.st_mode & 07777) == 0) && WriteAll(fd.get(), bytes) &&
                       fsync(fd.get()) == 0 && fd.Close() == 0;
  if (!written || renameat(folder, temp.c_str(), folder, name_.c_str()) != 0) {
    const int err = errno;
    unlinkat(folder, temp.c_str(), 0);
    return FileError(err);
  }
  fsync(folder);
  return ERROR_SUCCESS;
}
