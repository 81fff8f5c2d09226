/*
 * Settles the name a download is saved under by trying the caller's name, the address and the
 * content type in turn, with a fixed name when they leave nothing.
 */
#include "qsa/transport/DownloadNames.h"

#include "qsa/base/FileHelpers.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/transport/RkHttpFile.h"

BOOL IsContentTypeExtension(const CString& extension) {
  for (const WCHAR* allowed : kContentTypeExtensions) {
    if (extension.CompareNoCase(allowed) == 0) return TRUE;
  }
  return FALSE;
}

CString ChooseDownloadFileName(const CString& givenName, const CString& url, const CString& contentType) {
  if (!givenName.IsEmpty()) return givenName;
  CString name = GetFileNameFromUrl(url, nullptr);
  if (!name.IsEmpty()) MakeValidFileName(name);
  if (GetExtensionFromPath(name.GetString()).IsEmpty() && !contentType.IsEmpty()) {
    const CString extension = CRkHttpFile::GetExtensionForContentType(contentType);
    // An extension outside the list is dropped and the name stays as it was.
    if (IsContentTypeExtension(extension)) name += extension;
  }
  return name.IsEmpty() ? CString(kFallbackFileName) : name;
}
