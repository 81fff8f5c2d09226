// The media operations of the album client: listing, details, deleting, moving and adding media items. The cache
// changes only after the service has confirmed a change, and only when it can take the change whole.
#include "qsa/album/XmlApiMediaSteps.h"

#include <cstring>

#include "qsa/album/AlbumContentLoader.h"
#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumRequestExchange.h"
#include "qsa/album/XmlApiSlotGuard.h"

// The progress object is needed only for the archive list; it stays on the stack because the
// loader calls it while it reads.
HRESULT XmlApiMediaSteps::LoadContent(CRkXmlApi& api, DWORD albumId, CRkAlbum* album, DWORD* count) {
  if (albumId == kArchiveId) {
    CRkXmlApi::CArchiveProgress progress(api);
    return LoadArchiveContent(*api.m_transport, album, count, &progress);
  }
  return LoadAlbumContent(*api.m_transport, albumId, album, count);
}

// The tree has to be there before the search, because the search works on the cached folders. The
// album is cleared first and set only after its content has loaded, so a failure at any step
// leaves the caller with null.
HRESULT XmlApiMediaSteps::LoadedAlbum(CRkXmlApi& api, DWORD albumId, CRkAlbum*& album, DWORD& count) {
  album = nullptr;
  HRESULT hr = api.RequireFolderTree();
  if (FAILED(hr)) return hr;
  CRkAlbum* const found = api.SearchAlbum(albumId);
  if (found == nullptr) return E_FAIL;
  hr = LoadContent(api, albumId, found, &count);
  if (SUCCEEDED(hr)) album = found;
  return hr;
}

// The media record must be filled before the call: it is the starting point for the copy that the
// answer is read into. Fields the reader does not set therefore keep their cached values, and a
// failed read leaves both the caller's record and the cached item as they were.
HRESULT XmlApiMediaSteps::ReadDetails(CRkXmlApi& api, DWORD mediaId, CRkFile& file, TMediaInfo* media) {
  CComPtr<IXMLDOMDocument> response;
  const HRESULT hr = BuildAndSend(
      *api.m_transport,
      [&](IXMLDOMDocument** request) { return BuildMediaDetailRequest(request, mediaId, file.GetClassId()); },
      response);
  if (FAILED(hr)) return hr;
  TMediaInfo read;
  std::memcpy(&read, media, sizeof read);
  CString classId;
  if (FAILED(ReadMediaDetail(response, read, classId))) return E_FAIL;
  // An answer without an id is taken as the requested item. Asked for 42, an answer with 0 becomes
  // 42 and passes, while an answer with 43 ends in E_FAIL before anything is written back.
  if (read.mediaId == 0) read.mediaId = mediaId;
  if (read.mediaId != mediaId) return E_FAIL;
  std::memcpy(media, &read, sizeof read);
  file.SetClassId(classId);
  file.SetInfo(media, 1);
  return hr;
}

