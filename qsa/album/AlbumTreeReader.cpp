/*
 * Fills a folder tree from the service's answer, going from folders to their albums to each
 * album's media types. BuildFolderTree is the entry and turns exceptions into E_FAIL; below it,
 * the first failing node ends the reading, and its code is passed up. Folders added before a
 * failure stay in the tree.
 */
#include "qsa/album/AlbumTreeReader.h"

#include <new>

#include "platform/mfc/CException.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/album/MediaTypes.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

constexpr DWORD kMixedTypes[] = {1, 2, 3};

// The nodes a path selects below node, or E_FAIL.
HRESULT SelectNodes(IXMLDOMNode* node, LPCWSTR xpath, CComPtr<IXMLDOMNodeList>& nodes, LONG& count) {
  count = 0;
  // A call that succeeds without giving a list counts as a failure too, so callers can use `nodes`
  // unchecked after S_OK.
  if (FAILED(node->selectNodes(CComBSTR(xpath), &nodes)) || !nodes || FAILED(nodes->get_length(&count))) {
    return E_FAIL;
  }
  return S_OK;
}

// An id attribute as a 32-bit service id; FALSE for a value beyond it. The records are packed, so ids are read into
// a variable of their own first.
BOOL ReadNodeId(IXMLDOMNode* node, LPCWSTR defaultText, DWORD& id) {
  const INT64 value = ParseServiceNumber(XmlSelectNodeText(node, u"@id", defaultText));
  // 4294967296 is refused rather than cut to 0. A missing id is no failure: both defaults in use,
  // "" and "0", parse to 0.
  if (value < 0 || value > 0xFFFFFFFFLL) return FALSE;
  id = static_cast<DWORD>(value);
  return TRUE;
}

HRESULT ReadAlbum(IXMLDOMNode* node, CRkFolder& folder) {
  TAlbumInfo info{};
  DWORD id = 0;
  if (!ReadNodeId(node, u"", id)) return E_FAIL;
  info.albumId = id;
  CopyRecordText(info.name, XmlSelectNodeText(node, u"name", u""));
  CopyRecordText(info.description, XmlSelectNodeText(node, u"description", u""));
  ReadAlbumTypes(node, info);
  CRkAlbum* const album = new (std::nothrow) CRkAlbum;
  if (album == nullptr) return E_OUTOFMEMORY;
  album->SetInfo(&info);
  folder.AddAlbum(album);
  return S_OK;
}

HRESULT ReadFolder(IXMLDOMNode* node, CRkFolderTree& folders) {
  TFolderInfo info{};
  DWORD id = 0;
  if (!ReadNodeId(node, u"0", id)) return E_FAIL;
  info.folderId = id;
  CopyRecordText(info.name, XmlSelectNodeText(node, u"name", u""));
  CopyRecordText(info.description, XmlSelectNodeText(node, u"description", u""));
  // Made before its record is complete, because the albums are read into it and their count
  // belongs in the record.
  CRkFolder* const folder = new (std::nothrow) CRkFolder;
  if (folder == nullptr) return E_OUTOFMEMORY;
  DWORD count = 0;
  const HRESULT read = ReadFolderAlbums(node, *folder, count);
  if (FAILED(read)) {
    // The folder has not joined the tree yet, so nothing else would release it.
    folder->Release();
    return read;
  }
  info.albumCount = count;
  folder->SetInfo(&info);
  folders.Add(folder);
  return S_OK;
}

HRESULT ReadFolders(IXMLDOMDocument* tree, CRkFolderTree& folders) {
  CComPtr<IXMLDOMNodeList> nodes;
  LONG count = 0;
  if (FAILED(SelectNodes(tree, u"zem/response/folder", nodes, count))) return E_FAIL;
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> node;
    if (FAILED(nodes->get_item(i, &node)) || !node) return E_FAIL;
    const HRESULT read = ReadFolder(node, folders);
    if (FAILED(read)) return read;
  }
  return S_OK;
}

}  // namespace

void ReadAlbumTypes(IXMLDOMNode* albumNode, TAlbumInfo& album) {
  CComPtr<IXMLDOMNodeList> nodes;
  LONG count = 0;
  // Types are optional: a failure here leaves the list as it was, and the album is still read.
  if (FAILED(SelectNodes(albumNode, u"media_type", nodes, count))) return;
  int written = 0;
  // Stops at the record's last slot; further types are dropped.
  for (LONG i = 0; i < count && written < kAlbumTypeSlots; ++i) {
    CComPtr<IXMLDOMNode> node;
    if (FAILED(nodes->get_item(i, &node)) || !node) return;
    const CString name = XmlGetNodeText(node, u"").Trim();
    // "mixed" matches in any case and ends the list. Its three codes go behind those already
    // written, as far as slots remain: "image" followed by "mixed" gives 1, 1, 2, 3 with four
    // slots.
    if (name.CompareNoCase(u"mixed") == 0) {
      for (DWORD code : kMixedTypes) {
        if (written < kAlbumTypeSlots) album.mediaTypes[written++] = code;
      }
      return;
    }
    // Only the exact lower-case "image" is settled here; other names, "Image" included, go to the
    // lookup.
    album.mediaTypes[written++] = name == u"image" ? 1 : GetAlbumMediaTypeCode(name);
  }
}

HRESULT ReadFolderAlbums(IXMLDOMNode* folderNode, CRkFolder& folder, DWORD& count) {
  CComPtr<IXMLDOMNodeList> nodes;
  LONG found = 0;
  if (FAILED(SelectNodes(folderNode, u"album", nodes, found))) return E_FAIL;
  for (LONG i = 0; i < found; ++i) {
    CComPtr<IXMLDOMNode> node;
    if (FAILED(nodes->get_item(i, &node)) || !node) return E_FAIL;
    const HRESULT read = ReadAlbum(node, folder);
    if (FAILED(read)) return read;
  }
  // Asks the folder for its count instead of using the number of nodes, so the record agrees with
  // what the folder holds.
  count = folder.IdCount();
  return S_OK;
}

HRESULT BuildFolderTree(IXMLDOMDocument* tree, CRkFolderTree& folders) {
  if (tree == nullptr) return E_FAIL;
  // A tree with more than one folder counts as loaded and is left alone; a single folder doesn't
  // prevent reading, and new ones are added to it.
  if (folders.Count() > 1) return S_OK;
  try {
    return ReadFolders(tree, folders);
  } catch (CException* raised) {
    raised->Delete();
  } catch (const std::bad_alloc&) {
  }
  // Reached only after an exception; a failure code from ReadFolders returns above without this
  // log entry.
  LogAlbumParseError(tree);
  return E_FAIL;
}
