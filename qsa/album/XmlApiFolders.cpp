// The folder and album operations of the album client: the tree load, the records by position, and creating,
// changing and deleting folders and albums, the cache following what the service confirmed.
#include <cstring>
#include <new>

#include "qsa/album/AlbumContentLoader.h"
#include "qsa/album/AlbumRecordResponses.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumTreeReader.h"
#include "qsa/album/AlbumTreeRequests.h"
#include "qsa/album/MediaTypes.h"
#include "qsa/album/RkXmlApi.h"
#include "qsa/album/XmlApiSlotGuard.h"

namespace {

// The result of a step that failed: its own failure, or E_FAIL when it held a success.
HRESULT FailureOf(HRESULT hr) { return FAILED(hr) ? hr : E_FAIL; }

// An object of the cache kept alive while an operation works through it, whatever the cache does meanwhile.
template <class T>
class CHeld {
 public:
  // Adds its own reference and gives it back in the destructor, so an early return cannot lose it.
  // A null object is allowed and counts nothing.
  explicit CHeld(T* object) : m_object(object) {
    if (m_object != nullptr) m_object->AddRef();
  }
  // A copy would release the same reference twice.
  CHeld(const CHeld&) = delete;
  CHeld& operator=(const CHeld&) = delete;
  ~CHeld() {
    if (m_object != nullptr) m_object->Release();
  }
  T* operator->() const { return m_object; }

 private:
  T* const m_object;
};

}  // namespace

HRESULT STDMETHODCALLTYPE CRkXmlApi::LoadFolderTree(DWORD* folderCount) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (folderCount == nullptr) return E_POINTER;
    // Has to come before BuildFolderTree, because the archive folder is added only to an empty
    // tree.
    HRESULT hr = m_folders.CreateArchiveFolder();
    // The request is sent only while no tree document is held. BuildFolderTree below still runs on
    // the held document in each call that gets that far.
    if (m_treeDocument == nullptr) {
      CComPtr<IXMLDOMDocument> request;
      CComPtr<IXMLDOMDocument> response;
      hr = BuildFolderTreeRequest(&request);
      if (FAILED(hr)) return hr;
      hr = Exchange(request, response);
      if (FAILED(hr)) return hr;
      // Another success code, such as S_FALSE, leaves no document behind; the call then returns
      // that code without writing the folder count.
      if (hr == S_OK) m_treeDocument = response;
    }
    if (hr != S_OK || m_treeDocument == nullptr) return hr;
    hr = BuildFolderTree(m_treeDocument, m_folders);
    *folderCount = m_folders.IdCount();
    return hr;
  });
}

HRESULT CRkXmlApi::RequireFolderTree() {
  if (m_folders.IdCount() != 0 && m_treeDocument != nullptr) return S_OK;
  // Starts at 0 because LoadFolderTree can return a success without writing it; the check below
  // then treats that as a failed load.
  DWORD count = 0;
  const HRESULT hr = LoadFolderTree(&count);
  if (SUCCEEDED(hr) && count > 0 && m_treeDocument != nullptr) return S_OK;
  // A success that brought no usable tree becomes E_FAIL here, so callers need to test only for
  // FAILED.
  return FailureOf(hr);
}

