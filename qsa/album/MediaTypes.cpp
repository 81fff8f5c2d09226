/*
 * Translates between type codes, type words and file extensions by scanning small constant tables.
 * Media records and album lists number the types differently, so each has its own table and its
 * own pair of functions. The path functions cut out the file name before looking for a dot, so
 * dots in folder names do not count. Unknown codes and extensions give an empty text, unknown
 * names the code 0.
 */
#include "qsa/album/MediaTypes.h"

#include "qsa/base/ByteSize.h"

namespace {

struct TTypeName {
  DWORD code;
  const WCHAR* name;
};

// First match wins when a name is turned into a code, so each name's producing code comes first.
constexpr TTypeName kMediaNumbering[] = {{1, u"image"}, {2, u"audio"}, {4, u"video"},
                                         {5, u"rkcdr"}, {6, u"flash"}, {7, u"video"}};
// The codes overlap with the media numbering: 2 is video here and audio there. "video" turns into
// 2, not 6, because that row stands first.
constexpr TTypeName kAlbumNumbering[] = {{1, u"image"}, {2, u"video"}, {3, u"audio"},
                                         {4, u"rkcdr"}, {5, u"flash"}, {6, u"video"}};

struct TExtensionName {
  const WCHAR* extension;
  const WCHAR* name;
};

// The first five are the ones uploads get; ".mp4" is only recognised.
constexpr TExtensionName kExtensions[] = {{u".jpg", u"image"}, {u".wmv", u"video"}, {u".mp3", u"audio"},
                                          {u".img", u"rkcdr"}, {u".flv", u"flash"}, {u".mp4", u"video"}};
// GetMediaTypeExtension scans only this many rows. A row that is merely recognised belongs behind
// them; a produced one belongs among them, with this count raised.
constexpr int kProducedExtensions = 5;

template <size_t N>
CString NameOf(const TTypeName (&table)[N], DWORD code) {
  for (const TTypeName& row : table) {
    if (row.code == code) return row.name;
  }
  return CString();
}

template <size_t N>
DWORD CodeOf(const TTypeName (&table)[N], const CString& name) {
  for (const TTypeName& row : table) {
    if (name == row.name) return row.code;
  }
  return 0;
}

// The file-name part of a path as the C library splits it: behind the last '\\', '/' or drive colon.
CString FileNamePart(const CString& path) {
  // A colon separates only at index 1, so "C:a.jpg" gives "a.jpg". A path ending in a separator
  // gives an empty name.
  int start = 0;
  for (int i = 0; i < path.GetLength(); ++i) {
    const WCHAR c = path[i];
    if (c == u'\\' || c == u'/' || (c == u':' && i == 1)) start = i + 1;
  }
  return path.Mid(start);
}

// The extension of a file name, dot included: from its last dot on.
CString ExtensionPart(const CString& fileName) {
  const int dot = fileName.ReverseFind(u'.');
  return dot < 0 ? CString() : fileName.Mid(dot);
}

}  // namespace

CString GetMediaTypeName(DWORD code) { return NameOf(kMediaNumbering, code); }

DWORD GetMediaTypeCode(const CString& name) { return CodeOf(kMediaNumbering, name); }

CString GetAlbumMediaTypeName(DWORD code) { return NameOf(kAlbumNumbering, code); }

// The table alone would give 1 for "image"; the test in front turns it into 0, the value that ends
// a type list.
DWORD GetAlbumMediaTypeCode(const CString& name) { return name == u"image" ? 0 : CodeOf(kAlbumNumbering, name); }

CString GetAlbumMediaTypeText(const TAlbumInfo& album) {
  // The slot limit is tested before the read, so a list without a closing 0 is not read past its
  // end.
  int entries = 0;
  while (entries < kAlbumTypeSlots && album.mediaTypes[entries] != 0) ++entries;
  // A single entry with a code outside the table gives an empty text, not "mixed".
  return entries == 1 ? GetAlbumMediaTypeName(album.mediaTypes[0]) : CString(u"mixed");
}

CString GetMediaTypeFromPath(const CString& path) {
  const CString extension = ExtensionPart(FileNamePart(path));
  for (const TExtensionName& row : kExtensions) {
    if (extension.CompareNoCase(row.extension) == 0) return row.name;
  }
  return CString();
}

CString GetMediaTypeExtension(const CString& name) {
  // "video" gives ".wmv", since the ".mp4" row lies beyond the limit. Case is ignored here, unlike
  // in CodeOf.
  for (int i = 0; i < kProducedExtensions; ++i) {
    if (name.CompareNoCase(kExtensions[i].name) == 0) return kExtensions[i].extension;
  }
  return CString();
}

CString GetKnownMediaExtension(const CString& path) {
  const CString extension = ExtensionPart(FileNamePart(path));
  for (const TExtensionName& row : kExtensions) {
    // Returns the path's own spelling, so "A.JPG" gives ".JPG".
    if (extension.CompareNoCase(row.extension) == 0) return extension;
  }
  return CString();
}

CString GetFileTitle(const CString& path) {
  const CString name = FileNamePart(path);
  const int dot = name.ReverseFind(u'.');
  // Only the last dot counts: "a.b.jpg" gives "a.b", and ".jpg" gives an empty title.
  return dot < 0 ? name : name.Left(dot);
}

INT64 ParseFileSize(const CString& text) {
  CString plain = text;
  return ParseByteSize(plain);
}
