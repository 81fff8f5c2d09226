/*
 * Builds the request documents that concern media items, each through a callback given to
 * BuildAlbumRequest. An element that gets indented children is closed with Close before
 * CloseRequest ends the request; elements without such children need no Close. Most builders only
 * write their arguments, but BuildPrepareUploadRequest also completes the caller's record with a
 * type and a size.
 */
#include "qsa/album/AlbumMediaRequests.h"

#include <algorithm>

#include "platform/fs/FileAttributes.h"
#include "qsa/album/AlbumRequestKinds.h"
#include "qsa/album/MediaTypes.h"

namespace {

// The one attribute that names an item: its class id, else its id when it is not 0.
void NameMedia(CRkAlbumRequestDocument& request, IXMLDOMElement* media, DWORD mediaId, const CString& classId) {
  // The class id wins even when a numeric id is given too. With neither, the element is sent
  // without an attribute and the builders still succeed.
  if (!classId.IsEmpty()) {
    request.SetAttribute(media, u"class_id", classId);
  } else if (mediaId != 0) {
    request.SetAttribute(media, u"id", AlbumIdText(mediaId));
  }
}

INT64 FileSizeOnDisk(const CString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.GetString(), GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return static_cast<INT64>((static_cast<UINT64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// The type codes for which BuildPrepareUploadRequest adds save_original_video.
bool IsVideoCode(DWORD code) { return code == 4 || code == 7; }

// The type name of the upload, from the record's code or else the file's extension (which then sets the code).
CString UploadTypeName(TMediaInfo& media, const CString& path) {
  // A code that has a name is kept and the path is ignored. Otherwise the extension decides, and
  // the code is written back to the record, where the later IsVideoCode test reads it.
  CString type = GetMediaTypeName(media.mediaType);
  if (type.IsEmpty()) {
    type = GetMediaTypeFromPath(path);
    media.mediaType = GetMediaTypeCode(type);
  }
  return type;
}

// A name in the record is used as it stands, with no extension added.
CString UploadFileName(const TMediaInfo& media, const CString& path) {
  const CString name = RecordText(media.name);
  if (!name.IsEmpty()) return name;
  // ReverseFind gives -1 for a separator that does not occur, so the larger result is the last
  // separator of either sort. "C:\a/b.jpg" gives "b.jpg"; with no separator, -1 + 1 is 0 and the
  // whole path is the name. A path ending in a separator gives an empty name, which the caller
  // turns into E_FAIL.
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(slash + 1);
}

}  // namespace

HRESULT BuildMediaDetailRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& classId) {
  return BuildAlbumRequest(document, kRequestMediaDetail, [&](CRkAlbumRequestDocument& request) {
    NameMedia(request, request.Add(request.Request(), u"media", kIndentChild), mediaId, classId);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildMediaUrlRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& quality) {
  return BuildAlbumRequest(document, kRequestMediaUrl, [&](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> media = request.AddId(request.Request(), u"media", mediaId, kIndentChild);
    request.AddText(media, u"media_quality", quality, kIndentGrandchild);
    // The media element has a child on a line of its own, so it is closed at its own indent before
    // the request is.
    request.Close(media, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildArchiveListRequest(IXMLDOMDocument** document, int from) {
  return BuildAlbumRequest(document, kRequestArchiveList, [from](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> qualities = request.Add(request.Request(), u"media_quality", kIndentChild);
    // Names the address qualities wanted for the listed items; "print" is not among them, so
    // ReadMediaNode's print slot depends on what the answer holds anyway.
    for (const WCHAR* quality : {u"thumbnail", u"preview", u"web", u"original"}) {
      request.Add(qualities, quality, nullptr);
    }
    CComPtr<IXMLDOMElement> items = request.Add(request.Request(), u"items", kIndentChild);
    CString number;
    number.Format(u"%d", from);
    request.SetAttribute(items, u"from", number);
    // The archive loader moves on by this same constant: a page that starts at 1 is followed by a
    // request from 101. A different count here would skip or repeat items.
    number.Format(u"%d", kArchivePageSize);
    request.SetAttribute(items, u"count", number);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildMoveMediaRequest(IXMLDOMDocument** document, DWORD newAlbumId, DWORD oldAlbumId, DWORD mediaId) {
  return BuildAlbumRequest(document, kRequestMoveMedia, [=](CRkAlbumRequestDocument& request) {
    request.AddId(request.Request(), u"new_album", newAlbumId, kIndentChild);
    // Leaving the element out, rather than sending id 0, is how a move out of the archive is
    // expressed.
    if (oldAlbumId != 0) request.AddId(request.Request(), u"old_album", oldAlbumId, kIndentChild);
    request.AddId(request.Request(), u"media", mediaId, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildDeleteMediaRequest(IXMLDOMDocument** document, DWORD mediaId) {
  return BuildAlbumRequest(document, kRequestDeleteMedia, [mediaId](CRkAlbumRequestDocument& request) {
    request.AddId(request.Request(), u"media", mediaId, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildDeleteArchiveMediaRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& classId) {
  return BuildAlbumRequest(document, kRequestDeleteArchiveMedia, [&](CRkAlbumRequestDocument& request) {
    NameMedia(request, request.Add(request.Request(), u"media", kIndentChild), mediaId, classId);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildMediaOrderRequest(IXMLDOMDocument** document, const CRkAlbum* album) {
  return BuildAlbumRequest(document, kRequestMediaOrder, [album](CRkAlbumRequestDocument& request) {
    // An album without ids is refused before its element is added, so no empty order is built.
    if (album == nullptr || album->IdCount() == 0) return E_FAIL;
    CComPtr<IXMLDOMElement> element = request.AddId(request.Request(), u"album", album->GetRecordId(), kIndentChild);
    // The elements follow the slots, and that sequence is the order being sent. Count covers slots
    // while IdCount covers distinct ids, so an id held twice is sent twice.
    for (DWORD i = 0; i < album->Count(); ++i) {
      const CRkFile* const file = album->At(i);
      if (file == nullptr) return E_FAIL;
      request.AddId(element, u"media", file->GetRecordId(), nullptr);
    }
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildAddMediaToAlbumRequest(IXMLDOMDocument** document, DWORD albumId, DWORD mediaId) {
  return BuildAlbumRequest(document, kRequestAddMediaToAlbum, [=](CRkAlbumRequestDocument& request) {
    CComPtr<IXMLDOMElement> album = request.AddId(request.Request(), u"album", albumId, kIndentChild);
    // The item is nested inside the album element, whereas the move request puts albums and media
    // side by side.
    request.AddId(album, u"media", mediaId, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildPrepareUploadRequest(IXMLDOMDocument** document, TMediaInfo& media, const CString& path) {
  return BuildAlbumRequest(document, kRequestPrepareUpload, [&](CRkAlbumRequestDocument& request) {
    // This must run before the video test below, since it may set the record's type code. The
    // record can therefore be changed even when the result is E_FAIL.
    const CString type = UploadTypeName(media, path);
    const CString fileName = UploadFileName(media, path);
    if (type.IsEmpty() || fileName.IsEmpty()) return E_FAIL;
    // A size of 0 is taken as unknown. A missing or empty file leaves it at 0, and the request is
    // still built with "0".
    if (media.fileSize == 0) media.fileSize = FileSizeOnDisk(path);
    CComPtr<IXMLDOMElement> upload = request.Add(request.Request(), u"upload", kIndentChild);
    // The record's own name is sent, possibly empty, while filename falls back to the last part of
    // the path.
    request.AddText(upload, u"name", RecordText(media.name), kIndentGrandchild);
    request.AddText(upload, u"description", RecordText(media.description), kIndentGrandchild);
    request.AddText(upload, u"media_type", type, kIndentGrandchild);
    request.AddText(upload, u"filename", fileName, kIndentGrandchild);
    CString size;
    // The format reads a 64-bit argument from a variable argument list, so the cast must stay
    // whatever type the field has.
    size.Format(u"%I64d", static_cast<INT64>(media.fileSize));
    request.AddText(upload, u"filesize", size, kIndentGrandchild);
    if (IsVideoCode(media.mediaType)) request.AddText(upload, u"save_original_video", u"true", kIndentGrandchild);
    request.Close(upload, kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}
