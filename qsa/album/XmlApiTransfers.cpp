// The media transfers of the album client: downloads and uploads of media files with the host's progress. Only
// http and https addresses are followed, uploads are multipart forms, and a close result never turns a failed
// transfer into a success.
#include "qsa/album/RkXmlApi.h"

#include "platform/fs/FileAttributes.h"
#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumRecordResponses.h"
#include "qsa/album/AlbumRequestExchange.h"
#include "qsa/album/AlbumServiceErrors.h"
#include "qsa/album/MediaTransferNames.h"
#include "qsa/album/MediaTypes.h"
#include "qsa/album/TransferProgressText.h"
#include "qsa/album/XmlApiMediaSteps.h"
#include "qsa/album/XmlApiSlotGuard.h"
#include "qsa/base/MessagePump.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

constexpr DWORD kDownloadMode = HTTPFILE_MODE_INTERACTIVE | HTTPFILE_MODE_CHECK_ONLINE;
constexpr DWORD kUploadMode = HTTPFILE_MODE_INTERACTIVE | HTTPFILE_MODE_SENT_IS_ENOUGH;
constexpr WCHAR kUploadContentType[] = u"multipart/form-data";
constexpr DWORD kAudioCode = 2;
constexpr DWORD kImageCode = 1;

// The addresses an uploaded item is asked for, in order; print only for pictures.
struct TUploadQuality {
  const WCHAR* name;
  DWORD quality;
};
constexpr TUploadQuality kUploadQualities[] = {{u"original", kQualityOriginal},
                                               {u"preview", kQualityPreview},
                                               {u"web", kQualityWeb},
                                               {u"thumbnail", kQualityThumbnail},
                                               {u"print", kQualityPrint}};

BOOL IsExistingFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path.GetString());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? TRUE : FALSE;
}

// The text of a caller's buffer, read no further than its size.
CString BufferText(const WCHAR* buffer, DWORD size) {
  if (buffer == nullptr) return CString();
  DWORD length = 0;
  while (length < size && buffer[length] != 0) ++length;
  return CString(buffer, static_cast<int>(length));
}

}  // namespace

struct XmlApiTransferSteps {
  // Whether the host offered any of the progress interfaces for the transfer in progress.
  static bool HasProgress(const CRkXmlApi& api) {
    return api.m_statusCallback || api.m_transferCallback || api.m_progressDialog;
  }

  // A host without progress interfaces still gets its window messages dispatched, and the transfer goes on.
  static HRESULT Report(CRkXmlApi& api, BYTE percent, CRkXmlApi::EProgressKind kind) {
    if (!HasProgress(api)) {
      PumpMessages(0, 0);
      return S_OK;
    }
    return api.ReportProgress(percent, FormatTransferProgressText(api.GetTransferStatus()), kind);
  }

  // The media item of the download, with its album's content loaded.
  static HRESULT FindDownloadItem(CRkXmlApi& api, DWORD albumId, DWORD mediaId, CComPtr<CRkFile>& file) {
    CRkAlbum* const album = api.SearchAlbum(albumId);
    if (album == nullptr) return E_FAIL;
    DWORD count = 0;
    const HRESULT hr = XmlApiMediaSteps::LoadContent(api, albumId, album, &count);
    if (FAILED(hr)) return hr;
    file = album->Lookup(mediaId);
    return file ? hr : E_FAIL;
  }

  // The upload's new item id from the answer; without one, the service's error is the last error and the result:
  // the error an envelope named, else the answer's own error number. The answer of a successful upload carries no
  // envelope, so the error its status check left is cleared.
  static HRESULT ReadNewMediaId(CRkXmlApi& api, IXMLDOMDocument* answer, DWORD& mediaId) {
    const LONG status = api.m_transport->ReadResponseStatus(answer);
    if (status < 0) return status;
    DWORD errorId = 0;
    if (SUCCEEDED(ReadUploadAnswer(answer, mediaId, errorId))) {
      api.m_transport->SetLastError(0, CString());
      return S_OK;
    }
    if (status > 0 && static_cast<DWORD>(status) != kAlbumServiceFatalError) {
      errorId = static_cast<DWORD>(status);
    } else {
      const WCHAR* const text = FindAlbumServiceErrorText(errorId);
      api.m_transport->SetLastError(errorId, text != nullptr ? CString(text) : CString());
    }
    return -static_cast<HRESULT>(errorId);
  }

