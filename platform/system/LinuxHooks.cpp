/*
 * Gives the component Linux names for Windows paths and wraps the file system's change snapshot in
 * a class of fixed storage. The wrapper builds the snapshot inside its own bytes, forwards
 * questions to it and destroys it by hand.
 */
#include "platform/system/LinuxHooks.h"

#include <stdlib.h>

#include <memory>
#include <new>
#include <utility>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileChangeWatch.h"

namespace platform::hooks {

std::string LinuxFileName(LPCWSTR windowsPath) {
  if (windowsPath == nullptr) return {};
  const LinuxPath mapped = MapToLinux(windowsPath);
  if (!mapped) return {};
  // realpath allocates its result with malloc, so it is released with free; a name that does not
  // exist gives null and so an empty string.
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(mapped.path.c_str(), nullptr), free);
  return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

std::string LinuxFileNameToCreate(LPCWSTR windowsPath) {
  if (windowsPath == nullptr) return {};
  LinuxPath mapped = MapToLinux(windowsPath);
  return mapped ? std::move(mapped.path) : std::string();
}

FileChangeBatch::FileChangeBatch() {
  // Stops the build if the snapshot outgrows the bytes the header sets aside without knowing its
  // type.
  static_assert(sizeof(ChangeSnapshot) <= sizeof m_snapshot && alignof(ChangeSnapshot) <= alignof(std::uint64_t));
  new (m_snapshot) ChangeSnapshot();
}

FileChangeBatch::~FileChangeBatch() { Snapshot().~ChangeSnapshot(); }

const ChangeSnapshot& FileChangeBatch::Snapshot() const {
  return *std::launder(reinterpret_cast<const ChangeSnapshot*>(m_snapshot));
}

std::uint64_t FileChangeBatch::Generation() const { return Snapshot().Generation(); }

bool FileChangeBatch::AllWatched() const { return Snapshot().AllWatched(); }

}  // namespace platform::hooks
