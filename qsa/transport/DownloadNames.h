// How a download names its file: the caller's name as it stands, else the name the address ends in, cleaned into
// one base name, with an extension for the server's content type only from the media and document kinds the
// component handles, so that no server can make it write a program or a script.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The extensions (with their dots) a content type may give a downloaded file.
inline constexpr const WCHAR* kContentTypeExtensions[] = {
    u".jpg", u".jpeg", u".png", u".gif", u".bmp", u".tif", u".tiff", u".mp3", u".mp4", u".m4a",
    u".wav", u".avi",  u".mov", u".mpg", u".pdf", u".xml", u".zip",  u".txt", u".htm", u".html",
};

// Whether the extension is one of kContentTypeExtensions, letter case aside.
BOOL IsContentTypeExtension(const CString& extension);

// The file name of a download: givenName when it is not empty; else the address's file name made valid, with the
// extension the registry gives contentType appended when the name has none and that extension is allowed; else
// "Temp.tmp".
CString ChooseDownloadFileName(const CString& givenName, const CString& url, const CString& contentType);
