// A folder of the cached tree: its host record and its albums in the service's order.
#pragma once

#include "platform/com/Unknown.h"
#include "qsa/album/AlbumRecords.h"
#include "qsa/album/BaseTmpl.h"
#include "qsa/album/RkAlbum.h"

class CRkFolder : public BaseTmpl<CRkAlbum>, public IUnknown {
 public:
  // Zero-filled record, count 1.
  CRkFolder();

  // Only IID_IUnknown, answered with the IUnknown part.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  BOOL GetInfo(TFolderInfo* info) const;
  BOOL SetInfo(const TFolderInfo* info);
  const TFolderInfo& Info() const { return m_info; }
  DWORD GetRecordId() const { return m_info.folderId; }
  // Takes over the caller's reference.
  void AddAlbum(CRkAlbum* album) { Add(album); }

  // The first item with the id in any of the folder's albums, in list order; no reference added.
  CRkFile* FindFile(DWORD mediaId) const;
  // Removes and releases the item from the first album holding it; FALSE when none does.
  BOOL RemoveFile(DWORD mediaId);

 protected:
  ~CRkFolder() override = default;

 private:
  volatile LONG m_refs = 1;
  TFolderInfo m_info{};
};
