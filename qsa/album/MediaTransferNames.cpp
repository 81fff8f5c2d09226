/*
 * Works out where media transfers read from and write to. ChooseDownloadSource yields an address
 * and an extension, in the form that BuildDownloadUrl and BuildDownloadTarget take. BuildUploadUrl
 * is the counterpart for uploads, and both URL builders put their result through IsWebUrl. The
 * functions share no state; IsDownloadFolder and IsUsableDrive query the file system.
 */
#include "qsa/album/MediaTransferNames.h"

#include <algorithm>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/AfxInet.h"
#include "qsa/album/MediaTypes.h"
#include "qsa/base/FileNames.h"
#include "qsa/base/UrlHelpers.h"

namespace {

constexpr WCHAR kFlashType[] = u"flash";
constexpr WCHAR kVideoType[] = u"video";
// A flash item's own address serves its video; thumbnails of moving pictures are still pictures.
constexpr WCHAR kFlashVideoExtension[] = u".wmv";
constexpr WCHAR kThumbnailExtension[] = u".jpg";
// The shortest folder path that is not a drive root ("C:\a").
constexpr int kShortestFolderPath = 4;

// The length test comes first so that the indexes stay in range. "C:/" does not count as a root.
bool IsDriveRoot(const CString& folder) {
  const int length = folder.GetLength();
  if (length < 2 || length > 3 || folder[1] != u':') return false;
  const WCHAR letter = folder[0];
  if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z'))) return false;
  return length == 2 || folder[2] == u'\\';
}

bool IsUsableDrive(const CString& root) {
  // "C:" and "C:\" both become "C:\", the root form GetDriveTypeW expects. Unknown drives and
  // missing roots fall to the default.
  switch (GetDriveTypeW((root.Left(2) + u"\\").GetString())) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
      return true;
    default:
      return false;
  }
}

// ReverseFind gives -1 for a missing character, so the larger value is the last separator of
// either kind, or -1 when there is none.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')); }

}  // namespace

BOOL IsWebUrl(const CString& address) {
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  if (address.IsEmpty() || !AfxParseURL(address.GetString(), service, server, object, port)) return FALSE;
  return service == AFX_INET_SERVICE_HTTP || service == AFX_INET_SERVICE_HTTPS ? TRUE : FALSE;
}

TDownloadSource ChooseDownloadSource(const CRkFile& file, DWORD quality) {
  TDownloadSource source;
  source.address = file.GetUrl(quality);
  const CString type = GetMediaTypeName(file.Info().mediaType);
  if (type == kFlashType) {
    // Only a flash item's own address gives ".wmv". After the fallback the extension stays empty
    // and is chosen below, normally as ".flv".
    if (source.address.IsEmpty()) {
      source.address = file.GetUrl(kQualityWeb);
    } else {
      source.extension = kFlashVideoExtension;
    }
  }
  // Comes after the flash case so that a thumbnail's ".jpg" replaces a ".wmv" set there.
  if ((type == kVideoType || type == kFlashType) && quality == kQualityThumbnail) {
    source.extension = kThumbnailExtension;
  } else if (source.extension.IsEmpty()) {
    source.extension = GetMediaTypeExtension(type);
  }
  // Done last so that it wins: a video whose address names "a.mp4" gets ".mp4" instead of ".wmv".
  // An extension outside the media table leaves the choice as it was.
  const CString own = GetKnownMediaExtension(GetFileNameFromUrl(source.address, nullptr));
  if (!own.IsEmpty()) source.extension = own;
  return source;
}

CString BuildDownloadUrl(const CString& address, const CString& albumSiteUrl) {
  // No separator is added, unlike in BuildUploadUrl, so it has to come from one of the two parts.
  const CString url = IsParsableUrl(address) ? address : albumSiteUrl + address;
  return IsWebUrl(url) ? url : CString();
}

CString BuildDownloadTarget(const CString& folder, const CString& name, const CString& extension,
                            const CString& callerPath) {
  if (!callerPath.IsEmpty()) {
    const CString own = GetKnownMediaExtension(callerPath);
    // With ".jpg" chosen, "D:\x.JPG" is returned in its own spelling, while "D:\x.wmv" is dropped
    // together with its folder.
    if (!own.IsEmpty() && own.CompareNoCase(extension.GetString()) == 0) return callerPath;
  }
  CString base = name;
  MakeValidFileName(base);
  // Cuts the name's own extension, so "beach.png" with ".jpg" ends as "beach.jpg". A name with
  // nothing before its only dot leaves an empty base, hence the fallback.
  base = GetFileTitle(base);
  if (base.IsEmpty()) base = GetFileTitle(kFallbackFileName);
  CString target = folder;
  if (target.IsEmpty() || target[target.GetLength() - 1] != u'\\') target += u"\\";
  return target + base + extension;
}

BOOL IsDownloadFolder(const CString& folder) {
  if (IsDriveRoot(folder)) return IsUsableDrive(folder) ? TRUE : FALSE;
  if (folder.GetLength() < kShortestFolderPath) return FALSE;
  CString path = folder;
  if (path[path.GetLength() - 1] == u'\\') path = path.Left(path.GetLength() - 1);
  const DWORD attributes = GetFileAttributesW(path.GetString());
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would accept a missing
  // path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
}

void SplitTargetPath(const CString& target, CString& folder, CString& fileName) {
  const int separator = LastSeparator(target);
  // Without a separator this is Left(0) and Mid(0): an empty folder and the whole target as file
  // name.
  folder = target.Left(separator + 1);
  fileName = target.Mid(separator + 1);
}

CString BuildUploadUrl(const CString& preparedUrl, const CString& albumSiteUrl) {
  const CString url = IsParsableUrl(preparedUrl) ? preparedUrl : albumSiteUrl + u"/" + preparedUrl;
  return IsWebUrl(url) ? url : CString();
}
