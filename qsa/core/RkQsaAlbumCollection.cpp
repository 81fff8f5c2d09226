// The central object's collection of the host's albums and their accepted files, and the album ids the service
// assigns to them.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_COLLECTING_FILES = 6;
// Album names and ids are asked into buffers of this many characters.
constexpr DWORD kAlbumTextChars = 4096;
// The most characters of a host file name the record keeps.
constexpr int kFileNameChars = 260;
// The host's file name buffer, in bytes, and the size passed with it.
constexpr DWORD kFileNameBytes = 8192;
// Two bytes below the buffer size: the host may fill 8190 bytes, or 4095 characters, and the last
// zeroed character still ends the name.
constexpr DWORD kFileNameSize = 8190;

int CallbackLevel(HRESULT hr) { return FAILED(hr) ? LOG_ERR : LOG_DEBUG; }

bool GetsThumbnail(DWORD type) {
  switch (type) {
    case QSA_FILETYPE_JPG:
    case QSA_FILETYPE_WMV:
    case QSA_FILETYPE_VIP:
    case QSA_FILETYPE_FLV:
    case QSA_FILETYPE_VIDEO:
    case QSA_FILETYPE_MP4:
      return true;
    default:
      return false;
  }
}

// The name fields of a file record, in characters with the terminator.
constexpr size_t kNameFieldChars = sizeof(_TCBFileInfo::name) / sizeof(WCHAR);

// Copies at most count characters of text into a packed record field of capacity characters, which stays
// terminated; fields are reached as bytes, since they may lie at any address.
void CopyToField(void* field, size_t capacity, const WCHAR* text, size_t count) {
  // The shortest of the three limits wins, and capacity - 1 leaves room for the terminator. A
  // 300-character text with a count of 260 is cut to 260 characters, or to capacity - 1 if that is
  // less.
  const size_t length = std::min({std::char_traits<WCHAR>::length(text), count, capacity - 1});
  std::memcpy(field, text, length * sizeof(WCHAR));
  std::memset(static_cast<BYTE*>(field) + length * sizeof(WCHAR), 0, sizeof(WCHAR));
}

// A text of the host's about one album; empty with the failure when the call failed.
template <class Call>
HRESULT AskAlbumText(CString& text, Call call) {
  std::u16string buffer(kAlbumTextChars, u'\0');
  // The host is told one character less than the buffer holds, so the zero at the end survives a
  // full-length answer and c_str() stops there. The length it hands back is not used.
  DWORD length = kAlbumTextChars - 1;
  const HRESULT hr = call(buffer.data(), &length);
  text = SUCCEEDED(hr) ? CString(buffer.c_str()) : CString();
  return hr;
}

// The host keeps no thumbnail for a file of a type whose enabled extra export type lacks the keep bit, as long as
// the file's tags say what it is and that is not a DVD.
bool HostDropsThumbnail(IUnknown* host, DWORD albumIndex, DWORD fileIndex, DWORD type) {
  // When the export types or the tags cannot be asked, the answer is false and the file keeps its
  // thumbnail name. One enabled entry of the same type without the keep bit is enough for true.
  _TCBAlbumExEntry entries[kAlbumExEntryCount];
  if (!AskExtTypes(host, entries)) return false;
  CComQIPtr<IRkQsaCB_FileTags> tags(host);
  if (!tags) return false;
  const DWORD tagType = AskTagType(tags, albumIndex, fileIndex);
  if (tagType == 0 || tagType == QSA_TAGTYPE_DVD || tagType == QSA_TAGTYPE_DVD_FAMREC) return false;
  return std::any_of(std::begin(entries), std::end(entries), [type](const _TCBAlbumExEntry& entry) {
    const DWORD enabled = entry.enabled, entryType = entry.fileType, value = entry.value;
    return enabled != 0 && entryType == type && (value & QSA_EXTTYPE_KEEP_THUMBNAIL) == 0;
  });
}

}  // namespace

