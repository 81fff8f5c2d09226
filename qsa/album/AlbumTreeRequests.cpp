/*
 * Builds the XML request documents for the folder and album operations. Each builder hands
 * BuildAlbumRequest a request kind and a callback that fills the request element with ids and
 * texts. The values sit either directly below the request element or below an element that carries
 * the folder's or album's id, and the indent passed along follows that depth. Every callback that
 * adds content calls CloseRequest as its last step before returning S_OK.
 */
#include "qsa/album/AlbumTreeRequests.h"

#include "qsa/album/AlbumRequestKinds.h"
#include "qsa/album/MediaTypes.h"

namespace {

// Signed decimal without padding: 3 becomes "3".
CString NumberText(int number) {
  CString text;
  text.Format(u"%d", number);
  return text;
}

// The empty quality elements that ask for every address of a media item.
void AddMediaQualities(CRkAlbumRequestDocument& request, IXMLDOMElement* parent) {
  // The holder is kept because the four quality elements go below it, not below parent.
  CComPtr<IXMLDOMElement> qualities = request.Add(parent, u"media_quality", kIndentChild);
  for (const WCHAR* quality : {u"thumbnail", u"preview", u"web", u"original"}) request.Add(qualities, quality, nullptr);
}

// name and description (left out when empty) below parent; the indented grandchildren get their closing text.
void AddNameAndDescription(CRkAlbumRequestDocument& request, IXMLDOMElement* parent, const CString& name,
                           const CString& description, bool printable, LPCWSTR indent) {
  // The name is written even when it is empty, so only the description can be absent from the
  // result. The order is name, printable, description.
  request.AddText(parent, u"name", name, indent);
  if (printable) request.AddText(parent, u"printable", u"true", indent);
  if (!description.IsEmpty()) request.AddText(parent, u"description", description, indent);
  // Only nested values need this. With kIndentChild the parent is the request element itself,
  // which the callers close through CloseRequest.
  if (indent == kIndentGrandchild) request.Close(parent, kIndentChild);
}

}  // namespace

HRESULT BuildFolderTreeRequest(IXMLDOMDocument** document) {
  // The request kind says everything here, so the callback adds no elements and does not call
  // CloseRequest.
  return BuildAlbumRequest(document, kRequestFolderTree, [](CRkAlbumRequestDocument&) { return S_OK; });
}