CRkAlbum* CRkXmlApi::SearchAlbum(DWORD albumId) const {
  // Runs opposite to FindAlbum: if the folders at index 0 and 2 both hold album 7, this returns
  // the one from index 2 and FindAlbum the one from index 0. The counter stays one above the
  // index, so the unsigned loop can end at 0.
  for (DWORD i = m_folders.Count(); i > 0; --i) {
    const CRkFolder* const folder = m_folders.At(i - 1);
    if (folder == nullptr) return nullptr;
    if (CRkAlbum* const album = folder->Lookup(albumId)) return album;
  }
  return nullptr;
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetFolderInfo(DWORD position, TFolderInfo* folder) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || position == 0) return E_FAIL;
    const HRESULT hr = RequireFolderTree();
    if (FAILED(hr)) return hr;
    // Positions count from 1: with three folders, 3 reads index 2 and 4 is refused.
    if (position > m_folders.IdCount()) return E_FAIL;
    const CRkFolder* const cached = m_folders.At(position - 1);
    if (cached == nullptr || folder == nullptr) return E_FAIL;
    return cached->GetInfo(folder) ? S_OK : E_FAIL;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetAlbumInfo(DWORD folderId, DWORD position, TAlbumInfo* album) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || position == 0) return E_FAIL;
    const HRESULT hr = RequireFolderTree();
    if (FAILED(hr)) return hr;
    const CRkFolder* const folder = m_folders.Lookup(folderId);
    // The position is not compared with a count here; At gives null beyond the list, and the check
    // below turns that into E_FAIL.
    const CRkAlbum* const cached = folder != nullptr ? folder->At(position - 1) : nullptr;
    if (cached == nullptr || album == nullptr) return E_FAIL;
    std::memcpy(album, &cached->Info(), sizeof(TAlbumInfo));
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetAlbumCount(DWORD folderId, DWORD* albumCount) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (albumCount == nullptr) return E_POINTER;
    DWORD folders = 0;
    // Goes through LoadFolderTree rather than RequireFolderTree, so the tree is built again from
    // its document before the albums are counted. The folder count is needed only as the call's
    // output argument.
    const HRESULT hr = LoadFolderTree(&folders);
    if (FAILED(hr)) return hr;
    const CRkFolder* const folder = m_folders.Lookup(folderId);
    if (folder == nullptr) return E_FAIL;
    *albumCount = folder->IdCount();
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::CreateFolder(TFolderInfo* folder) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (folder == nullptr) return E_POINTER;
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    HRESULT hr = BuildCreateFolderRequest(&request, *folder);
    if (SUCCEEDED(hr)) hr = Exchange(request, response);
    if (FAILED(hr)) return hr;
    CRkFolder* const created = new (std::nothrow) CRkFolder;
    // The order matters: the object is made first, then the response is read into the caller's
    // record, and that record is stored last. The cache and the caller therefore end with the same
    // values.
    if (created == nullptr || FAILED(ReadCreatedFolder(response, *folder)) || !created->SetInfo(folder)) {
      if (created != nullptr) created->Release();
      LogAlbumParseError(request);
      LogAlbumParseError(response);
      return E_FAIL;
    }
    // The list takes over the reference the object was created with, so there is no Release on
    // this path.
    m_folders.Add(created);
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::CreateAlbum(TAlbumInfo* album) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (album == nullptr) return E_POINTER;
    // An album without a first media type, or whose types give no text, is refused before any
    // request is built.
    if (album->mediaTypes[0] == 0 || GetAlbumMediaTypeText(*album).IsEmpty()) return E_FAIL;
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    HRESULT hr = BuildCreateAlbumRequest(&request, *album);
    if (SUCCEEDED(hr)) hr = Exchange(request, response);
    if (FAILED(hr)) return hr;
    // The parent is looked up after the response was read, so it is the folder id in the record at
    // that point that decides where the album goes.
    CRkFolder* const folder = SUCCEEDED(ReadCreatedAlbum(response, *album)) ? m_folders.Lookup(album->folderId) : nullptr;
    // No album is made without a parent, so a null here covers an unreadable response, an unknown
    // folder and a failed allocation alike.
    CRkAlbum* const created = folder != nullptr ? new (std::nothrow) CRkAlbum : nullptr;
    if (created == nullptr || !created->SetInfo(album)) {
      if (created != nullptr) created->Release();
      LogAlbumParseError(request);
      LogAlbumParseError(response);
      return E_FAIL;
    }
    folder->AddAlbum(created);
    return hr;
  });
}

// Sends the change, reads the answer into the caller's record and copies that record into the
// cached folder. A cached folder that cannot be found after the service's answer gives E_FAIL and
// logs both documents.
HRESULT CRkXmlApi::ChangeFolder(TFolderInfo* folder, bool named) {
  if (!m_loggedIn) return E_FAIL;
  if (folder == nullptr) return E_POINTER;
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  HRESULT hr = named ? BuildSetFolderRequest(&request, *folder) : BuildSetFolder2Request(&request, *folder);
  if (SUCCEEDED(hr)) hr = Exchange(request, response);
  if (FAILED(hr)) return hr;
  DWORD count = 0;
  CRkFolder* cached = nullptr;
  // The tree is loaded before the lookup, and the record is stored after it, so the build from the
  // held document cannot overwrite the changed values.
  if (SUCCEEDED(ReadChangedFolder(response, *folder)) && SUCCEEDED(LoadFolderTree(&count))) {
    cached = m_folders.Lookup(folder->folderId);
  }
  if (cached == nullptr || !cached->SetInfo(folder)) {
    LogAlbumParseError(request);
    LogAlbumParseError(response);
    return E_FAIL;
  }
  return hr;
}

