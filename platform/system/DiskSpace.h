// The free space of the volume a path lies on, from statvfs of the path's Linux place.
#pragma once

#include "platform/types/BaseTypes.h"

typedef ULARGE_INTEGER* PULARGE_INTEGER;

// The path is a folder or file (null: the current folder). freeToCaller counts the blocks the caller may still
// use (what quotas and the reserve for the superuser leave), totalFree every free block, total the volume's size;
// any of them may be null. Fails with the path's error (ERROR_PATH_NOT_FOUND for a drive without a place,
// ERROR_BAD_NETPATH for UNC, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for what does not exist).
BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree);
// The same volume in clusters of the file system's fragment size over 512-byte sectors; the cluster counts stop at
// 0xFFFFFFFF, and the free clusters are those the caller may use.
BOOL GetDiskFreeSpaceW(LPCWSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters);
