// The positions of media items, folders and albums in the cached lists, and moving them on the service; the cache
// is reordered only once the service confirmed the move.
#include <new>

#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumTreeRequests.h"
#include "qsa/album/RkXmlApi.h"
#include "qsa/album/XmlApiSlotGuard.h"

namespace {

// These values arrive from callers as a plain DWORD, so their numbers are part of the interface.
// The kind also decides what the parent id means: an album for media, a folder for albums, and
// nothing for folders.
enum EPositionKind : DWORD { kMediaInAlbum = 0, kFolderInTree = 1, kAlbumInFolder = 2 };

// Callers get -1 for an item that is not in the list, and otherwise the index unchanged, counted
// from 0.
LONG IndexAsPosition(DWORD index) { return index == kNoListIndex ? -1 : static_cast<LONG>(index); }

// A copy of the album's list with the item moved, holding its own references, to build the order request from
// before the album itself changes.
class CReorderedAlbum {
 public:
  // A failed allocation is not reported here; the null album makes Move return false, which ends
  // the operation before a request is built.
  explicit CReorderedAlbum(const CRkAlbum& album) : m_album(new (std::nothrow) CRkAlbum) {
    if (m_album == nullptr) return;
    for (DWORD i = 0; i < album.Count(); ++i) {
      CRkFile* const file = album.At(i);
      if (file == nullptr) continue;
      // The copy needs a reference of its own to each item, because it is released separately from
      // the album it was made from.
      file->AddRef();
      m_album->AddFile(file);
    }
    // The order request is built from this copy alone, so the copy has to carry the real album's
    // id.
    m_album->Info().albumId = album.GetRecordId();
  }
  CReorderedAlbum(const CReorderedAlbum&) = delete;
  CReorderedAlbum& operator=(const CReorderedAlbum&) = delete;
  ~CReorderedAlbum() {
    if (m_album != nullptr) m_album->Release();
  }
  // TRUE when the item is at the index afterwards.
  bool Move(DWORD mediaId, DWORD position) {
    // Comparing the index afterwards refuses a move that ended elsewhere: in a list of four items
    // the index is at most 3, so position 9 cannot pass.
    return m_album != nullptr && m_album->MoveTo(mediaId, position) && m_album->IndexOf(mediaId) == position;
  }
  const CRkAlbum* Get() const { return m_album; }

 private:
  CRkAlbum* const m_album;
};

}  // namespace

// The position starts at -1 and each branch changes it only when it finds the item, so the last
// line can turn every miss into E_FAIL. Media are looked up in the cache as it stands, while the
// folder and album kinds load the tree first.
HRESULT STDMETHODCALLTYPE CRkXmlApi::GetPosition(DWORD kind, DWORD parentId, DWORD itemId, LONG* position) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (position == nullptr) return E_POINTER;
    *position = -1;
    if (!m_loggedIn || itemId == 0) return E_FAIL;
    DWORD count = 0;
    if (kind == kMediaInAlbum) {
      const CRkAlbum* const album = m_folders.FindAlbum(parentId);
      if (album == nullptr) return E_FAIL;
      if (m_folders.FindFile(itemId) != nullptr) *position = IndexAsPosition(album->IndexOf(itemId));
    } else if (kind == kFolderInTree) {
      if (SUCCEEDED(LoadFolderTree(&count)) && count > 0 && m_folders.Lookup(itemId) != nullptr) {
        *position = IndexAsPosition(m_folders.IndexOf(itemId));
      }
    } else if (kind == kAlbumInFolder) {
      const CRkFolder* const folder =
          SUCCEEDED(LoadFolderTree(&count)) && count > 0 ? m_folders.Lookup(parentId) : nullptr;
      // An album that is cached but lies in another folder has no index in this one and stays at
      // -1.
      if (folder != nullptr && m_folders.FindAlbum(itemId) != nullptr) {
        *position = IndexAsPosition(folder->IndexOf(itemId));
      }
    } else {
      return E_FAIL;
    }
    return *position != -1 ? S_OK : E_FAIL;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::MoveToPosition(DWORD kind, DWORD parentId, DWORD itemId, DWORD position) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || itemId == 0) return E_FAIL;
    switch (kind) {
      case kMediaInAlbum:
        return MoveMediaPosition(parentId, itemId, position);
      case kFolderInTree:
        return MoveFolderPosition(itemId, position);
      case kAlbumInFolder:
        return MoveAlbumPosition(parentId, itemId, position);
      default:
        return E_FAIL;
    }
  });
}

// The service is sent the album's complete new order, not a single move. The order comes from the
// reordered copy, so a refused move or a failed exchange leaves the cached album as it was.
HRESULT CRkXmlApi::MoveMediaPosition(DWORD albumId, DWORD mediaId, DWORD position) {
  CRkAlbum* const album = m_folders.FindAlbum(albumId);
  if (album == nullptr || m_folders.FindFile(mediaId) == nullptr) return E_FAIL;
  CReorderedAlbum reordered(*album);
  if (!reordered.Move(mediaId, position)) return E_FAIL;
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  HRESULT hr = BuildMediaOrderRequest(&request, reordered.Get());
  if (SUCCEEDED(hr)) hr = Exchange(request, response);
  if (FAILED(hr)) return hr;
  return album->MoveTo(mediaId, position) ? hr : E_FAIL;
}

HRESULT CRkXmlApi::MoveFolderPosition(DWORD folderId, DWORD position) {
  DWORD count = 0;
  const HRESULT loaded = LoadFolderTree(&count);
  // The range is checked before the request, so a position the cached list could not follow is not
  // sent. With five folders the positions 0 to 4 pass.
  if (FAILED(loaded) || m_folders.Lookup(folderId) == nullptr || position >= m_folders.Count()) return E_FAIL;
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  // The request counts places from 1: position 0 is sent as 1, position 3 as 4.
  HRESULT hr = BuildMoveFolderRequest(&request, folderId, static_cast<int>(position) + 1);
  if (SUCCEEDED(hr)) hr = Exchange(request, response);
  if (FAILED(hr)) return hr;
  // The order of the checks matters: the folder at the position is read only after the move has
  // succeeded.
  return m_folders.MoveTo(folderId, position) && m_folders.At(position)->GetRecordId() == folderId ? hr : E_FAIL;
}

HRESULT CRkXmlApi::MoveAlbumPosition(DWORD folderId, DWORD albumId, DWORD position) {
  DWORD count = 0;
  const HRESULT loaded = LoadFolderTree(&count);
  CRkFolder* const folder = SUCCEEDED(loaded) ? m_folders.Lookup(folderId) : nullptr;
  // Finding the album in the cache is not enough; it must also lie in this folder, because the
  // move only reorders one folder's list.
  if (folder == nullptr || m_folders.FindAlbum(albumId) == nullptr || folder->IndexOf(albumId) == kNoListIndex ||
      position >= folder->Count()) {
    return E_FAIL;
  }
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  // As for folders, the place sent is one higher than the list index.
  HRESULT hr = BuildMoveAlbumRequest(&request, albumId, folderId, static_cast<int>(position) + 1);
  if (SUCCEEDED(hr)) hr = Exchange(request, response);
  if (FAILED(hr)) return hr;
  // Success needs the album to be at the wanted index afterwards, not just a completed move.
  return folder->MoveTo(albumId, position) && folder->IndexOf(albumId) == position ? hr : E_FAIL;
}