// Reads the host's albums in two passes: CollectAlbums sizes the arrays and stores the host's file
// counts, then CollectFiles uses those counts to read each file. Names are made unique only once
// all files are in. Both the normal and the CException path drop empty albums and close the status
// with -1, -1; the exception then goes on to the caller.
void CRkQsa::CB_FillAlbumInformation(LPCWSTR thumbnailFolder) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::CB_FillAlbumInformation(this=0x%08lx)", this);
  CB_SetStatus(0, 2);
  SetCollectionStatus(0, 0);
  try {
    if (m_pCallback == nullptr) ThrowError(nullptr, __LINE__, E_POINTER);
    CComPtr<IRkQsaCB_Album> album;
    const HRESULT hr = m_pCallback->QueryInterface(IID_IRkQsaCB_Album, reinterpret_cast<void**>(&album));
    if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
    // A host may report success and still hand back no interface, so the pointer is tested apart
    // from the result.
    if (!album) ThrowError(nullptr, __LINE__, E_POINTER);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"IRkQsaCB_Album* = 0x%08lx", album.p);
    const DWORD totalFiles = CollectAlbums(album);
    CB_SetStatus(1, totalFiles);
    CollectFiles(album, thumbnailFolder);
    MakeFileNamesUnique();
  } catch (CException*) {
    // Albums whose files a failure kept from being read are not left in the collection.
    RemoveEmptyAlbums();
    CB_SetStatus(-1, -1);
    throw;
  }
  RemoveEmptyAlbums();
  CB_SetStatus(-1, -1);
}

// The first pass calls this with a rising album number and 0 files, the second with the current
// album and the files handled so far.
void CRkQsa::SetCollectionStatus(LONG albums, LONG files) {
  CString text;
  text.Format(IDS_COLLECTING_FILES, albums, files);
  CB_SetAddInfo(text);
}

// Fills four parallel arrays in which one index means the same album, so they must be resized and
// trimmed together. Returns the sum of the host's file counts, taken before any file is rejected;
// it serves as the end value of the progress status.
DWORD CRkQsa::CollectAlbums(IRkQsaCB_Album* album) {
  m_AlbumNames.RemoveAll();
  m_AlbumIds.RemoveAll();
  m_FileCounts.RemoveAll();
  m_AlbumFiles.clear();
  DWORD count = 0;
  HRESULT hr = album->QSA_GetAlbumCount(&count);
  LogPrintf(g_pBasicLog, CallbackLevel(hr), u"*callback* QSA_GetAlbumCount() -> hres=0x%08lx, albumCount=%ld", hr,
            count);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  m_AlbumNames.SetSize(count);
  m_AlbumIds.SetSize(count);
  m_FileCounts.SetSize(count);
  m_AlbumFiles.resize(count);
  DWORD total = 0;
  // An abort leaves the remaining albums with empty file lists, and RemoveEmptyAlbums drops them
  // later.
  for (DWORD i = 0; i < count && !CB_IsAbortRequested(); ++i) {
    CString text;
    hr = AskAlbumText(text, [&](WCHAR* buffer, DWORD* length) { return album->QSA_GetAlbumName(i, buffer, length); });
    LogPrintf(g_pBasicLog, CallbackLevel(hr), u"*callback* QSA_GetAlbumName(albIdx=%ld) -> hres=0x%08lx, albumName=%s",
              i, hr, text.GetString());
    if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
    // Names are stored trimmed, and CB_SetAlbumID compares with this trimmed form.
    m_AlbumNames[i] = text.Trim();
    hr = AskAlbumText(text, [&](WCHAR* buffer, DWORD* length) { return album->QSA_GetAlbumID(i, buffer, length); });
    LogPrintf(g_pBasicLog, CallbackLevel(hr), u"*callback* QSA_GetAlbumID(albIdx=%ld) -> hres=0x%08lx, albumID=%s", i,
              hr, text.GetString());
    // A failed id call is not fatal, unlike a failed name or count: the album just gets an empty
    // id.
    m_AlbumIds[i] = text;
    DWORD files = 0;
    hr = album->QSA_GetCountOfFiles(i, &files);
    LogPrintf(g_pBasicLog, CallbackLevel(hr),
              u"*callback* QSA_GetCountOfFiles(albIdx=%ld) -> hres=0x%08lx, countOfFiles=%ld", i, hr, files);
    if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
    total += files;
    m_FileCounts[i] = files;
    m_AlbumFiles[i].clear();
    SetCollectionStatus(static_cast<LONG>(i + 1), 0);
  }
  return total;
}

