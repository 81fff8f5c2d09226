/*
 * Keeps one album record in a reference-counted object and answers questions about its type list.
 * SetInfo replaces the whole record. The two image tests count the entries before the first 0 and
 * search just those for the image type.
 */
#include "qsa/album/RkAlbum.h"

#include <cstring>

#include "platform/types/Interlocked.h"

namespace {

constexpr DWORD kAlbumImageType = 1;

}  // namespace

CRkAlbum::CRkAlbum() = default;

HRESULT STDMETHODCALLTYPE CRkAlbum::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkAlbum::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CRkAlbum::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  // The count is returned from the local copy, since m_refs is gone after the delete.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL CRkAlbum::SetInfo(const TAlbumInfo* info) {
  if (info == nullptr) return FALSE;
  std::memcpy(&m_info, info, sizeof m_info);
  return TRUE;
}

int CRkAlbum::TypeCount() const {
  int count = 0;
  while (count < kAlbumTypeSlots && m_info.mediaTypes[count] != 0) ++count;
  return count;
}

bool CRkAlbum::HasImageType(int count) const {
  for (int i = 0; i < count; ++i) {
    if (m_info.mediaTypes[i] == kAlbumImageType) return true;
  }
  return false;
}

BOOL CRkAlbum::AcceptsImages() const {
  const int count = TypeCount();
  // The lists {1} and {2, 1} pass; {2} and {1, 2, 3} do not.
  return count >= 1 && count <= 2 && HasImageType(count) ? TRUE : FALSE;
}

BOOL CRkAlbum::IsMixedWithoutImages() const {
  const int count = TypeCount();
  if (count < 2) return FALSE;
  // {2, 3} and {1, 2, 3} give TRUE, {1, 2} gives FALSE.
  return count > 2 || !HasImageType(count) ? TRUE : FALSE;
}