HRESULT BuildAlbumContentRequest(IXMLDOMDocument** document, DWORD albumId) {
  return BuildAlbumRequest(document, kRequestAlbumContent, [albumId](CRkAlbumRequestDocument& request) {
    request.AddId(request.Request(), u"album", albumId, kIndentChild);
    AddMediaQualities(request, request.Request());
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildCreateFolderRequest(IXMLDOMDocument** document, const TFolderInfo& folder) {
  // The record is captured by reference, so the callback must run while the caller's folder still
  // exists. The same holds for the other builders that take a record; those that take plain
  // numbers capture copies.
  return BuildAlbumRequest(document, kRequestCreateFolder, [&folder](CRkAlbumRequestDocument& request) {
    IXMLDOMElement* const parent = request.Request();
    request.AddText(parent, u"name", RecordText(folder.name), kIndentChild);
    // Written even when empty, unlike in AddNameAndDescription, which drops an empty description.
    request.AddText(parent, u"description", RecordText(folder.description), kIndentChild);
    // Positions count from 1, so a new folder asks for the first place.
    request.AddText(parent, u"position", u"1", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildSetFolderRequest(IXMLDOMDocument** document, const TFolderInfo& folder) {
  return BuildAlbumRequest(document, kRequestSetFolder, [&folder](CRkAlbumRequestDocument& request) {
    // The element with the folder's id becomes the parent of the values. That puts them one level
    // deeper, hence kIndentGrandchild, which also makes the helper close this element.
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"folder", folder.folderId, kIndentChild);
    AddNameAndDescription(request, element, RecordText(folder.name), RecordText(folder.description), false,
                          kIndentGrandchild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildSetFolder2Request(IXMLDOMDocument** document, const TFolderInfo& folder) {
  return BuildAlbumRequest(document, kRequestSetFolder, [&folder](CRkAlbumRequestDocument& request) {
    // The values go straight below the request element, so the indent is kIndentChild and the
    // helper leaves the closing to CloseRequest. folder.folderId is not used.
    AddNameAndDescription(request, request.Request(), RecordText(folder.name), RecordText(folder.description),
                          false, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildMoveFolderRequest(IXMLDOMDocument** document, DWORD folderId, int position) {
  return BuildAlbumRequest(document, kRequestMoveFolder, [=](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"folder", folderId, kIndentChild);
    // The position is the one element added below the folder, and it gets a null indent, whereas
    // BuildMoveAlbumRequest indents its two.
    request.AddText(element, u"position", NumberText(position), nullptr);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildDeleteFolderRequest(IXMLDOMDocument** document, DWORD folderId) {
  return BuildAlbumRequest(document, kRequestDeleteFolder, [folderId](CRkAlbumRequestDocument& request) {
    request.AddId(request.Request(), u"folder", folderId, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildCreateAlbumRequest(IXMLDOMDocument** document, const TAlbumInfo& album) {
  return BuildAlbumRequest(document, kRequestCreateAlbum, [&album](CRkAlbumRequestDocument& request) {
    IXMLDOMElement* const parent = request.Request();
    // Derived from the album's type list: a list of 2 followed by 0 gives "video", while an empty
    // list or one with several entries gives "mixed".
    request.AddText(parent, u"media_type", GetAlbumMediaTypeText(album), kIndentChild);
    request.AddText(parent, u"name", RecordText(album.name), kIndentChild);
    // A fixed value, not taken from the record; folder requests carry no such element.
    request.AddText(parent, u"printable", u"true", kIndentChild);
    request.AddText(parent, u"description", RecordText(album.description), kIndentChild);
    // The folder the new album goes into is named by id, next to the album's own values.
    request.AddId(parent, u"folder", album.folderId, kIndentChild);
    request.AddText(parent, u"position", u"1", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildSetAlbumRequest(IXMLDOMDocument** document, const TAlbumInfo& album) {
  return BuildAlbumRequest(document, kRequestSetAlbum, [&album](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"album", album.albumId, kIndentChild);
    // The true adds the printable element, so each change of an album sends printable as "true"
    // along with the name.
    AddNameAndDescription(request, element, RecordText(album.name), RecordText(album.description), true,
                          kIndentGrandchild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildSetAlbum2Request(IXMLDOMDocument** document, const TAlbumInfo& album) {
  return BuildAlbumRequest(document, kRequestSetAlbum, [&album](CRkAlbumRequestDocument& request) {
    AddNameAndDescription(request, request.Request(), RecordText(album.name), RecordText(album.description), true,
                          kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildMoveAlbumRequest(IXMLDOMDocument** document, DWORD albumId, DWORD folderId, int position) {
  return BuildAlbumRequest(document, kRequestMoveAlbum, [=](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"album", albumId, kIndentChild);
    // Folder and position both go below the album element. The folder is not compared with the
    // album's present one, so a move within a folder names that folder too.
    request.AddId(element, u"folder", folderId, kIndentChild);
    request.AddText(element, u"position", NumberText(position), kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildDeleteAlbumRequest(IXMLDOMDocument** document, DWORD albumId) {
  return BuildAlbumRequest(document, kRequestDeleteAlbum, [albumId](CRkAlbumRequestDocument& request) {
    request.AddId(request.Request(), u"album", albumId, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildSetAlbumPropertyRequest(IXMLDOMDocument** document, DWORD albumId, BOOL audioBackground) {
  return BuildAlbumRequest(document, kRequestSetAlbumProperty, [=](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"album", albumId, kIndentChild);
    // Any nonzero BOOL gives "true", not just TRUE.
    request.AddText(element, u"audio_background", audioBackground ? u"true" : u"false", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}
