/*
 * Fills an album that holds no media yet through up to three exchanges with the service. The
 * content answer comes first; if it names a sound, two more requests fetch that sound's details
 * and address, and then the media elements of the first answer are added. Each step runs only if
 * the one before it succeeded, and items already added are not taken out again. LoadAlbumContent
 * is the entry point and turns the exceptions it catches into E_FAIL.
 */
#include "qsa/album/AlbumContentLoader.h"

#include <new>

#include "platform/com/ComPtr.h"
#include "platform/mfc/CException.h"
#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumTreeRequests.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

// One exchange: the request built by build and sent, its answer into response.
template <class Build>
HRESULT Exchange(CRkAlbumTransport& transport, Build build, CComPtr<IXMLDOMDocument>& response) {
  CComPtr<IXMLDOMDocument> request;
  HRESULT hr = build(&request.p);
  if (SUCCEEDED(hr)) hr = transport.SendRequest(request, &response.p);
  // After a failed build nothing has been sent, so the response passed to the log is still the
  // caller's untouched pointer.
  if (FAILED(hr)) {
    LogAlbumParseError(request);
    LogAlbumParseError(response);
  }
  return hr;
}

// The sound item: its details and its original-quality address.
HRESULT ReadSound(CRkAlbumTransport& transport, DWORD soundId, CRkFile& sound) {
  CComPtr<IXMLDOMDocument> detail;
  HRESULT hr = Exchange(
      transport, [soundId](IXMLDOMDocument** request) { return BuildMediaDetailRequest(request, soundId, CString()); },
      detail);
  if (FAILED(hr)) return hr;
  TMediaInfo& info = sound.Info();
  CString unused;
  // The answer is read into a copy so that only name, description and type reach the item. The id
  // stays the one that was asked for, even if the answer carries a different one or none, and the
  // size, dimensions and class id are dropped.
  TMediaInfo read = info;
  if (FAILED(ReadMediaDetail(detail, read, unused))) return E_FAIL;
  CopyRecordText(info.name, RecordText(read.name));
  CopyRecordText(info.description, RecordText(read.description));
  info.mediaType = read.mediaType;

  CComPtr<IXMLDOMDocument> address;
  hr = Exchange(
      transport, [soundId](IXMLDOMDocument** request) { return BuildMediaUrlRequest(request, soundId, u"original"); },
      address);
  if (FAILED(hr)) return hr;
  // An answer without an address is not a failure: the item gets an empty text for the original
  // quality.
  sound.SetUrl(kQualityOriginal, XmlGetXPathText(address, u"zem/response/media/url", u""));
  return S_OK;
}

HRESULT AddSound(CRkAlbumTransport& transport, IXMLDOMDocument* content, CRkAlbum& album) {
  DWORD soundId = 0;
  // A missing sound attribute reads as "0", which means an album without sound and is a success.
  // An id in the reserved range, from 0xFF000000 up, fails the whole load before any media element
  // is read.
  if (!ReadServiceMediaId(XmlGetXPathText(content, u"zem/response/album/sound/@id", u"0"), soundId)) return E_FAIL;
  if (soundId == 0) return S_OK;
  CRkFile* const sound = new (std::nothrow) CRkFile;
  if (sound == nullptr) return E_OUTOFMEMORY;
  sound->Info().mediaId = soundId;
  // The sound joins the album only once it is complete. Until AddFile this function holds the sole
  // reference and must release it on failure; afterwards the reference belongs to the album.
  const HRESULT hr = ReadSound(transport, soundId, *sound);
  if (FAILED(hr)) {
    sound->Release();
    return hr;
  }
  album.AddFile(sound);
  return S_OK;
}

HRESULT AddMedia(IXMLDOMDocument* content, CRkAlbum& album) {
  return ReadMediaNodes(content, u"zem/response/album/media", EMediaNodeFields::kContent, [&album](CRkFile* file) {
    album.AddFile(file);
    return S_OK;
  });
}

HRESULT ReadContent(CRkAlbumTransport& transport, DWORD albumId, CRkAlbum& album) {
  CComPtr<IXMLDOMDocument> content;
  HRESULT hr = Exchange(
      transport, [albumId](IXMLDOMDocument** request) { return BuildAlbumContentRequest(request, albumId); }, content);
  if (SUCCEEDED(hr)) hr = AddSound(transport, content, album);
  if (SUCCEEDED(hr)) hr = AddMedia(content, album);
  // Exchange has already logged its own failures. This line is needed for an answer that arrived
  // but that AddSound or AddMedia could not use.
  if (FAILED(hr)) LogAlbumParseError(content);
  return hr;
}

}  // namespace

HRESULT LoadAlbumContent(CRkAlbumTransport& transport, DWORD albumId, CRkAlbum* album, DWORD* count) {
  if (album == nullptr || count == nullptr) return E_FAIL;
  HRESULT hr = S_OK;
  // An album with at least one id is taken as loaded: no request is sent and the result is S_OK.
  if (album->IdCount() == 0) {
    try {
      hr = ReadContent(transport, albumId, *album);
    } catch (CException* raised) {
      // MFC exceptions are thrown as pointers, and the handler that ends one has to delete it.
      raised->Delete();
      hr = E_FAIL;
    } catch (const std::bad_alloc&) {
      hr = E_FAIL;
    }
  }
  *count = album->IdCount();
  return hr;
}