void XmlApiMediaSteps::AppendOnce(CRkAlbum& album, CRkFile* file) {
  // The check comes before AddRef, so a duplicate leaves the reference count alone.
  if (album.Lookup(file->GetRecordId()) != nullptr) return;
  file->AddRef();
  album.AddFile(file);
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaCount(DWORD albumId, DWORD* mediaCount) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (mediaCount == nullptr) return E_POINTER;
    CRkAlbum* album = nullptr;
    DWORD count = 0;
    const HRESULT hr = XmlApiMediaSteps::LoadedAlbum(*this, albumId, album, count);
    // The caller's count is written only after a successful load.
    if (FAILED(hr)) return hr;
    *mediaCount = count;
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaInfo(DWORD albumId, DWORD position, TMediaInfo* media) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || position == 0) return E_FAIL;
    CRkAlbum* album = nullptr;
    DWORD count = 0;
    const HRESULT hr = XmlApiMediaSteps::LoadedAlbum(*this, albumId, album, count);
    if (FAILED(hr)) return hr;
    // Positions count from 1 here and the list from 0: position 1 reads At(0). Position 0 is
    // refused above because the subtraction would wrap round to the largest DWORD. A position with
    // no item behind it gives null and so E_FAIL.
    const CRkFile* const file = album->At(position - 1);
    if (file == nullptr) return E_FAIL;
    return file->GetInfo(media) ? S_OK : E_FAIL;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaDetail(DWORD mediaId, TMediaInfo* media) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // The smart pointer keeps the item alive during the exchange in ReadDetails, even if the cache
    // drops it meanwhile.
    CComPtr<CRkFile> file = m_folders.FindFile(mediaId);
    if (!file || !file->GetInfo(media)) return E_FAIL;
    // Details are fetched only for an item that lacks them; otherwise the record just filled from
    // the cache is the answer.
    if (file->HasDetails()) return S_OK;
    return XmlApiMediaSteps::ReadDetails(*this, mediaId, *file, media);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::DeleteMedia(DWORD mediaId) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    const CRkFile* const file = m_folders.FindFile(mediaId);
    if (file == nullptr) return E_FAIL;
    // The class id is copied before the exchange because the item is held by a plain pointer,
    // which is not used again once the request is under way.
    const CString classId = file->GetClassId();
    // The website setting picks the request: deletion from the archive also has to name the item's
    // class, the other one needs the id alone.
    const bool fromArchive = m_websiteInfo.bDeleteFromArchive != 0;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(
        *m_transport,
        [&](IXMLDOMDocument** request) {
          return fromArchive ? BuildDeleteArchiveMediaRequest(request, mediaId, classId)
                             : BuildDeleteMediaRequest(request, mediaId);
        },
        response);
    if (FAILED(hr)) return hr;
    // E_FAIL at this point means the service has deleted the item but the cache no longer held it.
    return m_folders.RemoveFile(mediaId) ? S_OK : E_FAIL;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::MoveMedia(DWORD oldAlbumId, DWORD newAlbumId, DWORD mediaId) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    CRkAlbum* const from = m_folders.FindAlbum(oldAlbumId);
    CRkAlbum* const to = m_folders.FindAlbum(newAlbumId);
    // This reference must outlive the removal from the source album, which may otherwise give up
    // the last one before the target has taken its own.
    CComPtr<CRkFile> file = m_folders.FindFile(mediaId);
    // Everything the cache change will need is checked before the service is asked, including that
    // the item really is in the album it is to leave.
    if (from == nullptr || to == nullptr || !file || from->Lookup(mediaId) == nullptr) return E_FAIL;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(
        *m_transport,
        [&](IXMLDOMDocument** request) { return BuildMoveMediaRequest(request, newAlbumId, oldAlbumId, mediaId); },
        response);
    if (FAILED(hr)) return hr;
    // The albums may have changed while the exchange pumped the thread's messages.
    CRkAlbum* const source = m_folders.FindAlbum(oldAlbumId);
    CRkAlbum* const target = m_folders.FindAlbum(newAlbumId);
    // Both albums are checked before Remove runs, so the item does not leave its source when there
    // is no target to take it.
    if (source == nullptr || target == nullptr || !source->Remove(mediaId)) return E_FAIL;
    XmlApiMediaSteps::AppendOnce(*target, file);
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::AddMediaToAlbum(DWORD albumId, DWORD mediaId) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // The archive cannot be a target here, since the operation takes the item out of the archive.
    if (!m_loggedIn || albumId == kArchiveId) return E_FAIL;
    const CRkAlbum* const album = m_folders.FindAlbum(albumId);
    if (album == nullptr || !album->AcceptsImages()) return E_FAIL;
    CComPtr<CRkFile> file = m_folders.FindFile(mediaId);
    // The archive must be cached as well, because the item is removed from it after the exchange.
    if (!file || m_folders.FindAlbum(kArchiveId) == nullptr) return E_FAIL;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(
        *m_transport, [&](IXMLDOMDocument** request) { return BuildAddMediaToAlbumRequest(request, albumId, mediaId); },
        response);
    if (FAILED(hr)) return hr;
    // Both albums are looked up again after the exchange, as in MoveMedia.
    CRkAlbum* const archive = m_folders.FindAlbum(kArchiveId);
    CRkAlbum* const target = m_folders.FindAlbum(albumId);
    if (archive == nullptr || target == nullptr) return E_FAIL;
    // The result is ignored on purpose of the flow: an item that was not in the archive still goes
    // into the target album.
    archive->Remove(mediaId);
    XmlApiMediaSteps::AppendOnce(*target, file);
    return hr;
  });
}
