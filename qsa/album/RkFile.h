// A media item of the cached album tree: its host record, its addresses by quality, and its class id.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/mfc/CString.h"
#include "qsa/album/AlbumRecords.h"

// The qualities a media item's addresses are asked by; any other number means the original.
enum EMediaQuality : DWORD {
  kQualityThumbnail = 1,
  kQualityWeb = 2,
  kQualityPrint = 3,
  kQualityPreview = 4,
  kQualityOriginal = 5,
};

class CRkFile final : public IUnknown {
 public:
  // Zero-filled record, count 1.
  CRkFile();
  CRkFile(const CRkFile&) = delete;
  CRkFile& operator=(const CRkFile&) = delete;

  // Only IID_IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  BOOL GetInfo(TMediaInfo* info) const;
  BOOL SetInfo(const TMediaInfo* info, DWORD details);
  const TMediaInfo& Info() const { return m_info; }
  TMediaInfo& Info() { return m_info; }
  // 1 once the item's details were read.
  DWORD HasDetails() const { return m_details; }
  const CString& GetUrl(DWORD quality) const;
  void SetUrl(DWORD quality, const CString& url);
  CString GetName() const;
  const CString& GetClassId() const { return m_classId; }
  // An empty text leaves the class id as it is.
  void SetClassId(const CString& classId);
  DWORD GetRecordId() const { return m_info.mediaId; }

 private:
  ~CRkFile() = default;
  CString& UrlSlot(DWORD quality);

  volatile LONG m_refs = 1;
  TMediaInfo m_info{};
  CString m_preview;
  CString m_web;
  CString m_thumbnail;
  CString m_original;
  CString m_print;
  DWORD m_details = 0;
  CString m_classId;
};
