// An album of the cached tree: its host record and its media items in the service's order.
#pragma once

#include "platform/com/Unknown.h"
#include "qsa/album/AlbumRecords.h"
#include "qsa/album/BaseTmpl.h"
#include "qsa/album/RkFile.h"

class CRkAlbum : public BaseTmpl<CRkFile>, public IUnknown {
 public:
  // Zero-filled record, count 1.
  CRkAlbum();

  // Only IID_IUnknown, answered with the IUnknown part.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  BOOL SetInfo(const TAlbumInfo* info);
  const TAlbumInfo& Info() const { return m_info; }
  TAlbumInfo& Info() { return m_info; }
  DWORD GetRecordId() const { return m_info.albumId; }
  // Takes over the caller's reference.
  void AddFile(CRkFile* file) { Add(file); }

  // An image album: one or two types before the first 0 (ten looked at), one of them image.
  BOOL AcceptsImages() const;
  // At least two types, and either more than two or none of them image.
  BOOL IsMixedWithoutImages() const;

 protected:
  ~CRkAlbum() override = default;

 private:
  int TypeCount() const;
  bool HasImageType(int count) const;

  volatile LONG m_refs = 1;
  TAlbumInfo m_info{};
};
