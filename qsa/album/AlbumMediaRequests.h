// Request documents of the album service's media kinds: details, addresses, the archive list, moving, deleting,
// ordering and adding media, and preparing an upload.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumRecords.h"
#include "qsa/album/RkAlbum.h"

// The number of archive items one page of the archive list asks for.
inline constexpr int kArchivePageSize = 100;

// The item is named by its class id when it has one, else by its id when that is not 0, else not at all.
HRESULT BuildMediaDetailRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& classId);
// quality is "original", "preview", "web", "thumbnail" or "print".
HRESULT BuildMediaUrlRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& quality);
// One page of the archive list from the item number from (counted from 1).
HRESULT BuildArchiveListRequest(IXMLDOMDocument** document, int from);
// A source album id of 0 (the archive) is not sent.
HRESULT BuildMoveMediaRequest(IXMLDOMDocument** document, DWORD newAlbumId, DWORD oldAlbumId, DWORD mediaId);
HRESULT BuildDeleteMediaRequest(IXMLDOMDocument** document, DWORD mediaId);
// The item named as for the details.
HRESULT BuildDeleteArchiveMediaRequest(IXMLDOMDocument** document, DWORD mediaId, const CString& classId);
// The order of the cached album's items; E_FAIL for a null album, one without items, or an empty slot.
HRESULT BuildMediaOrderRequest(IXMLDOMDocument** document, const CRkAlbum* album);
HRESULT BuildAddMediaToAlbumRequest(IXMLDOMDocument** document, DWORD albumId, DWORD mediaId);
// The upload of the file at path described by the record. A record without a known type gets the type of the
// file's extension, and one without a size the size of the file (0 when it is missing); E_FAIL when no type or no
// file name can be found.
HRESULT BuildPrepareUploadRequest(IXMLDOMDocument** document, TMediaInfo& media, const CString& path);
