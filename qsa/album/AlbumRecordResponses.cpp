/*
 * Copies the results of create, change and upload answers into the caller's records. The folder
 * and album readers share one pattern: the object's id is read first, and without a usable one
 * they return E_FAIL with the record untouched. The upload reader reports through one of two
 * outputs, the new media id or an error number.
 */
#include "qsa/album/AlbumRecordResponses.h"

#include <iterator>

#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

// The default text in ReadUploadAnswer repeats this number and has to change with it.
constexpr DWORD kUploadFailedError = 10035;
constexpr DWORD kMixedTypes[] = {1, 2, 3};

// A service id that names an object (present, not 0 and within 32 bits); 0 for any other.
DWORD ReadObjectId(IXMLDOMDocument* response, LPCWSTR xpath) {
  // Ids up to 0xFFFFFFFF are accepted here, because the range ReadServiceMediaId refuses is
  // reserved for media ids alone.
  const INT64 value = ParseServiceNumber(XmlGetXPathText(response, xpath, u""));
  return value <= 0 || value > 0xFFFFFFFFLL ? 0 : static_cast<DWORD>(value);
}

// A template because folder and album records are separate types that both have name and
// description fields. A missing element is copied as empty text, replacing what the record held.
template <class Record>
void ReadNameAndDescription(IXMLDOMDocument* response, LPCWSTR nameXpath, LPCWSTR descriptionXpath, Record& record) {
  CopyRecordText(record.name, XmlGetXPathText(response, nameXpath, u""));
  CopyRecordText(record.description, XmlGetXPathText(response, descriptionXpath, u""));
}

}  // namespace

// Only the id is taken; name and description stay as the caller set them.
HRESULT ReadCreatedFolder(IXMLDOMDocument* response, TFolderInfo& folder) {
  const DWORD id = ReadObjectId(response, u"zem/response/folder/@id");
  if (id == 0) return E_FAIL;
  folder.folderId = id;
  return S_OK;
}

HRESULT ReadChangedFolder(IXMLDOMDocument* response, TFolderInfo& folder) {
  const DWORD id = ReadObjectId(response, u"zem/response/folder/@id");
  if (id == 0) return E_FAIL;
  folder.folderId = id;
  ReadNameAndDescription(response, u"zem/response/folder/name", u"zem/response/folder/description", folder);
  return S_OK;
}

HRESULT ReadCreatedAlbum(IXMLDOMDocument* response, TAlbumInfo& album) {
  const DWORD id = ReadObjectId(response, u"zem/response/album/@id");
  if (id == 0) return E_FAIL;
  album.albumId = id;
  // Any other type, or none, leaves the slots as they were. For "mixed", in any letter case, they
  // become 1, 2, 3 and then 0 to the end, so no earlier entry survives.
  if (XmlGetXPathText(response, u"zem/response/album/media_type", u"").CompareNoCase(u"mixed") == 0) {
    for (int i = 0; i < kAlbumTypeSlots; ++i) {
      album.mediaTypes[i] = i < static_cast<int>(std::size(kMixedTypes)) ? kMixedTypes[i] : 0;
    }
  }
  return S_OK;
}

HRESULT ReadChangedAlbum(IXMLDOMDocument* response, TAlbumInfo& album) {
  const DWORD id = ReadObjectId(response, u"zem/response/album/@id");
  if (id == 0) return E_FAIL;
  album.albumId = id;
  ReadNameAndDescription(response, u"zem/response/album/name", u"zem/response/album/description", album);
  return S_OK;
}

HRESULT ReadUploadAnswer(IXMLDOMDocument* answer, DWORD& mediaId, DWORD& errorId) {
  DWORD id = 0;
  // A missing media element reads as "0", so the test for 0 is what sends such an answer on to the
  // error branch. mediaId is written only on success and errorId only on failure.
  if (ReadServiceMediaId(XmlGetXPathText(answer, u"/media", u"0"), id) && id != 0) {
    mediaId = id;
    return S_OK;
  }
  const INT64 error = ReadResponseNumber(answer, u"/error", u"10035");
  // An error of 42 is passed on as 42; 0, -5 or 3000000000 becomes 10035, so a failed upload never
  // reports error 0.
  errorId = error <= 0 || error > 0x7FFFFFFF ? kUploadFailedError : static_cast<DWORD>(error);
  return E_FAIL;
}
