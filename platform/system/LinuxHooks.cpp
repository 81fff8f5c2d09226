#include "platform/system/LinuxHooks.h"

#include <stdlib.h>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileChangeWatch.h"

namespace platform::hooks {

std::string LinuxFileName(LPCWSTR windowsPath) {
  if (windowsPath == nullptr) return {};
  const LinuxPath mapped = MapToLinux(windowsPath);
  if (!mapped) return {};
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(mapped.path.c_str(), nullptr), free);
  return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

FileChangeBatch::FileChangeBatch() : m_snapshot(std::make_unique<const ChangeSnapshot>()) {}

FileChangeBatch::~FileChangeBatch() = default;

std::uint64_t FileChangeBatch::Generation() const { return m_snapshot->Generation(); }

bool FileChangeBatch::AllWatched() const { return m_snapshot->AllWatched(); }

}  // namespace platform::hooks