  // The announcement of the upload: the address the file goes to.
  static HRESULT PrepareUpload(CRkXmlApi& api, const CString& path, TMediaInfo* media, CString& url) {
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(
        *api.m_transport, [&](IXMLDOMDocument** request) { return BuildPrepareUploadRequest(request, *media, path); },
        response);
    if (FAILED(hr)) return hr;
    url = BuildUploadUrl(XmlGetXPathText(response, u"zem/response/upload/url", u""), api.m_albumSiteUrl);
    return url.IsEmpty() ? E_FAIL : hr;
  }

  // The new item in the archive album, with its details; an id that is already cached is refused.
  static HRESULT CacheNewItem(CRkXmlApi& api, DWORD mediaId, TMediaInfo* media) {
    CRkAlbum* const archive = api.m_folders.FindAlbum(kArchiveId);
    if (archive == nullptr || api.m_folders.FindFile(mediaId) != nullptr) return E_FAIL;
    CRkFile* const file = new CRkFile;
    file->SetInfo(media, 0);
    archive->AddFile(file);
    return api.GetMediaDetail(mediaId, media);
  }

  // The item goes to its album: a sound to an image album, anything else moved out of the archive.
  static HRESULT PlaceNewItem(CRkXmlApi& api, DWORD albumId, DWORD mediaId, DWORD mediaType) {
    if (albumId == kArchiveId) return S_OK;
    const CRkAlbum* const album = api.m_folders.FindAlbum(albumId);
    if (album == nullptr) return E_FAIL;
    if (album->AcceptsImages() && mediaType == kAudioCode) return api.AddMediaToAlbum(albumId, mediaId);
    return api.MoveMedia(kArchiveId, albumId, mediaId);
  }

  // The new item's addresses; a failed exchange leaves an address as it was.
  static HRESULT ReadAddresses(CRkXmlApi& api, DWORD mediaId, DWORD mediaType) {
    for (const TUploadQuality& quality : kUploadQualities) {
      if (quality.quality == kQualityPrint && mediaType != kImageCode) continue;
      CComPtr<IXMLDOMDocument> request;
      const HRESULT built = BuildMediaUrlRequest(&request.p, mediaId, quality.name);
      if (FAILED(built)) return built;
      CComPtr<IXMLDOMDocument> response;
      if (FAILED(api.m_transport->SendRequest(request, &response.p))) continue;
      const CString url = XmlGetXPathText(response, u"zem/response/media/url", u"");
      CRkFile* const file = api.m_folders.FindFile(mediaId);
      if (file != nullptr && !url.IsEmpty()) file->SetUrl(quality.quality, url);
    }
    return S_OK;
  }

  static HRESULT Upload(CRkXmlApi& api, DWORD albumId, const CString& path, TMediaInfo* media) {
    if (api.m_folders.FindAlbum(albumId) == nullptr || api.m_folders.FindAlbum(kArchiveId) == nullptr) return E_FAIL;
    CString url;
    HRESULT hr = PrepareUpload(api, path, media, url);
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMDocument> answer;
    hr = api.UploadWithProgress(url, path, &answer.p);
    if (FAILED(hr)) return hr;
    DWORD mediaId = 0;
    hr = ReadNewMediaId(api, answer, mediaId);
    if (FAILED(hr)) return hr;
    media->mediaId = mediaId;
    hr = CacheNewItem(api, mediaId, media);
    if (FAILED(hr)) return hr;
    const DWORD mediaType = media->mediaType;
    hr = PlaceNewItem(api, albumId, mediaId, mediaType);
    if (FAILED(hr)) return hr;
    hr = ReadAddresses(api, mediaId, mediaType);
    return FAILED(hr) ? hr : S_OK;
  }
};

