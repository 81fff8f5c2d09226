/*
 * Searches and edits the cached tree by asking its folders in list order, with the first match
 * ending each walk. It also builds the archive folder, which has to be made while the tree is
 * still empty.
 */
#include "qsa/album/RkFolderTree.h"

#include <iterator>
#include <new>

namespace {

// The archive album takes every kind of media.
constexpr DWORD kArchiveAlbumTypes[] = {1, 2, 5, 1, 4};

}  // namespace

// Position 1 is index 0; position 0 is caught first because the unsigned subtraction would wrap.
CRkFolder* CRkFolderTree::FolderAt(DWORD position) const { return position == 0 ? nullptr : At(position - 1); }

CRkAlbum* CRkFolderTree::FindAlbum(DWORD albumId) const {
  for (DWORD i = 0; i < Count(); ++i) {
    if (CRkAlbum* const album = At(i)->Lookup(albumId)) return album;
  }
  return nullptr;
}

CRkFile* CRkFolderTree::FindFile(DWORD mediaId) const {
  for (DWORD i = 0; i < Count(); ++i) {
    if (CRkFile* const file = At(i)->FindFile(mediaId)) return file;
  }
  return nullptr;
}

BOOL CRkFolderTree::RemoveAlbum(DWORD albumId) {
  for (DWORD i = 0; i < Count(); ++i) {
    if (At(i)->Remove(albumId)) return TRUE;
  }
  return FALSE;
}

BOOL CRkFolderTree::RemoveFile(DWORD mediaId) {
  for (DWORD i = 0; i < Count(); ++i) {
    if (At(i)->RemoveFile(mediaId)) return TRUE;
  }
  return FALSE;
}

HRESULT CRkFolderTree::CreateArchiveFolder() {
  if (Count() != 0) return S_OK;
  CString name;
  name.LoadString(IDS_ARCHIVE_NAME);
  CRkFolder* const folder = new (std::nothrow) CRkFolder;
  CRkAlbum* const album = new (std::nothrow) CRkAlbum;
  // Either allocation may have succeeded alone, so whichever object exists is released.
  if (folder == nullptr || album == nullptr) {
    if (folder != nullptr) folder->Release();
    if (album != nullptr) album->Release();
    return E_FAIL;
  }
  TAlbumInfo& albumInfo = album->Info();
  albumInfo.albumId = kArchiveId;
  CopyRecordText(albumInfo.name, name);
  // The record starts zero-filled, so the entry after these types is the 0 that ends the list.
  for (size_t i = 0; i < std::size(kArchiveAlbumTypes); ++i) albumInfo.mediaTypes[i] = kArchiveAlbumTypes[i];
  folder->AddAlbum(album);

  TFolderInfo folderInfo{};
  folderInfo.folderId = kArchiveId;
  CopyRecordText(folderInfo.name, name);
  // Read after AddAlbum so that the archive album is already in the list.
  folderInfo.albumCount = folder->IdCount();
  folder->SetInfo(&folderInfo);
  Add(folder);
  return S_OK;
}
