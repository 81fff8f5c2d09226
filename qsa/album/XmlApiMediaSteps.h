// The steps of the album client's media operations that its transfers use too. A friend of the client.
#pragma once

#include "qsa/album/RkXmlApi.h"

struct XmlApiMediaSteps {
  // The album's content read unless it holds media: the archive list (with the host's progress) for the archive
  // album, else the album's content.
  static HRESULT LoadContent(CRkXmlApi& api, DWORD albumId, CRkAlbum* album, DWORD* count);
  // The lazy tree load, the album search and the album's content: the album, or the failure.
  static HRESULT LoadedAlbum(CRkXmlApi& api, DWORD albumId, CRkAlbum*& album, DWORD& count);
  // Reads the item's details from the service into the record and the cached item. An answer that names another
  // item than the one asked for is refused: the cached item keeps its id and its place in the album's map.
  static HRESULT ReadDetails(CRkXmlApi& api, DWORD mediaId, CRkFile& file, TMediaInfo* media);
  // Appends the item to the album unless it is there already; the album takes a reference of its own.
  static void AppendOnce(CRkAlbum& album, CRkFile* file);
};
