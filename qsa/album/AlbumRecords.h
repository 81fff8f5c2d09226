// The fixed records of folders, albums and media items that the host copies in and out as they stand: packed,
// little-endian, zero-terminated UTF-16 texts. They belong to the host boundary as much as to the album model.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The most entries of an album's media-type list.
inline constexpr int kAlbumTypeSlots = 10;

#pragma pack(push, 1)

struct TFolderInfo {
  DWORD reserved0;
  WCHAR name[30];
  DWORD folderId;
  WCHAR description[255];
  BYTE reserved1[16];
  DWORD albumCount;
};

struct TAlbumInfo {
  DWORD reserved0;
  WCHAR name[30];
  DWORD albumId;
  // Given by the host to album creation; 0 in records read from the folder tree.
  DWORD folderId;
  WCHAR description[255];
  // Album numbering; the list ends at the first 0.
  DWORD mediaTypes[kAlbumTypeSlots];
  BYTE reserved1[20];
};

struct TMediaInfo {
  DWORD reserved0;
  WCHAR name[100];
  WCHAR description[255];
  DWORD mediaId;
  BYTE reserved1[4];
  // Media numbering.
  DWORD mediaType;
  BYTE reserved2[8];
  INT64 fileSize;
  BYTE reserved3[52];
  DWORD width;
  DWORD height;
  BYTE reserved4[28];
};

#pragma pack(pop)

static_assert(sizeof(TFolderInfo) == 598 && offsetof(TFolderInfo, albumCount) == 594);
static_assert(sizeof(TAlbumInfo) == 642 && offsetof(TAlbumInfo, mediaTypes) == 582);
static_assert(sizeof(TMediaInfo) == 830 && offsetof(TMediaInfo, mediaId) == 714 && offsetof(TMediaInfo, fileSize) == 734 &&
              offsetof(TMediaInfo, width) == 794);

// The records are packed: their fields are read and written by value, never bound to references or pointers of
// their own type, which would be misaligned.

// Copies text into a record field of N characters: zero-filled first, cut to N - 1 characters.
template <size_t N>
void CopyRecordText(WCHAR (&field)[N], const WCHAR* text, int length) {
  for (WCHAR& c : field) c = 0;
  const size_t count = length < 0 ? 0 : static_cast<size_t>(length) < N - 1 ? static_cast<size_t>(length) : N - 1;
  for (size_t i = 0; i < count; ++i) field[i] = text[i];
}

// The text of a record field of N characters: up to its first zero, at most N characters.
template <size_t N>
CString RecordText(const WCHAR (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return CString(field, static_cast<int>(length));
}

// CopyRecordText of a whole string.
template <size_t N>
void CopyRecordText(WCHAR (&field)[N], const CString& text) {
  CopyRecordText(field, text.GetString(), text.GetLength());
}
