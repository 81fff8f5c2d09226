// Creating, removing, renaming and copying files and folders by Windows path, with the Windows errors and the
// read-only rule (a file without the owner's write permission is neither deleted nor replaced, also for root).
// Symbolic links: DeleteFileW, RemoveDirectoryW and MoveFileExW act on the link itself; CopyFileW copies what the
// source link points to and never writes through a link at the destination.
#pragma once

#include "platform/fs/FileHandle.h"
#include "platform/types/BaseTypes.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Drive types.
#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL RemoveDirectoryW(LPCWSTR pathName);
BOOL DeleteFileW(LPCWSTR fileName);
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// The rename is atomic on one file system; across file systems a file moves only with MOVEFILE_COPY_ALLOWED.
// A new name that differs only in case renames the file to that case. MOVEFILE_DELAY_UNTIL_REBOOT is not supported.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
// Copies content, read-only attribute and last write time into a temporary file beside the target, then renames it
// into place, so the target is never seen half written.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
// A drive the drive map gives an existing folder is DRIVE_FIXED; any other root, and a path that is no drive root
// ("X:" or "X:\" with either separator), is DRIVE_NO_ROOT_DIR. Null asks for the root of the current directory.
UINT GetDriveTypeW(LPCWSTR rootPathName);
