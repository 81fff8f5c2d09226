// Where a media transfer of the album client goes: the source address and extension of a download, its local
// target, the target folder test, and the upload address. Addresses the service hands out are followed only when
// they are http or https, and a server can give a downloaded file only one of the media extensions.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/album/RkFile.h"

// What a download of an item at a quality fetches: the address the item has for it and the extension its file gets.
struct TDownloadSource {
  CString address;
  CString extension;
};

// The item's address for the quality (a flash item without one falls back to its web address) and the extension
// its type and the quality give; an extension of the address's own file name replaces it when it is a media
// extension.
TDownloadSource ChooseDownloadSource(const CRkFile& file, DWORD quality);

// The full address of a download: the address itself when it is a full URL, else the album site followed directly
// by it. Empty when the result is not http or https.
CString BuildDownloadUrl(const CString& address, const CString& albumSiteUrl);

// The local file of a download: the caller's path when it ends in a media extension equal to the chosen one, else
// the folder, the cleaned base name and the extension.
CString BuildDownloadTarget(const CString& folder, const CString& name, const CString& extension,
                            const CString& callerPath);

// Whether a download may go into the folder: a drive root ("C:" or "C:\") of a usable drive, or an existing folder
// named by a path of at least four characters, one trailing "\" allowed.
BOOL IsDownloadFolder(const CString& folder);

// Splits a target path into its folder (root and directory, with its last separator) and its file name.
void SplitTargetPath(const CString& target, CString& folder, CString& fileName);

// The address a file is uploaded to: the prepared address itself when it is a full URL, else the album site, "/"
// and it. Empty when the result is not http or https.
CString BuildUploadUrl(const CString& preparedUrl, const CString& albumSiteUrl);

// Whether the address is a full http or https URL.
BOOL IsWebUrl(const CString& address);
