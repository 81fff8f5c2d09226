// The Linux paths of absolute Windows paths already mapped, each kept while none of the names it was matched
// against changes in its folder and drive C: stands for the same folder.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileChangeWatch.h"

namespace platform {

class MappedPathCache {
 public:
  // The settings drive C: is made from: $ORVEK_ROOT and $HOME as they are now.
  struct DriveRoot {
    std::string_view orvekRoot;
    std::string_view home;
  };

  static MappedPathCache& Instance();

  // The path `windowsPath` was mapped to with this drive root, when nothing it depends on has changed since.
  bool Find(std::u16string_view windowsPath, const DriveRoot& root, LinuxPath* path);
  void Store(std::u16string_view windowsPath, const DriveRoot& root, const LinuxPath& path,
             ChangeDependencies dependencies);

 private:
  // More paths than a process maps in normal use; the cache starts over when it is full.
  static constexpr size_t kMaxEntries = 4096;

  struct Entry {
    std::string orvekRoot;
    std::string home;
    LinuxPath path;
    ChangeDependencies dependencies;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };

  MappedPathCache() = default;

  // Guards the entries.
  std::mutex lock_;
  std::unordered_map<std::u16string, Entry, TextHash, std::equal_to<>> entries_;
};

}  // namespace platform
