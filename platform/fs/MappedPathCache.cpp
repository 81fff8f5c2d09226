#include "platform/fs/MappedPathCache.h"

namespace platform {

MappedPathCache& MappedPathCache::Instance() {
  static MappedPathCache cache;
  return cache;
}

bool MappedPathCache::Find(std::u16string_view windowsPath, const DriveRoot& root, LinuxPath* path) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = entries_.find(windowsPath);
  if (found == entries_.end()) return false;
  const Entry& entry = found->second;
  if (entry.orvekRoot != root.orvekRoot || entry.home != root.home || entry.dependencies.Replaced()) {
    entries_.erase(found);
    return false;
  }
  *path = entry.path;
  return true;
}

void MappedPathCache::Store(std::u16string_view windowsPath, const DriveRoot& root, const LinuxPath& path,
                            ChangeDependencies dependencies) {
  std::lock_guard<std::mutex> hold(lock_);
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_.insert_or_assign(std::u16string(windowsPath), Entry{std::string(root.orvekRoot), std::string(root.home),
                                                               path, std::move(dependencies)});
}

}  // namespace platform
