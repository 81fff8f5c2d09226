/*
 * Keeps one folder record and a list of albums behind an interlocked reference count. Item lookups
 * and removals are handed to each album in list order, and the first album that answers ends the
 * walk.
 */
#include "qsa/album/RkFolder.h"

#include <cstring>

#include "platform/types/Interlocked.h"

CRkFolder::CRkFolder() = default;

HRESULT STDMETHODCALLTYPE CRkFolder::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkFolder::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG STDMETHODCALLTYPE CRkFolder::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  // The last reference deletes the folder, so no member may be touched after this line.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL CRkFolder::GetInfo(TFolderInfo* info) const {
  if (info == nullptr) return FALSE;
  std::memcpy(info, &m_info, sizeof m_info);
  return TRUE;
}

BOOL CRkFolder::SetInfo(const TFolderInfo* info) {
  if (info == nullptr) return FALSE;
  std::memcpy(&m_info, info, sizeof m_info);
  return TRUE;
}

CRkFile* CRkFolder::FindFile(DWORD mediaId) const {
  for (DWORD i = 0; i < Count(); ++i) {
    if (CRkFile* const file = At(i)->Lookup(mediaId)) return file;
  }
  return nullptr;
}

BOOL CRkFolder::RemoveFile(DWORD mediaId) {
  for (DWORD i = 0; i < Count(); ++i) {
    // Stops at the first hit: an item with the same id in a later album stays there.
    if (At(i)->Remove(mediaId)) return TRUE;
  }
  return FALSE;
}
