/*
 * Answers both free-space calls from one statvfs of the mapped path, the first in bytes and the
 * second in clusters and sectors. A null output pointer is skipped; when the path cannot be mapped
 * or queried, no output is written and the last error says why.
 */
#include "platform/system/DiskSpace.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/DriveMap.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr DWORD kBytesPerSector = 512;

// statvfs of the path's place; false with the last error set.
bool VolumeOf(LPCWSTR path, struct statvfs* volume) {
  const platform::LinuxPath mapped = platform::MapToLinux(path != nullptr ? path : u".");
  if (!mapped) {
    SetLastError(mapped.error);
    return false;
  }
  if (statvfs(mapped.path.c_str(), volume) == 0) return true;
  SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
  return false;
}

void Put(PULARGE_INTEGER target, ULONGLONG value) {
  if (target != nullptr) target->QuadPart = value;
}

// A plain cast would wrap instead, turning 0x100000001 clusters into 1.
DWORD Clamped(ULONGLONG value) { return static_cast<DWORD>(std::min<ULONGLONG>(value, 0xFFFFFFFFull)); }

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree) {
  struct statvfs volume {};
  if (!VolumeOf(path, &volume)) return FALSE;
  // statvfs counts its blocks in units of f_frsize, not f_bsize: 1000 blocks with a fragment size
  // of 4096 are 4096000 bytes.
  const ULONGLONG unit = volume.f_frsize;
  Put(freeToCaller, unit * volume.f_bavail);
  Put(total, unit * volume.f_blocks);
  Put(totalFree, unit * volume.f_bfree);
  return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
  struct statvfs volume {};
  if (!VolumeOf(rootPath, &volume)) return FALSE;
  // A 4096-byte fragment gives 8 sectors; one smaller than 512 bytes would give 0, which is raised
  // to 1 so that a cluster keeps a size.
  if (sectorsPerCluster != nullptr) *sectorsPerCluster = std::max<DWORD>(1, Clamped(volume.f_frsize / kBytesPerSector));
  if (bytesPerSector != nullptr) *bytesPerSector = kBytesPerSector;
  if (freeClusters != nullptr) *freeClusters = Clamped(volume.f_bavail);
  if (totalClusters != nullptr) *totalClusters = Clamped(volume.f_blocks);
  return TRUE;
}
