// Searches of a folder by a FindFirstFileW pattern: the last component of the path, with "*" and "?" matched as
// Windows matches them and without regard to case. Folders other than a drive root report "." and "..". Entries
// come in the order the file system lists them; a symbolic link is reported itself (REPARSE_POINT), not followed.
#pragma once

#include "platform/fs/FileAttributes.h"
#include "platform/kernel/Handle.h"
#include "platform/types/BaseTypes.h"

#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;  // the reparse tag of a reparse point
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];  // always empty: there are no short names
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE findFile);
