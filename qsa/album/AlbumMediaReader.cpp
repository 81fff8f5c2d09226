/*
 * Turns media elements of service answers into CRkFile objects, and a details answer into a
 * TMediaInfo record. ReadMediaNodes walks the selected elements, has ReadMediaNode build an object
 * from each, and passes it to the caller's function before reading the next. Both routes check the
 * id through ReadServiceMediaId before they create or change anything, which keeps the reserved id
 * range free for ids given by the client.
 */
#include "qsa/album/AlbumMediaReader.h"

#include <new>

#include "qsa/album/AlbumResponseText.h"
#include "qsa/album/MediaTypes.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

struct TAddressElement {
  const WCHAR* name;
  DWORD quality;
};

// Pairs the child element's name with the slot its address goes to. ReadMediaNode sets all of
// these slots, with empty text where the element is missing.
constexpr TAddressElement kAddressElements[] = {{u"thumbnail", kQualityThumbnail},
                                                {u"web", kQualityWeb},
                                                {u"original", kQualityOriginal},
                                                {u"preview", kQualityPreview},
                                                {u"print", kQualityPrint}};

// A value that does not fit a DWORD counts as 0 instead of being cut to its low 32 bits.
DWORD ReadDimension(IXMLDOMDocument* response, LPCWSTR xpath) {
  const INT64 value = ReadResponseNumber(response, xpath, u"0");
  return value < 0 || value > 0xFFFFFFFFLL ? 0 : static_cast<DWORD>(value);
}

}  // namespace

// The highest id accepted is 0xFEFFFFFF (4278190079); 4278190080 is refused. On FALSE the caller's
// id is left as it was. 0 passes, so callers that need a real id must test for it themselves.
BOOL ReadServiceMediaId(const CString& text, DWORD& id) {
  const INT64 value = ParseServiceNumber(text);
  if (value < 0 || value >= static_cast<INT64>(kSyntheticMediaIdFirst)) return FALSE;
  id = static_cast<DWORD>(value);
  return TRUE;
}

HRESULT ReadMediaNode(IXMLDOMNode* node, EMediaNodeFields fields, CRkFile** file) {
  *file = nullptr;
  DWORD id = 0;
  // A missing attribute reads as id 0 and is accepted, which lets the archive loader give such
  // items an id of its own. Checking before the allocation leaves nothing to release on failure.
  if (!ReadServiceMediaId(XmlSelectNodeText(node, u"@id", u"0"), id)) return E_FAIL;
  CRkFile* const made = new (std::nothrow) CRkFile;
  if (made == nullptr) return E_OUTOFMEMORY;
  TMediaInfo& info = made->Info();
  info.mediaId = id;
  if (fields == EMediaNodeFields::kWithClassId) made->SetClassId(XmlSelectNodeText(node, u"@class_id", u""));
  CopyRecordText(info.name, XmlSelectNodeText(node, u"name", u"0"));
  CopyRecordText(info.description, XmlSelectNodeText(node, u"description", u""));
  info.mediaType = GetMediaTypeCode(XmlSelectNodeText(node, u"media_type", u""));
  for (const TAddressElement& address : kAddressElements) {
    made->SetUrl(address.quality, XmlSelectNodeText(node, address.name, u""));
  }
  *file = made;
  return S_OK;
}

HRESULT ReadMediaNodes(IXMLDOMDocument* document, LPCWSTR xpath, EMediaNodeFields fields,
                       const std::function<HRESULT(CRkFile* file)>& take) {
  CComPtr<IXMLDOMNodeList> nodes;
  LONG count = 0;
  // Only a list that cannot be obtained or counted fails. A list of length 0 skips the loop and
  // returns S_OK.
  if (FAILED(document->selectNodes(CComBSTR(xpath), &nodes)) || !nodes || FAILED(nodes->get_length(&count))) {
    return E_FAIL;
  }
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> node;
    CRkFile* file = nullptr;
    if (FAILED(nodes->get_item(i, &node)) || !node) return E_FAIL;
    HRESULT hr = ReadMediaNode(node, fields, &file);
    // Once take is called the object is no longer this function's, even if take fails, so take
    // must release what it refuses. Items handed over earlier stay with their owner.
    if (SUCCEEDED(hr)) hr = take(file);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ReadMediaDetail(IXMLDOMDocument* response, TMediaInfo& media, CString& classId) {
  DWORD id = 0;
  // An answer without an id passes as 0 and overwrites the record's id with 0; a caller that must
  // keep its id reads into a copy, as the sound loader does.
  if (!ReadServiceMediaId(XmlGetXPathText(response, u"zem/response/media/@id", u"0"), id)) return E_FAIL;
  media.mediaId = id;
  classId = XmlGetXPathText(response, u"zem/response/media/@class_id", u"");
  media.fileSize = ParseFileSize(XmlGetXPathText(response, u"zem/response/media/filesize", u"0"));
  media.height = ReadDimension(response, u"zem/response/media/height");
  media.width = ReadDimension(response, u"zem/response/media/width");
  CopyRecordText(media.name, XmlGetXPathText(response, u"zem/response/media/name", u""));
  CopyRecordText(media.description, XmlGetXPathText(response, u"zem/response/media/description", u""));
  media.mediaType = GetMediaTypeCode(XmlGetXPathText(response, u"zem/response/media/media_type", u""));
  return S_OK;
}
