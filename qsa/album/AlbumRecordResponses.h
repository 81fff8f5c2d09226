// Reading the answers of the create, change and upload operations into the host's records: the ids the service
// gave and the values it kept. An answer without a usable id changes nothing and fails.
#pragma once

#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumRecords.h"

// The new folder's id ("zem/response/folder/@id").
HRESULT ReadCreatedFolder(IXMLDOMDocument* response, TFolderInfo& folder);
// The folder's id, name and description as the service keeps them.
HRESULT ReadChangedFolder(IXMLDOMDocument* response, TFolderInfo& folder);
// The new album's id; a "mixed" type (any case) makes the type list image, video and audio, any other leaves it.
HRESULT ReadCreatedAlbum(IXMLDOMDocument* response, TAlbumInfo& album);
// The album's id, name and description as the service keeps them.
HRESULT ReadChangedAlbum(IXMLDOMDocument* response, TAlbumInfo& album);
// The uploaded item's new id from the answer's top-level `media` element; without one, E_FAIL and the service's
// error number from the top-level `error` element (10035 when it names none) in errorId.
HRESULT ReadUploadAnswer(IXMLDOMDocument* answer, DWORD& mediaId, DWORD& errorId);
