// The fixed records that the album interface copies to and from the host as they stand: folders, albums, media
// items, the website information and the used limits. Packed, little-endian, zero-terminated UTF-16 texts.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"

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

// What the client knows of the user's website; the host sets whether media are deleted from the archive.
struct TWebsiteInfo {
  DWORD dwSize;
  BOOL bFlashWebsite;
  BOOL bDeleteFromArchive;
  DWORD dwReserved;
};

// The storage and traffic limits of the account, in the service's units.
struct TUsedLimits {
  DWORD dwSize;
  INT64 nSpaceMax;
  INT64 nSpaceUsed;
  INT64 nTrafficMax;
  INT64 nTrafficUsed;
};

#pragma pack(pop)

static_assert(sizeof(TFolderInfo) == 598 && offsetof(TFolderInfo, name) == 4 && offsetof(TFolderInfo, folderId) == 64 &&
              offsetof(TFolderInfo, description) == 68 && offsetof(TFolderInfo, albumCount) == 594);
static_assert(sizeof(TAlbumInfo) == 642 && offsetof(TAlbumInfo, albumId) == 64 && offsetof(TAlbumInfo, folderId) == 68 &&
              offsetof(TAlbumInfo, description) == 72 && offsetof(TAlbumInfo, mediaTypes) == 582);
static_assert(sizeof(TMediaInfo) == 830 && offsetof(TMediaInfo, description) == 204 &&
              offsetof(TMediaInfo, mediaId) == 714 && offsetof(TMediaInfo, mediaType) == 722 &&
              offsetof(TMediaInfo, fileSize) == 734 && offsetof(TMediaInfo, width) == 794 &&
              offsetof(TMediaInfo, height) == 798);
static_assert(sizeof(TWebsiteInfo) == 16 && offsetof(TWebsiteInfo, bFlashWebsite) == 4 &&
              offsetof(TWebsiteInfo, bDeleteFromArchive) == 8 && offsetof(TWebsiteInfo, dwReserved) == 12);
static_assert(sizeof(TUsedLimits) == 36 && offsetof(TUsedLimits, nSpaceMax) == 4 &&
              offsetof(TUsedLimits, nSpaceUsed) == 12 && offsetof(TUsedLimits, nTrafficMax) == 20 &&
              offsetof(TUsedLimits, nTrafficUsed) == 28);
