// The album service's media-type words, the two numberings the host records carry them in (media records and
// album type lists, which must not be mixed up), file extensions, and the service's file-size texts.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/album/AlbumRecords.h"

// Media numbering: 1 image, 2 audio, 4 and 7 video, 5 rkcdr, 6 flash; empty for any other code.
CString GetMediaTypeName(DWORD code);
// The media code of a name, matched exactly; 0 for an unknown name (never 7).
DWORD GetMediaTypeCode(const CString& name);
// Album numbering: 1 image, 2 and 6 video, 3 audio, 4 rkcdr, 5 flash; empty for any other code.
CString GetAlbumMediaTypeName(DWORD code);
// The album code of a name other than "image", matched exactly; 0 for "image" and unknown names.
DWORD GetAlbumMediaTypeCode(const CString& name);
// The name of an album's one type, or "mixed" unless its list holds exactly one entry before its first 0.
CString GetAlbumMediaTypeText(const TAlbumInfo& album);
// The type name of the path's extension, compared without regard to case; empty for other extensions.
CString GetMediaTypeFromPath(const CString& path);
// The extension uploads of a type get (".jpg", ".wmv", ".mp3", ".img", ".flv"); empty for other names.
CString GetMediaTypeExtension(const CString& name);
// The extension of the path's file name when it is one of the media extensions, else empty.
CString GetKnownMediaExtension(const CString& path);
// The path's file name without its folder and extension.
CString GetFileTitle(const CString& path);
// The byte count of a size text of the service ("1,25 MB", "12.50 MB", "2048"); either separator is read as the
// decimal separator, except a dot in second place in front of a comma, which groups thousands. 0 for an empty text
// or one without a leading number.
INT64 ParseFileSize(const CString& text);
