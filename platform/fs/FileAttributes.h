// File attributes, times and sizes as Windows reports them, read from the Linux file status: a folder is
// FILE_ATTRIBUTE_DIRECTORY, any other file ARCHIVE; no owner write permission is READONLY; a name that begins with
// "." is HIDDEN; a symbolic link is itself reported (REPARSE_POINT), never followed.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000u
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;

DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
// Only READONLY has an effect (it takes away or gives back the owner's write permission); the other attributes are
// accepted and not kept. A symbolic link has no attributes of its own here: ERROR_NOT_SUPPORTED.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);

namespace platform {

struct FileFacts {
  DWORD attributes;
  FILETIME creationTime;  // the birth time where the file system keeps one, else the last write time
  FILETIME lastAccessTime;
  FILETIME lastWriteTime;
  ULONGLONG size;  // 0 for folders and links
};

// Copies the facts into a Windows record with the attribute, time and split size fields.
template <class Record>
void CopyFileFacts(const FileFacts& facts, Record* record) {
  record->dwFileAttributes = facts.attributes;
  record->ftCreationTime = facts.creationTime;
  record->ftLastAccessTime = facts.lastAccessTime;
  record->ftLastWriteTime = facts.lastWriteTime;
  record->nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  record->nFileSizeLow = static_cast<DWORD>(facts.size & 0xFFFFFFFFu);
}

// The facts of a path, not following a final symbolic link; 0 or the errno of the failure.
int ReadFileFacts(const std::string& linuxPath, FileFacts* facts);
// The facts of an open file; the name-based HIDDEN attribute is left out.
int ReadOpenFileFacts(int fd, FileFacts* facts);
// Whether a path names a file Windows would refuse to change or delete because it is read-only.
bool IsReadOnlyFile(const std::string& linuxPath);

}  // namespace platform