void CRkQsa::CollectFiles(IRkQsaCB_Album* album, LPCWSTR thumbnailFolder) {
  DWORD handled = 0;
  for (DWORD a = 0; a < m_AlbumFiles.size() && !CB_IsAbortRequested(); ++a) {
    const DWORD hostCount = m_FileCounts[a];
    // The count changes meaning here, from what the host reports to what is accepted. If the host
    // has 5 files and 2 are rejected, it ends at 3, matching the length of the file list.
    m_FileCounts[a] = 0;
    // The handled counter runs across albums and also advances for rejected files, so progress can
    // reach the total. After a first album of 3 files, the second album starts at 3.
    for (DWORD f = 0; f < hostCount && !CB_IsAbortRequested(); ++f, ++handled) {
      C_BasicLog_ScopeLog fileScope(LOG_DEBUG, g_pBasicLog, u"Gathering info: albidx=%ld (%s) fileidx=%ld", a,
                                    m_AlbumNames[a].GetString(), f);
      // A position of 0 would close the status that the second pass opened at 1.
      if (handled > 0) CB_SetStatus(handled, -1);
      auto file = std::make_shared<_TCBFileInfo>();
      // Zeroing makes every field that is not filled later read as absent: flags false, tempName
      // empty.
      std::memset(static_cast<void*>(file.get()), 0, sizeof(_TCBFileInfo));
      // The host's own indices are kept in the record, because positions in the collection shift
      // once files are rejected or albums removed.
      file->album = a;
      file->file = f;
      if (!ReadFileInfo(album, *file, thumbnailFolder)) continue;
      m_AlbumFiles[a].push_back(file);
      ++m_FileCounts[a];
      SetCollectionStatus(static_cast<LONG>(a + 1), static_cast<LONG>(handled + 1));
    }
  }
}

// Only the type decides whether a file is accepted. A failure of any later question leaves the
// file in the collection, with a substitute name or a cleared flag. The record must already hold
// its album and file index, which HostDropsThumbnail needs.
bool CRkQsa::ReadFileInfo(IRkQsaCB_Album* album, _TCBFileInfo& file, LPCWSTR thumbnailFolder) {
  DWORD type = 0;
  HRESULT hr = AskFileInformation(album, file, FP_FILETYPE, &type, sizeof(type));
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_GetFileInformation(FP_FILETYPE) -> hres=0x%08lx, FP_FILETYPE=%ld", hr, type);
  if (FAILED(hr) || !IsFileTypeAccepted(type)) {
    LogPrintf(g_pBasicLog, LOG_WARNING, u"File REJECTED !!");
    return false;
  }
  file.type = type;
  std::u16string name(kFileNameBytes / sizeof(WCHAR), u'\0');
  hr = AskFileInformation(album, file, FP_FILENAME, name.data(), kFileNameSize);
  // Drops whatever a failed call left in the buffer. Reading name[0] of the empty string gives the
  // terminator, so the file is then named "picture".
  if (FAILED(hr)) name.assign(u"");
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_GetFileInformation(FP_FILENAME) -> hres=0x%08lx, fileName=%s", hr, name.c_str());
  CopyToField(file.name, kNameFieldChars, name[0] != 0 ? name.c_str() : u"picture", kFileNameChars);
  // The host writes into a local, which is then copied, since the record's fields may lie at any
  // address. The flag next to each value tells a real zero from a missing answer.
  FILETIME date = {};
  hr = AskFileInformation(album, file, FP_DATETIME, &date, sizeof(date));
  LogPrintf(g_pBasicLog, CallbackLevel(hr), u"*callback* QSA_GetFileInformation(FP_DATETIME) -> hres=0x%08lx, "
            u"FILETIME=0x%08lx%08lx", hr, date.dwHighDateTime, date.dwLowDateTime);
  file.hasDate = SUCCEEDED(hr);
  file.date = date;
  INT64 size = 0;
  hr = AskFileInformation(album, file, FP_SIZE, &size, sizeof(size));
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_GetFileInformation(FP_SIZE) -> hres=0x%08lx, size=%I64d Bytes", hr, size);
  file.hasSize = SUCCEEDED(hr);
  file.fileSize = size;
  BITMAPINFOHEADER pixels = {};
  hr = AskFileInformation(album, file, FP_BMIH, &pixels, sizeof(pixels));
  LogPrintf(g_pBasicLog, CallbackLevel(hr), u"*callback* QSA_GetFileInformation(FP_BMIH) -> hres=0x%08lx, "
            u"pixel=%ldx%ld", hr, pixels.biWidth, pixels.biHeight);
  file.hasPixelInfo = SUCCEEDED(hr);
  file.pixelInfo = pixels;
  // Media details are asked for only with this run flag; otherwise the zeroed record already says
  // there are none.
  if ((m_Flags & QSA_RUNFLAG_FILEINFO_EXTRA) != 0) {
    _TCBMediaInfo media = {};
    file.hasMediaInfo = SUCCEEDED(AskFileInformation(album, file, FP_MEDIAINFO, &media, sizeof(media)));
    file.mediaInfo = media;
  }
  if (GetsThumbnail(type)) {
    CString tempName;
    // The temporary name is built from the name before MakeFileNamesUnique runs, so a later "#1"
    // does not show up in it. If the host drops the thumbnail, tempName stays empty and
    // GetTempFileNames skips the file.
    GetTempThumbnailName(tempName, FieldText(file.name, kNameFieldChars), u"jpg", thumbnailFolder);
    if (!HostDropsThumbnail(m_pCallback, file.album, file.file, type)) {
      CopyToField(file.tempName, kNameFieldChars, tempName, kNameFieldChars);
    }
  }
  return true;
}

