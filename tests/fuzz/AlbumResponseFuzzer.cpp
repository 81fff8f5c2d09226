// Answers of the album service as the client reads them: the status rule with its last error, the folder tree into
// the cached tree, media elements, details, create, change and upload answers into records, and size texts. The tree keeps one map entry
// per listed object, and no id the service names lies in the range the client gives out itself.
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzInput.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumRecordResponses.h"
#include "qsa/album/AlbumTransport.h"
#include "qsa/album/AlbumTreeReader.h"
#include "qsa/album/MediaTypes.h"

namespace {

using fuzz::PreparedDocument;

void CheckStatus(IXMLDOMDocument* document) {
  CRkAlbumTransport transport;
  const LONG status = transport.ReadResponseStatus(document);
  DWORD id = 0;
  CString text;
  transport.GetLastError(id, text);
  FUZZ_CHECK(status == 0 || status == E_FAIL || (status > 0 && static_cast<DWORD>(status) == id));
  FUZZ_CHECK(status <= 0 || id != 0);
}

void CheckTree(IXMLDOMDocument* document) {
  CRkFolderTree tree;
  BuildFolderTree(document, tree);
  for (DWORD i = 0; i < tree.Count(); ++i) {
    const CRkFolder* folder = tree.At(i);
    FUZZ_CHECK(tree.Lookup(folder->GetRecordId()) != nullptr);
    FUZZ_CHECK(folder->Info().albumCount == folder->IdCount());
    FUZZ_CHECK(folder->Info().name[29] == 0 && folder->Info().description[254] == 0);
    for (DWORD j = 0; j < folder->Count(); ++j) FUZZ_CHECK(folder->Lookup(folder->At(j)->GetRecordId()) != nullptr);
  }
}

void CheckMedia(IXMLDOMDocument* document) {
  CComPtr<IXMLDOMNodeList> nodes;
  LONG count = 0;
  if (document->selectNodes(CComBSTR(u"//media"), &nodes) != S_OK || !nodes || nodes->get_length(&count) != S_OK) {
    return;
  }
  for (LONG i = 0; i < count && i < 64; ++i) {
    CComPtr<IXMLDOMNode> node;
    if (nodes->get_item(i, &node) != S_OK || !node) continue;
    CRkFile* file = nullptr;
    if (SUCCEEDED(ReadMediaNode(node, EMediaNodeFields::kWithClassId, &file))) {
      FUZZ_CHECK(file->GetRecordId() < kSyntheticMediaIdFirst);
      FUZZ_CHECK(file->Info().name[99] == 0);
      file->Release();
    }
  }
  TMediaInfo media{};
  CString classId;
  if (SUCCEEDED(ReadMediaDetail(document, media, classId))) FUZZ_CHECK(media.mediaId < kSyntheticMediaIdFirst);
}

// The records keep their ends: texts cut with a zero at the end of their fields, ids named when read.
void CheckRecords(IXMLDOMDocument* document) {
  TFolderInfo folder{};
  if (SUCCEEDED(ReadChangedFolder(document, folder))) FUZZ_CHECK(folder.folderId != 0 && folder.name[29] == 0);
  TAlbumInfo album{};
  if (SUCCEEDED(ReadCreatedAlbum(document, album))) FUZZ_CHECK(album.albumId != 0);
  if (SUCCEEDED(ReadChangedAlbum(document, album))) FUZZ_CHECK(album.albumId != 0 && album.description[254] == 0);
  DWORD mediaId = 0;
  DWORD errorId = 0;
  if (FAILED(ReadUploadAnswer(document, mediaId, errorId))) FUZZ_CHECK(errorId != 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoInitialize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  ParseFileSize(CString(fuzz::TerminatedText(bytes.substr(0, 64))));
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(CComBSTR(fuzz::WideText(bytes)), &loaded);
  if (loaded != VARIANT_TRUE) return 0;
  CheckStatus(document);
  CheckTree(document);
  CheckMedia(document);
  CheckRecords(document);
  return 0;
}