HRESULT CRkXmlApi::ChangeAlbum(TAlbumInfo* album, bool named) {
  if (!m_loggedIn) return E_FAIL;
  if (album == nullptr) return E_POINTER;
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  HRESULT hr = named ? BuildSetAlbumRequest(&request, *album) : BuildSetAlbum2Request(&request, *album);
  if (SUCCEEDED(hr)) hr = Exchange(request, response);
  if (FAILED(hr)) return hr;
  // Unlike ChangeFolder, this does not load the tree first: the album must already be in the
  // cache.
  CRkAlbum* const cached = SUCCEEDED(ReadChangedAlbum(response, *album)) ? m_folders.FindAlbum(album->albumId) : nullptr;
  if (cached == nullptr || !cached->SetInfo(album)) {
    LogAlbumParseError(request);
    LogAlbumParseError(response);
    return E_FAIL;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetFolder(TFolderInfo* folder) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT { return ChangeFolder(folder, true); });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetFolder2(TFolderInfo* folder) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT { return ChangeFolder(folder, false); });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetAlbum(TAlbumInfo* album) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT { return ChangeAlbum(album, true); });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetAlbum2(TAlbumInfo* album) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT { return ChangeAlbum(album, false); });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::DeleteFolder(DWORD folderId, BOOL withAlbums) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (withAlbums) {
      DWORD count = 0;
      const HRESULT loaded = LoadFolderTree(&count);
      CRkFolder* const folder = SUCCEEDED(loaded) && count > 0 ? m_folders.Lookup(folderId) : nullptr;
      // Keeps the folder alive through the nested deletions, which work on the same tree.
      const CHeld<CRkFolder> held(folder);
      // Takes the first album each time, since every successful round shortens the list. The
      // folder itself is deleted only after this loop, so a failed album ends the operation with
      // the folder still in place.
      while (folder != nullptr && folder->Count() > 0) {
        const DWORD before = folder->Count();
        const CRkAlbum* const album = folder->At(0);
        if (album == nullptr) return E_FAIL;
        // A nonzero withAlbums is passed on as withMedia, so the albums' items are deleted too.
        const HRESULT hr = DeleteAlbum(album->GetRecordId(), withAlbums);
        if (FAILED(hr)) return hr;
        // An album that another folder's album of the same id shadows is never taken out of this folder.
        if (folder->Count() >= before) return E_FAIL;
      }
    }
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    HRESULT hr = BuildDeleteFolderRequest(&request, folderId);
    // Goes to the transport directly, so unlike with Exchange a failure does not log the
    // documents.
    if (SUCCEEDED(hr)) hr = m_transport->SendRequest(request, &response);
    if (FAILED(hr)) return hr;
    // The cache is changed only after the service accepted the deletion; a folder the cache did
    // not hold gives E_FAIL.
    return m_folders.Remove(folderId) ? S_OK : E_FAIL;
  });
}

HRESULT CRkXmlApi::DeleteAlbumMedia(DWORD albumId) {
  CRkAlbum* const album = m_folders.FindAlbum(albumId);
  if (album == nullptr) return E_FAIL;
  // DeleteMedia changes the cache while this loop still reads the album, so the album is held
  // until the end.
  const CHeld<CRkAlbum> held(album);
  DWORD count = 0;
  // The archive has its own loader; every other album is loaded by its id. A failed load keeps the
  // loop below from starting.
  HRESULT hr = albumId == kArchiveId ? LoadArchiveContent(*m_transport, album, &count, nullptr)
                                     : LoadAlbumContent(*m_transport, albumId, album, &count);
  // Fixed before the loop so that the percentage rises as the list shrinks: four items report 0,
  // 25, 50 and 75. A total of 0 is not divided by, because the loop then has no round.
  const DWORD total = album->Count();
  for (DWORD deleted = 0; SUCCEEDED(hr) && album->Count() > 0; ++deleted) {
    const CRkFile* const file = album->At(0);
    if (file == nullptr) return E_FAIL;
    ReportProgress(100 * deleted / total, file->GetName(), EProgressKind::kDownload);
    // The count is taken before the deletion, which must lower it for the loop to make progress.
    // The file pointer is not used after DeleteMedia, as the item may be gone by then.
    const DWORD before = album->Count();
    hr = DeleteMedia(file->GetRecordId());
    // An item that another album's item of the same id shadows is never taken out of this album.
    if (SUCCEEDED(hr) && album->Count() >= before) hr = E_FAIL;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::DeleteAlbum(DWORD albumId, BOOL withMedia) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    OpenProgress();
    const HRESULT media = withMedia ? DeleteAlbumMedia(albumId) : S_OK;
    // Closed before the media result is looked at, so a failed item does not leave the host's
    // progress open.
    CloseProgress(S_OK);
    // The album's own request is not sent when an item failed; items deleted before that stay
    // deleted.
    if (FAILED(media)) return media;
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    HRESULT hr = BuildDeleteAlbumRequest(&request, albumId);
    if (SUCCEEDED(hr)) hr = m_transport->SendRequest(request, &response);
    if (FAILED(hr)) return hr;
    return m_folders.RemoveAlbum(albumId) ? S_OK : E_FAIL;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetAlbumProperty(DWORD albumId, BOOL audioBackground) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // Id 0 belongs to the archive album, whose properties cannot be set here.
    if (!m_loggedIn || albumId == 0) return E_FAIL;
    const CRkAlbum* const album = m_folders.FindAlbum(albumId);
    // The media types are judged from the cached record, so an album not yet in the cache is
    // refused without asking the service.
    if (album == nullptr || !album->IsMixedWithoutImages()) return E_FAIL;
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildSetAlbumPropertyRequest(&request, albumId, audioBackground);
    // The setting goes to the service alone; the cached album record is left unchanged.
    return SUCCEEDED(hr) ? Exchange(request, response) : hr;
  });
}
