// Filling the archive album from the service's archive list, read page by page with progress for the host.
#pragma once

#include "qsa/album/AlbumTransport.h"
#include "qsa/album/RkAlbum.h"

// The setting (section `xmlapi`) that caps the number of archive items an answer may announce, and its default.
inline constexpr WCHAR kArchiveMaxItemsKey[] = u"archive_max_items";
inline constexpr int kArchiveMaxItemsDefault = 1000000;

// Where the archive load reports its progress; the client puts it over the host's progress interfaces.
class IRkArchiveProgress {
 public:
  virtual void Open() = 0;
  // The percentage of the list read so far (it may pass 100). A failure ends only this report.
  virtual HRESULT Report(DWORD percent) = 0;
  // The result of closing what Open showed; it becomes the result of a load that succeeded.
  virtual HRESULT Close() = 0;

 protected:
  ~IRkArchiveProgress() = default;
};

// Reads the archive list into the album unless it already holds media; count gets the number of distinct media
// ids. Pages are read until the announced number of items is reached; the first page that fails (its exchange, a
// wrong id, a missing media list, or an announced number above the cap) ends the load with its failure, the items
// read before it staying in the album. Items without an id get ids counted down from the top of the reserved
// range. Without progress the thread's window messages are dispatched between pages.
HRESULT LoadArchiveContent(CRkAlbumTransport& transport, CRkAlbum* album, DWORD* count,
                           IRkArchiveProgress* progress);
