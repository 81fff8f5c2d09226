// The album interface of the central service object: log-in and session, folders, albums and media of the user's
// online albums, transfers, account facts and the service's last error. The host calls it by slot, in this order.
#pragma once

#include "orvekqsa/AlbumRecords.h"
#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

// Ids are the service's 32-bit ids; Get...Info positions count from 1, GetPosition and MoveToPosition from 0.
// Kinds of GetPosition and MoveToPosition: 0 a media item in an album, 1 a folder, 2 an album in a folder.
struct IRkQsaSyncInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Login(IUnknown* callback, const WCHAR* serviceUrl, const WCHAR* loginName,
                                          const WCHAR* password) = 0;
  virtual HRESULT STDMETHODCALLTYPE Logout() = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadFolderTree(DWORD* folderCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFolderInfo(DWORD position, TFolderInfo* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaCount(DWORD albumId, DWORD* mediaCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAlbumInfo(DWORD folderId, DWORD position, TAlbumInfo* album) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaInfo(DWORD albumId, DWORD position, TMediaInfo* media) = 0;
  // Kept free; always E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // quality: 1 thumbnail, 2 web, 3 print, 4 preview, any other the original. path may be null; on success it gets
  // the saved file's path when that fits into pathSize characters.
  virtual HRESULT STDMETHODCALLTYPE DownloadMedia(DWORD albumId, DWORD mediaId, const WCHAR* targetFolder,
                                                  DWORD quality, WCHAR* path, DWORD pathSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE UploadMedia(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteMedia(DWORD mediaId) = 0;
  // oldAlbumId 0 is the archive.
  virtual HRESULT STDMETHODCALLTYPE MoveMedia(DWORD oldAlbumId, DWORD newAlbumId, DWORD mediaId) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAlbum(TAlbumInfo* album) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFolder(TFolderInfo* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaDetail(DWORD mediaId, TMediaInfo* media) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUserDetail(WCHAR* buffer, DWORD bufferSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAlbumCount(DWORD folderId, DWORD* albumCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteFolder(DWORD folderId, BOOL withAlbums) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteAlbum(DWORD albumId, BOOL withMedia) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolder(TFolderInfo* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAlbum(TAlbumInfo* album) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowAlbumManager() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLastError(DWORD* errorId, WCHAR* buffer, DWORD bufferSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUsedLimits(TUsedLimits* limits) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWebsiteInfo(TWebsiteInfo* website) = 0;
  virtual HRESULT STDMETHODCALLTYPE UploadImage(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddMediaToAlbum(DWORD albumId, DWORD mediaId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAlbumProperty(DWORD albumId, BOOL audioBackground) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveToPosition(DWORD kind, DWORD parentId, DWORD itemId, DWORD position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(DWORD kind, DWORD parentId, DWORD itemId, LONG* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWebsiteInfo(const TWebsiteInfo* website) = 0;
  // attach set: the pointer is taken over or borrowed without a reference (null clears without releasing); attach
  // clear: a reference is added to a new pointer and the old one released.
  virtual void STDMETHODCALLTYPE SetNotifyCallback(IUnknown* callback, bool attach) = 0;
  // No reference is added.
  virtual IUnknown* STDMETHODCALLTYPE GetNotifyCallback() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAlbum2(TAlbumInfo* album) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolder2(TFolderInfo* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHtmlExportCode(DWORD albumId, WCHAR* buffer, DWORD bufferSize) = 0;
};

// {FABA3977-0A3A-4D05-A055-D8078D282A04}
inline constexpr IID IID_IRkQsaSyncInfo = {
    0xFABA3977, 0x0A3A, 0x4D05, {0xA0, 0x55, 0xD8, 0x07, 0x8D, 0x28, 0x2A, 0x04}};
