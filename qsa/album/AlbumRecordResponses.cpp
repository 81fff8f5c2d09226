#include "qsa/album/AlbumRecordResponses.h"

#include <iterator>

#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

constexpr DWORD kUploadFailedError = 10035;
constexpr DWORD kMixedTypes[] = {1, 2, 3};

// A service id that names an object: present, not 0 and within 32 bits.
BOOL ReadObjectId(IXMLDOMDocument* response, LPCWSTR xpath, DWORD& id) {
  const CString text = XmlGetXPathText(response, xpath, u"");
  const INT64 value = ParseServiceNumber(text);
  if (value <= 0 || value > 0xFFFFFFFFLL) return FALSE;
  id = static_cast<DWORD>(value);
  return TRUE;
}

template <class Record>
void ReadNameAndDescription(IXMLDOMDocument* response, LPCWSTR nameXpath, LPCWSTR descriptionXpath, Record& record) {
  CopyRecordText(record.name, XmlGetXPathText(response, nameXpath, u""));
  CopyRecordText(record.description, XmlGetXPathText(response, descriptionXpath, u""));
}

}  // namespace

HRESULT ReadCreatedFolder(IXMLDOMDocument* response, TFolderInfo& folder) {
  return ReadObjectId(response, u"zem/response/folder/@id", folder.folderId) ? S_OK : E_FAIL;
}

HRESULT ReadChangedFolder(IXMLDOMDocument* response, TFolderInfo& folder) {
  if (!ReadObjectId(response, u"zem/response/folder/@id", folder.folderId)) return E_FAIL;
  ReadNameAndDescription(response, u"zem/response/folder/name", u"zem/response/folder/description", folder);
  return S_OK;
}

HRESULT ReadCreatedAlbum(IXMLDOMDocument* response, TAlbumInfo& album) {
  if (!ReadObjectId(response, u"zem/response/album/@id", album.albumId)) return E_FAIL;
  if (XmlGetXPathText(response, u"zem/response/album/media_type", u"").CompareNoCase(u"mixed") == 0) {
    for (DWORD& code : album.mediaTypes) code = 0;
    for (size_t i = 0; i < std::size(kMixedTypes); ++i) album.mediaTypes[i] = kMixedTypes[i];
  }
  return S_OK;
}

HRESULT ReadChangedAlbum(IXMLDOMDocument* response, TAlbumInfo& album) {
  if (!ReadObjectId(response, u"zem/response/album/@id", album.albumId)) return E_FAIL;
  ReadNameAndDescription(response, u"zem/response/album/name", u"zem/response/album/description", album);
  return S_OK;
}

HRESULT ReadUploadAnswer(IXMLDOMDocument* answer, DWORD& mediaId, DWORD& errorId) {
  DWORD id = 0;
  if (ReadServiceMediaId(XmlGetXPathText(answer, u"/media", u"0"), id) && id != 0) {
    mediaId = id;
    return S_OK;
  }
  const INT64 error = ReadResponseNumber(answer, u"/error", u"10035");
  errorId = error <= 0 || error > 0x7FFFFFFF ? kUploadFailedError : static_cast<DWORD>(error);
  return E_FAIL;
}
