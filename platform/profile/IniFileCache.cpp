#include "platform/profile/IniFileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/profile/IniFileWriter.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports whether closing succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Watches every component of an absolute path in its folder; a relative path gets no watch and is looked at each
// time.
platform::ChangeDependencies WatchPath(const std::string& path) {
  platform::ChangeDependencies watched;
  if (path.empty() || path[0] != '/') {
    platform::NoteUnwatchedAnswer();
    return watched;
  }
  for (size_t slash = 0; slash != std::string::npos && slash + 1 < path.size();) {
    const size_t next = path.find('/', slash + 1);
    const std::string name = path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
    if (!name.empty()) watched.Add(path.substr(0, slash), Utf8ToUtf16(name));
    slash = next;
  }
  return watched;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

IniFileCache::Stamp IniFileCache::Stamp::Of(const struct stat& info) {
  return Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool IniFileCache::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode && size == other.size && SameTime(modified, other.modified);
}

IniFileCache& IniFileCache::Instance() {
  static IniFileCache cache;
  return cache;
}

DWORD IniFileCache::Load(const std::string& path, std::shared_ptr<IniFile>* file) {
  file->reset();
  // The path is watched before the file is looked at, so a change made from now on is seen. A file changed in place
  // whose stamp is unchanged is answered from its parsed copy after one stat; a file made, removed or renamed on its
  // path is read again whatever its stamp, since a new file may get the old one's inode number. Only a changed file
  // is opened, and its stamp is then taken from the opened file, so a file replaced meanwhile is never cached as
  // the old one.
  auto cached = files_.find(path);
  const bool replaced =
      cached != files_.end() && !cached->second.watched.Empty() && cached->second.watched.Replaced();
  platform::ChangeDependencies watched = WatchPath(path);
  struct stat info {};
  if (cached != files_.end() && !replaced && stat(path.c_str(), &info) == 0 &&
      cached->second.stamp == Stamp::Of(info)) {
    cached->second.watched = std::move(watched);
    *file = cached->second.file;
    return ERROR_SUCCESS;
  }
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0) {
    const int err = errno;
    files_.erase(path);
    return err == ENOENT || err == ENOTDIR ? ERROR_SUCCESS : Win32ErrorFromErrno(err);
  }
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (info.st_size > kMaxFileBytes) return ERROR_FILE_TOO_LARGE;
  const Stamp stamp = Stamp::Of(info);
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Win32ErrorFromErrno(errno);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  *file = std::make_shared<IniFile>(IniFile::Parse(bytes));
  files_[path] = Entry{stamp, *file, std::move(watched)};
  return ERROR_SUCCESS;
}

DWORD IniFileCache::Read(const std::string& path, const std::function<void(const IniFile&, bool)>& read) {
  platform::CheckForChanges();
  std::lock_guard<std::mutex> lock(lock_);
  std::shared_ptr<IniFile> file;
  const auto cached = files_.find(path);
  if (cached != files_.end() && !cached->second.watched.Empty() && cached->second.watched.Unchanged()) {
    file = cached->second.file;
  } else if (const DWORD status = Load(path, &file); status != ERROR_SUCCESS) {
    return status;
  }
  // Both branches name an existing object, so the cached file is handed over without a copy.
  static const IniFile kMissing;
  read(file ? static_cast<const IniFile&>(*file) : kMissing, file != nullptr);
  return ERROR_SUCCESS;
}

DWORD IniFileCache::Update(const std::string& path, const std::function<bool(IniFile&, bool)>& change) {
  // The file's write turn comes first, so this process's readers are not held up while another process writes.
  IniFileWriter writer;
  DWORD status = writer.Begin(path);
  if (status != ERROR_SUCCESS) return status;
  std::lock_guard<std::mutex> lock(lock_);
  // The edit starts from what the file holds now: a parsed copy from before the turn may miss another process's
  // write even when its stamp looks unchanged.
  files_.erase(path);
  std::shared_ptr<IniFile> current;
  status = Load(path, &current);
  if (status != ERROR_SUCCESS) return status;
  // The edit works on a copy, so a failed write leaves the cached file as it is on disk.
  IniFile edited = current ? *current : IniFile();
  if (!change(edited, current != nullptr)) return ERROR_SUCCESS;
  status = writer.Replace(edited.Serialize());
  if (status != ERROR_SUCCESS) return status;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    files_[path] = Entry{Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim},
                         std::make_shared<IniFile>(std::move(edited))};
  } else {
    files_.erase(path);
  }
  return ERROR_SUCCESS;
}

void IniFileCache::Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  files_.erase(path);
}
