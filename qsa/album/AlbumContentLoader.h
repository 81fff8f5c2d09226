// Filling a cached album from the service: its background sound and its media items.
#pragma once

#include "qsa/album/AlbumTransport.h"
#include "qsa/album/RkAlbum.h"

// Reads the album's content unless it already holds media; count gets the number of distinct media ids in every
// case in which an album and a count are given. E_FAIL for a null album or count; the failure of an exchange is the
// result, the items read before it staying in the album.
HRESULT LoadAlbumContent(CRkAlbumTransport& transport, DWORD albumId, CRkAlbum* album, DWORD* count);
