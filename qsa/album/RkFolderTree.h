// The client's cached tree: its folders in the service's order, the lookups across folders and albums, and the
// archive folder that holds the media of no user album.
#pragma once

#include "qsa/album/BaseTmpl.h"
#include "qsa/album/RkFolder.h"

// The string that names the archive folder and album.
inline constexpr UINT IDS_ARCHIVE_NAME = 102;
// The record id of the archive folder and of its album.
inline constexpr DWORD kArchiveId = 0;

class CRkFolderTree : public BaseTmpl<CRkFolder> {
 public:
  // The folder at a position counted from 1; null for 0 or a position beyond the list.
  CRkFolder* FolderAt(DWORD position) const;
  // The first album with the id in any folder, in list order; no reference added.
  CRkAlbum* FindAlbum(DWORD albumId) const;
  // The first item with the id in any album of any folder; no reference added.
  CRkFile* FindFile(DWORD mediaId) const;
  // Removes and releases the album from the first folder holding it; FALSE when none does.
  BOOL RemoveAlbum(DWORD albumId);
  // Removes and releases the item from the first album holding it; FALSE when none does, also without folders.
  BOOL RemoveFile(DWORD mediaId);
  // Puts the archive folder with the archive album in front of an empty tree; a tree that holds folders is left as
  // it is. E_FAIL when the objects cannot be made.
  HRESULT CreateArchiveFolder();
};