// Names need to be unique only within one album, and the comparison is case-sensitive. The first
// file keeps its name and later ones get a number at the very end, after any extension: three
// files "a.jpg" become "a.jpg", "a.jpg#1" and "a.jpg#2".
void CRkQsa::MakeFileNamesUnique() {
  for (auto& files : m_AlbumFiles) {
    std::set<std::u16string> seen;
    for (auto& file : files) {
      const CString name = FieldText(file->name, kNameFieldChars);
      CString unique = name;
      // Each try starts from the original name, so suffixes do not pile up, and a candidate
      // already taken is passed over: after "a" and "a#1", another "a" becomes "a#2".
      for (LONG n = 1; seen.count(unique.GetString()) != 0; ++n) unique.Format(u"%s#%ld", name.GetString(), n);
      if (unique != name) {
        LogPrintf(g_pBasicLog, LOG_WARNING, u"File name not unique, change: '%s' -> '%s' (AlbIdx=%ld, FileIdx=%ld)",
                  name.GetString(), unique.GetString(), static_cast<DWORD>(file->album),
                  static_cast<DWORD>(file->file));
        CopyToField(file->name, kNameFieldChars, unique, kNameFieldChars);
      }
      seen.insert(unique.GetString());
    }
  }
}

void CRkQsa::RemoveEmptyAlbums() {
  // Runs backwards so that a removal shifts only entries already visited. With albums 1 and 3 of 0
  // to 3 empty, 3 goes first, then 1; the old album 2 now sits at 1, while its files still carry
  // host index 2.
  for (INT_PTR i = m_AlbumNames.GetSize() - 1; i >= 0; --i) {
    // An album the abort kept the second pass from has no files either.
    if (!m_AlbumFiles[i].empty()) continue;
    m_AlbumNames.RemoveAt(i);
    m_AlbumIds.RemoveAt(i);
    m_FileCounts.RemoveAt(i);
    m_AlbumFiles.erase(m_AlbumFiles.begin() + i);
  }
}

// Stores the id for every album with this name and passes it to the host. The local copy is set
// first and stays even if the host refuses, as the result is only logged. A null id is kept as
// empty text but reaches the host as null.
void CRkQsa::CB_SetAlbumID(LPCWSTR albumName, LPCWSTR id) {
  CComQIPtr<IRkQsaCB_Album> album(m_pCallback);
  if (!album || m_AlbumNames.GetSize() == 0) return;
  const CString wanted(albumName != nullptr ? albumName : u"");
  for (INT_PTR i = 0; i < m_AlbumNames.GetSize(); ++i) {
    if (m_AlbumNames[i] != wanted) continue;
    m_AlbumIds[i] = id != nullptr ? id : u"";
    // The position here may differ from the host's after removals, so the host index comes from
    // the first file. This relies on RemoveEmptyAlbums having left no album without files.
    const DWORD hostIndex = m_AlbumFiles[i].front()->album;
    const HRESULT hr = album->QSA_SetAlbumID(hostIndex, id);
    LogPrintf(g_pBasicLog, CallbackLevel(hr),
              u"*callback* QSA_SetAlbumID(this=0x%08lx, ICallback=0x%08lx, id='%s') -> hres=0x%08lx", this, album.p,
              id != nullptr ? id : u"null", hr);
  }
}

// Replaces the contents of names with the temporary thumbnail names, in album and file order.
void CRkQsa::GetTempFileNames(CStringArray& names) {
  names.RemoveAll();
  for (const auto& files : m_AlbumFiles) {
    for (const auto& file : files) {
      const CString name = FieldText(file->tempName, kNameFieldChars);
      if (!name.IsEmpty()) names.Add(name);
    }
  }
}
