/*
 * Keeps one media record, five address texts and a class id behind an interlocked reference count.
 * Records enter and leave as whole memory copies, and both address accessors go through one slot
 * selector, so reading and writing agree on which text a quality number means.
 */
#include "qsa/album/RkFile.h"

#include <cstring>

#include "platform/types/Interlocked.h"

CRkFile::CRkFile() = default;

HRESULT STDMETHODCALLTYPE CRkFile::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkFile::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CRkFile::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  // The count was saved in a local, so it can still be returned after the object is gone.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL CRkFile::GetInfo(TMediaInfo* info) const {
  if (info == nullptr) return FALSE;
  std::memcpy(info, &m_info, sizeof m_info);
  return TRUE;
}

BOOL CRkFile::SetInfo(const TMediaInfo* info, DWORD details) {
  if (info == nullptr) return FALSE;
  std::memcpy(&m_info, info, sizeof m_info);
  m_details = details;
  return TRUE;
}

CString& CRkFile::UrlSlot(DWORD quality) {
  switch (quality) {
    case kQualityThumbnail:
      return m_thumbnail;
    case kQualityWeb:
      return m_web;
    case kQualityPrint:
      return m_print;
    case kQualityPreview:
      return m_preview;
    default:
      return m_original;
  }
}

// The cast lets the const getter share the selector, which picks a member and changes nothing.
const CString& CRkFile::GetUrl(DWORD quality) const { return const_cast<CRkFile*>(this)->UrlSlot(quality); }

void CRkFile::SetUrl(DWORD quality, const CString& url) { UrlSlot(quality) = url; }

CString CRkFile::GetName() const { return RecordText(m_info.name); }

void CRkFile::SetClassId(const CString& classId) {
  // A caller can pass on an empty text without losing the id already held.
  if (!classId.IsEmpty()) m_classId = classId;
}
