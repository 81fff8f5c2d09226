// The parsed ini files of the process, keyed by their Linux path. A parsed file is answered without a look at the
// disk while no name on its path changes (watched by inotify); after a change it is read again only when the file's
// size, modification time (nanoseconds) or identity changed. Writes replace the file atomically: the new text goes
// to a temporary file in the same folder, is flushed to disk and renamed over the old one.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/fs/FileChangeWatch.h"
#include "platform/profile/IniFile.h"
#include "platform/types/BaseTypes.h"

class IniFileCache {
 public:
  // The largest ini file read; a bigger one is refused with ERROR_FILE_TOO_LARGE.
  static constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

  static IniFileCache& Instance();

  // Calls `read` with the parsed file, or with an empty one and `exists` false when there is no file.
  // Returns ERROR_SUCCESS or the Win32 error of reading the file.
  DWORD Read(const std::string& path, const std::function<void(const IniFile& file, bool exists)>& read);
  // Applies `change` to the file (an empty one when missing) and writes it back when `change` says it changed it.
  DWORD Update(const std::string& path, const std::function<bool(IniFile& file, bool exists)>& change);
  // Drops the file's parsed copy, so the next call reads it again.
  void Forget(const std::string& path);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    static Stamp Of(const struct stat& info);
    bool operator==(const Stamp& other) const;
  };
  struct Entry {
    Stamp stamp;
    std::shared_ptr<IniFile> file;
    // The names on the file's path; while they are unchanged the parsed copy is current.
    platform::ChangeDependencies watched{};
  };

  IniFileCache() = default;
  DWORD Load(const std::string& path, std::shared_ptr<IniFile>* file);

  // Guards the parsed files and serialises this process's reads and writes of ini files.
  std::mutex lock_;
  std::map<std::string, Entry> files_;
};
