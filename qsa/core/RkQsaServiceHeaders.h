// The album service's own request headers, which every request of the album pages, uploads and refreshes carries.
#pragma once

#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"

// The headers by name: the component's user agent, the mandator, the album service's name and the language of the
// current resources.
void FillAlbumServiceHeaders(CMapStringToString& headers, const CString& mandator);