HRESULT STDMETHODCALLTYPE CRkXmlApi::DownloadMedia(DWORD albumId, DWORD mediaId, const WCHAR* targetFolder,
                                                   DWORD quality, WCHAR* path, DWORD pathSize) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || targetFolder == nullptr || m_albumSiteUrl.IsEmpty()) return E_FAIL;
    CComPtr<CRkFile> file;
    HRESULT hr = XmlApiTransferSteps::FindDownloadItem(*this, albumId, mediaId, file);
    if (FAILED(hr)) return hr;
    const TDownloadSource source = ChooseDownloadSource(*file, quality);
    const CString name = file->GetName();
    if (name.IsEmpty() || GetMediaTypeName(file->Info().mediaType).IsEmpty() || source.address.IsEmpty()) {
      return E_FAIL;
    }
    const CString url = BuildDownloadUrl(source.address, m_albumSiteUrl);
    if (url.IsEmpty()) return E_FAIL;
    const CString folder(targetFolder);
    const CString target = BuildDownloadTarget(folder, name, source.extension, BufferText(path, pathSize));
    if (!IsDownloadFolder(folder)) return E_FAIL;
    hr = DownloadWithProgress(url, target);
    if (SUCCEEDED(hr) && path != nullptr && static_cast<DWORD>(target.GetLength()) < pathSize) {
      for (int i = 0; i <= target.GetLength(); ++i) path[i] = target[i];
    }
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::UploadMedia(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || filePath == nullptr || filePath[0] == 0 || media == nullptr) return E_FAIL;
    return XmlApiTransferSteps::Upload(*this, albumId, CString(filePath), media);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::UploadImage(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn || filePath == nullptr || filePath[0] == 0) return E_FAIL;
    const CRkAlbum* const album = m_folders.FindAlbum(albumId);
    if (album == nullptr || !album->AcceptsImages()) return E_FAIL;
    return UploadMedia(albumId, filePath, media);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::OnDownloadProgress(CRkHttpFile*, BYTE percent, BYTE) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    return XmlApiTransferSteps::Report(*this, percent, EProgressKind::kDownload);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::OnUploadProgress(CRkHttpFile*, BYTE percent, BYTE) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    return XmlApiTransferSteps::Report(*this, percent, EProgressKind::kUpload);
  });
}

HRESULT CRkXmlApi::DownloadWithProgress(const CString& url, const CString& targetPath) {
  if (url.IsEmpty() || targetPath.IsEmpty()) return E_FAIL;
  if (!IsWebUrl(url)) return E_INVALIDARG;
  CString folder;
  CString fileName;
  SplitTargetPath(targetPath, folder, fileName);
  OpenProgress();
  const HRESULT hr = Download(url, folder, FALSE, &fileName, kDownloadMode);
  const HRESULT closed = CloseProgress(hr);
  return FAILED(hr) ? hr : closed;
}

HRESULT CRkXmlApi::UploadWithProgress(const CString& url, const CString& filePath, IXMLDOMDocument** response) {
  if (response == nullptr || filePath.IsEmpty() || url.IsEmpty()) return E_INVALIDARG;
  *response = nullptr;
  if (!IsWebUrl(url)) return E_INVALIDARG;
  if (!IsExistingFile(filePath)) return E_FAIL;
  ResetUpload();
  OpenProgress();
  HRESULT hr = UploadXML(url, filePath, response, TRUE, kUploadContentType, kUploadMode);
  // An answer that is no XML document comes back as a success without a document.
  if (SUCCEEDED(hr) && *response == nullptr) hr = E_FAIL;
  const HRESULT closed = CloseProgress(hr);
  if (FAILED(hr) || FAILED(closed)) {
    if (*response != nullptr) (*response)->Release();
    *response = nullptr;
  }
  return FAILED(hr) ? hr : closed;
}
