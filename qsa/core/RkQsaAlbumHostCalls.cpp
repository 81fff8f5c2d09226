// The calls about one collected album or file that the album collection and the engage request both make.
#include <cstring>
#include <string>

#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa_helper/BasicLogLog.h"

// Wraps single host calls so that callers get a simple answer: a failed tag query becomes 0, and a
// missing interface or failed extra-types query becomes false, while file information passes the
// host's HRESULT through. The size a host writes back lands in a local and is dropped, so callers
// see just the buffer they supplied.
HRESULT AskFileInformation(IRkQsaCB_Album* album, const _TCBFileInfo& file, DWORD property, void* buffer,
                           DWORD size) {
  const DWORD albumIndex = file.album;
  const DWORD fileIndex = file.file;
  DWORD inOut = size;
  return album->QSA_GetFileInformation(albumIndex, fileIndex, property, buffer, &inOut);
}

DWORD AskTagType(IRkQsaCB_FileTags* tags, DWORD album, DWORD file) {
  DWORD type = 0;
  if (FAILED(tags->QSA_GetFileTags(album, file, QSA_TAGS_TYPE, &type, sizeof(type)))) return 0;
  return type;
}

bool AskExtTypes(IUnknown* host, _TCBAlbumExEntry (&entries)[kAlbumExEntryCount]) {
  CComQIPtr<IRkQsaCB_AlbumEx> albumEx(host);
  if (!albumEx) return false;
  std::memset(static_cast<void*>(entries), 0, sizeof(entries));
  // Must follow the memset, which would wipe the size out again.
  for (_TCBAlbumExEntry& entry : entries) entry.size = kAlbumExEntrySize;
  const HRESULT hr = albumEx->QSA_GetExtTypes(entries);
  LogPrintf(g_pBasicLog, FAILED(hr) ? LOG_ERR : LOG_DEBUG, u"*callback* QSA_GetExtTypes() -> hres=0x%08lx", hr);
  return SUCCEEDED(hr);
}

CString FieldText(const void* field, size_t capacity) {
  // The string keeps a terminator behind its capacity characters, so a field without one still
  // ends there: capacity 4 holding "ABCD" gives 4 characters.
  std::u16string text(capacity, u'\0');
  std::memcpy(text.data(), field, capacity * sizeof(WCHAR));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return CString(text.c_str());
}

void ReplaceSizePlaceholders(CString& url, DWORD width, DWORD height) {
  CString text;
  text.Format(u"%ld", width);
  url.Replace(u"#xs", text);
  text.Format(u"%ld", height);
  url.Replace(u"#ys", text);
}
