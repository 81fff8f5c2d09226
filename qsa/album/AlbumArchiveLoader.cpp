#include "qsa/album/AlbumArchiveLoader.h"

#include <new>

#include "platform/com/ComPtr.h"
#include "platform/mfc/CException.h"
#include "qsa/album/AlbumAccessRequests.h"
#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

// Where the pages stand: the next item number to ask for, the number of items the service announced, and the next
// id for an item without one. The album starts empty and the service's ids never lie in the reserved range, so the
// ids below the top that were not given yet are free.
struct TArchivePages {
  DWORD next = 1;
  DWORD total = kArchivePageSize;
  DWORD nextSynthetic = 0xFFFFFFFF;
};

DWORD ArchiveItemCap() {
  const int cap = ReadSettingInt(kAlbumApiSection, kArchiveMaxItemsKey, kArchiveMaxItemsDefault);
  return cap < 0 ? 0 : static_cast<DWORD>(cap);
}

// The next free id of the reserved range; 0 when the range is used up.
DWORD TakeSyntheticId(TArchivePages& pages) {
  return pages.nextSynthetic < kSyntheticMediaIdFirst ? 0 : pages.nextSynthetic--;
}

HRESULT AddPageMedia(IXMLDOMDocument* page, CRkAlbum& album, TArchivePages& pages) {
  return ReadMediaNodes(page, u"zem/response/media", EMediaNodeFields::kWithClassId, [&](CRkFile* file) {
    if (file->Info().mediaId == 0) file->Info().mediaId = TakeSyntheticId(pages);
    if (file->Info().mediaId == 0) {
      file->Release();
      return E_FAIL;
    }
    album.AddFile(file);
    return S_OK;
  });
}

// The page's announced position and size; E_FAIL when they lie outside 0 to the cap.
HRESULT ReadPagePosition(IXMLDOMDocument* page, DWORD cap, TArchivePages& pages) {
  const INT64 from = ReadResponseNumber(page, u"zem/response/items/@from", u"0");
  const INT64 total = ReadResponseNumber(page, u"zem/response/items/@max", u"0");
  if (from < 0 || total < 0 || from > cap || total > cap) return E_FAIL;
  pages.next = static_cast<DWORD>(from) + kArchivePageSize;
  pages.total = static_cast<DWORD>(total);
  return S_OK;
}

HRESULT ReadPage(CRkAlbumTransport& transport, CRkAlbum& album, DWORD cap, TArchivePages& pages) {
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> page;
  HRESULT hr = BuildArchiveListRequest(&request.p, static_cast<int>(pages.next));
  if (SUCCEEDED(hr)) hr = transport.SendRequest(request, &page.p);
  if (SUCCEEDED(hr)) hr = ReadPagePosition(page, cap, pages);
  if (SUCCEEDED(hr)) hr = AddPageMedia(page, album, pages);
  if (FAILED(hr)) {
    LogAlbumParseError(request);
    LogAlbumParseError(page);
  }
  return hr;
}

void ReportProgress(IRkArchiveProgress* progress, const TArchivePages& pages) {
  const UINT64 percent = UINT64{pages.next} * 100 / (pages.total == 0 ? 100 : pages.total);
  if (progress != nullptr) {
    progress->Report(percent > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(percent));
  } else {
    PumpMessages(0, 0);
  }
}

HRESULT ReadPages(CRkAlbumTransport& transport, CRkAlbum& album, IRkArchiveProgress* progress) {
  const DWORD cap = ArchiveItemCap();
  TArchivePages pages;
  for (DWORD counter = 1; counter < pages.total; counter += kArchivePageSize) {
    const HRESULT hr = ReadPage(transport, album, cap, pages);
    if (FAILED(hr)) return hr;
    ReportProgress(progress, pages);
  }
  return S_OK;
}

HRESULT GuardedReadPages(CRkAlbumTransport& transport, CRkAlbum& album, IRkArchiveProgress* progress) {
  try {
    return ReadPages(transport, album, progress);
  } catch (CException* raised) {
    raised->Delete();
  } catch (const std::bad_alloc&) {
  }
  return E_FAIL;
}

}  // namespace

HRESULT LoadArchiveContent(CRkAlbumTransport& transport, CRkAlbum* album, DWORD* count,
                           IRkArchiveProgress* progress) {
  if (album == nullptr || count == nullptr) return E_FAIL;
  if (album->IdCount() == 0) {
    if (progress != nullptr) progress->Open();
    HRESULT hr = GuardedReadPages(transport, *album, progress);
    if (progress != nullptr) {
      const HRESULT closed = progress->Close();
      if (SUCCEEDED(hr)) hr = closed;
    }
    *count = album->IdCount();
    return hr;
  }
  *count = album->IdCount();
  return S_OK;
}
