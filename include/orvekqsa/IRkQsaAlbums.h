// The host's albums as the album service's pages see them: the album interfaces the host implements (albums, their
// files and file properties, file copies for uploads, extra export types and tags) and their packed records.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/Unknown.h"

// File type codes: the host's FP_FILETYPE answer and the upload format of a restriction.
inline constexpr DWORD QSA_FILETYPE_JPG = 1;
inline constexpr DWORD QSA_FILETYPE_MP3 = 2;
inline constexpr DWORD QSA_FILETYPE_WMA = 3;
inline constexpr DWORD QSA_FILETYPE_WMV = 4;
inline constexpr DWORD QSA_FILETYPE_VIP = 5;
inline constexpr DWORD QSA_FILETYPE_VIP_AUDIO = 6;
inline constexpr DWORD QSA_FILETYPE_DVD_MENU = 7;
inline constexpr DWORD QSA_FILETYPE_FLV = 8;
inline constexpr DWORD QSA_FILETYPE_VIDEO = 9;
inline constexpr DWORD QSA_FILETYPE_AUDIO = 10;
inline constexpr DWORD QSA_FILETYPE_MP4 = 11;

// Properties of QSA_GetFileInformation, with the buffer each fills.
inline constexpr DWORD FP_FILENAME = 0;     // wide text, 8192 bytes
inline constexpr DWORD FP_DATETIME = 2;     // FILETIME
inline constexpr DWORD FP_SIZE = 3;         // 64-bit byte count
inline constexpr DWORD FP_BMIH = 5;         // BITMAPINFOHEADER
inline constexpr DWORD FP_NAME = 6;         // wide text, 16384 bytes
inline constexpr DWORD FP_COMMENT = 7;      // wide text into a comment field, size 256
inline constexpr DWORD FP_FILETYPE = 8;     // DWORD file type code
inline constexpr DWORD FP_MEDIAINFO = 9;    // _TCBMediaInfo
inline constexpr DWORD FP_COMMENTINFO = 10; // _TCBCommentInfo

// Restriction purposes of a file copy.
inline constexpr DWORD QSA_PURPOSE_NONE = 0;
inline constexpr DWORD QSA_PURPOSE_THUMBNAIL = 1;
inline constexpr DWORD QSA_PURPOSE_WEB = 2;
inline constexpr DWORD QSA_PURPOSE_PRINT = 3;

// Kinds of QSA_GetFileTags: a text of 256 characters, the tag type (DWORD), a _TCBFileTags record; of
// QSA_GetTagList: a text of 256 characters, a _TCBFileTags record.
inline constexpr DWORD QSA_TAGS_TEXT = 1;
inline constexpr DWORD QSA_TAGS_TYPE = 2;
inline constexpr DWORD QSA_TAGLIST_RECORD = 3;
inline constexpr DWORD QSA_TAGS_RECORD = 4;

// Tag types of an album or file; DVD albums keep their phrases in the tag list.
inline constexpr DWORD QSA_TAGTYPE_IMAGE = 1;
inline constexpr DWORD QSA_TAGTYPE_VIDEO = 2;
inline constexpr DWORD QSA_TAGTYPE_AUDIO = 4;
inline constexpr DWORD QSA_TAGTYPE_MIXED = 8;
inline constexpr DWORD QSA_TAGTYPE_DVD = 16;
inline constexpr DWORD QSA_TAGTYPE_DVD_FAMREC = 32;

// Comment effect flags.
inline constexpr DWORD QSA_EFFECT_SHADOW = 0x100;
inline constexpr DWORD QSA_EFFECT_OUTLINE = 0x200;
inline constexpr DWORD QSA_EFFECT_LOOK3D = 0x400;

// An extra export type's value bit that keeps thumbnails for files of its type.
inline constexpr DWORD QSA_EXTTYPE_KEEP_THUMBNAIL = 0x2;
// The number of entries QSA_GetExtTypes fills.
inline constexpr int kAlbumExEntryCount = 5;
// The most qualifications of a person record.
inline constexpr int kQualificationSlots = 10;

#pragma pack(push, 1)

// A picture's header as a bitmap describes it; the component reads only width and height.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The limits a file copy must keep; integers -1 for no limit, an aspect ratio of 0.0 for none.
struct _TCBUploadRestrict {
  DWORD size;
  DWORD format;
  DWORD purpose;
  LONG minWidth;
  LONG maxWidth;
  LONG minHeight;
  LONG maxHeight;
  LONG minSize;
  LONG maxSize;
  LONG quality;
  LONG minBitrate;
  LONG maxBitrate;
  LONG channels;
  LONG sampleRate;
  LONG frameRate;
  LONG videoBitrate;
  double aspectRatio;
};

// A file copy the host hands out in memory; the buffer stays the host's until QSA_FreeGetFile.
struct _TCBUploadData {
  DWORD size;
  BYTE* ud_TargetBuf;
  DWORD ud_TargetSize;
  DWORD ud_width;
  DWORD ud_height;
};

// The same, or a file path with a null buffer.
struct _TCBUploadData2 {
  DWORD size;
  _TCBUploadData data;
  WCHAR filePath[260];
};

struct _TCBMediaInfo {
  DWORD time;
  DWORD unused;
  DWORD width;
  DWORD height;
  DWORD bitrate;
  DWORD channel;
  DWORD sampleRate;
  DWORD frameRate;
  DWORD videoBitrate;
  double aspectRatio;
};

// A file's comment with its look; colours are 0x00BBGGRR.
struct _TCBCommentInfo {
  DWORD size;
  DWORD playtime;
  WCHAR comment[256];
  float posX;
  float posY;
  DWORD fontColor;
  LONG fontHeight;
  WCHAR fontName[128];
  WCHAR style[128];
  DWORD effects;
  DWORD shadowColor;
  LONG shadowHorizontal;
  LONG shadowVertical;
  DWORD outlineColor;
  DWORD outlineFilled;
  LONG outlineWidth;
  DWORD look3dColor;
  LONG look3dWidth;
  LONG look3dHeight;
};

// One extra export type; only enabled entries count.
struct _TCBAlbumExEntry {
  DWORD size;
  DWORD enabled;
  WCHAR name[133];
  DWORD fileType;
  DWORD value;
};

// kind: 1 school, 2 university, 3 college, 4 faculty, 5 vocational school. size carries the enclosing record's.
struct _TCBQualification {
  DWORD size;
  WCHAR name[256];
  WCHAR start[256];
  WCHAR end[256];
  WCHAR city[256];
  DWORD kind;
};

struct _TCBPersonInfo {
  DWORD size;
  WCHAR name[256];
  WCHAR birthday[128];
  WCHAR birthplace[128];
  _TCBQualification qualifications[kQualificationSlots];
  DWORD qualificationCount;
};

// Phrases separated by "," or ";".
struct _TCBPhrases {
  DWORD size;
  WCHAR phrases[1024];
};

struct _TCBFileTags {
  DWORD size;
  WCHAR date[128];
  _TCBPersonInfo person;
  _TCBPhrases phrases;
};

// One accepted file of a collected album, with the host's own indexes and what the host told of it.
struct _TCBFileInfo {
  DWORD album;
  DWORD file;
  DWORD type;
  WCHAR name[280];
  // The local copy's full path for a thumbnail; empty when the file gets none.
  WCHAR tempName[280];
  BYTE hasDate;
  FILETIME date;
  BYTE hasSize;
  INT64 fileSize;
  BYTE hasPixelInfo;
  BITMAPINFOHEADER pixelInfo;
  BYTE hasMediaInfo;
  _TCBMediaInfo mediaInfo;
};

#pragma pack(pop)

inline constexpr DWORD kUploadRestrictSize = 72;
inline constexpr DWORD kUploadDataSize = 24;
inline constexpr DWORD kUploadData2Size = 548;
inline constexpr DWORD kCommentInfoSize = 1088;
inline constexpr DWORD kAlbumExEntrySize = 282;
inline constexpr DWORD kFileTagsSize = 23904;
inline constexpr DWORD kPersonInfoSize = 21592;
inline constexpr DWORD kPhrasesSize = 2052;

// The host's albums and files; indexes are the host's own. Texts are asked into buffers of 4096 characters with a
// length of 4095 on entry; QSA_GetFileInformation's size is the buffer's in bytes.
struct IRkQsaCB_Album : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetAlbumCount(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetAlbumName(DWORD album, WCHAR* buffer, DWORD* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetAlbumID(DWORD album, WCHAR* buffer, DWORD* length) = 0;
  // id may be null.
  virtual HRESULT STDMETHODCALLTYPE QSA_SetAlbumID(DWORD album, const WCHAR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetCountOfFiles(DWORD album, DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetFileInformation(DWORD album, DWORD file, DWORD property, void* buffer,
                                                           DWORD* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetFile(DWORD album, DWORD file, _TCBUploadRestrict* limits,
                                                _TCBUploadData* data) = 0;
  // Takes back a buffer QSA_GetFile or QSA_GetFileEx handed out.
  virtual HRESULT STDMETHODCALLTYPE QSA_FreeGetFile(BYTE* buffer, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetFileEx(DWORD album, DWORD file, _TCBUploadRestrict* limits,
                                                  _TCBUploadData* data, const WCHAR* name,
                                                  const WCHAR* albumName) = 0;
};

// A file copy in memory or as a file. The slot before QSA_GetFile2 is not called by the component.
struct IRkQsaCB_Album2 : public IRkQsaCB_Album {
  virtual HRESULT STDMETHODCALLTYPE QSA_Album2Reserved() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetFile2(DWORD album, DWORD file, _TCBUploadRestrict* limits,
                                                 const WCHAR* name, const WCHAR* albumName,
                                                 _TCBUploadData2* data) = 0;
};

// The extra export types: kAlbumExEntryCount entries, each prepared with its size and zeros. The slot before it is
// not called by the component.
struct IRkQsaCB_AlbumEx : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_AlbumExReserved() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetExtTypes(_TCBAlbumExEntry* entries) = 0;
};

// Tags of albums and files (kinds QSA_TAGS_*) and the tag list (QSA_TAGLIST_RECORD, QSA_TAGS_TEXT); size is the
// buffer's in bytes.
struct IRkQsaCB_FileTags : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetFileTags(DWORD album, DWORD file, DWORD kind, void* buffer, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetTagList(DWORD kind, void* buffer, DWORD size) = 0;
};

// {D9AED0E7-DFF1-48B7-86F4-FA98198DA22C}
inline constexpr IID IID_IRkQsaCB_Album2 = {
    0xD9AED0E7, 0xDFF1, 0x48B7, {0x86, 0xF4, 0xFA, 0x98, 0x19, 0x8D, 0xA2, 0x2C}};
// {75FFF409-B8DF-4557-B0BB-8F00FA8C460D}
inline constexpr IID IID_IRkQsaCB_AlbumEx = {
    0x75FFF409, 0xB8DF, 0x4557, {0xB0, 0xBB, 0x8F, 0x00, 0xFA, 0x8C, 0x46, 0x0D}};
// {68D20CEF-2DC0-41E8-BE59-77B5EC3AA9BE}
inline constexpr IID IID_IRkQsaCB_FileTags = {
    0x68D20CEF, 0x2DC0, 0x41E8, {0xBE, 0x59, 0x77, 0xB5, 0xEC, 0x3A, 0xA9, 0xBE}};

static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biWidth) == 4 &&
              offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(sizeof(_TCBUploadRestrict) == kUploadRestrictSize && offsetof(_TCBUploadRestrict, format) == 4 &&
              offsetof(_TCBUploadRestrict, purpose) == 8 && offsetof(_TCBUploadRestrict, maxHeight) == 24 &&
              offsetof(_TCBUploadRestrict, quality) == 36 && offsetof(_TCBUploadRestrict, videoBitrate) == 60 &&
              offsetof(_TCBUploadRestrict, aspectRatio) == 64);
static_assert(sizeof(_TCBUploadData) == kUploadDataSize && offsetof(_TCBUploadData, ud_TargetBuf) == 4 &&
              offsetof(_TCBUploadData, ud_TargetSize) == 12 && offsetof(_TCBUploadData, ud_width) == 16 &&
              offsetof(_TCBUploadData, ud_height) == 20);
static_assert(sizeof(_TCBUploadData2) == kUploadData2Size && offsetof(_TCBUploadData2, data) == 4 &&
              offsetof(_TCBUploadData2, filePath) == 28);
static_assert(sizeof(_TCBMediaInfo) == 44 && offsetof(_TCBMediaInfo, width) == 8 &&
              offsetof(_TCBMediaInfo, sampleRate) == 24 && offsetof(_TCBMediaInfo, videoBitrate) == 32 &&
              offsetof(_TCBMediaInfo, aspectRatio) == 36);
static_assert(sizeof(_TCBCommentInfo) == kCommentInfoSize && offsetof(_TCBCommentInfo, comment) == 8 &&
              offsetof(_TCBCommentInfo, posX) == 520 && offsetof(_TCBCommentInfo, fontColor) == 528 &&
              offsetof(_TCBCommentInfo, fontName) == 536 && offsetof(_TCBCommentInfo, style) == 792 &&
              offsetof(_TCBCommentInfo, effects) == 1048 && offsetof(_TCBCommentInfo, outlineColor) == 1064 &&
              offsetof(_TCBCommentInfo, look3dColor) == 1076 && offsetof(_TCBCommentInfo, look3dHeight) == 1084);
static_assert(sizeof(_TCBAlbumExEntry) == kAlbumExEntrySize && offsetof(_TCBAlbumExEntry, name) == 8 &&
              offsetof(_TCBAlbumExEntry, fileType) == 274 && offsetof(_TCBAlbumExEntry, value) == 278);
static_assert(sizeof(_TCBQualification) == 2056 && offsetof(_TCBQualification, start) == 516 &&
              offsetof(_TCBQualification, end) == 1028 && offsetof(_TCBQualification, city) == 1540 &&
              offsetof(_TCBQualification, kind) == 2052);
static_assert(sizeof(_TCBPersonInfo) == kPersonInfoSize && offsetof(_TCBPersonInfo, birthday) == 516 &&
              offsetof(_TCBPersonInfo, birthplace) == 772 && offsetof(_TCBPersonInfo, qualifications) == 1028 &&
              offsetof(_TCBPersonInfo, qualificationCount) == 21588);
static_assert(sizeof(_TCBPhrases) == kPhrasesSize && offsetof(_TCBPhrases, phrases) == 4);
static_assert(sizeof(_TCBFileTags) == kFileTagsSize && offsetof(_TCBFileTags, date) == 4 &&
              offsetof(_TCBFileTags, person) == 260 && offsetof(_TCBFileTags, phrases) == 21852);
static_assert(sizeof(_TCBFileInfo) == 1236 && offsetof(_TCBFileInfo, name) == 12 &&
              offsetof(_TCBFileInfo, tempName) == 572 && offsetof(_TCBFileInfo, hasDate) == 1132 &&
              offsetof(_TCBFileInfo, date) == 1133 && offsetof(_TCBFileInfo, fileSize) == 1142 &&
              offsetof(_TCBFileInfo, pixelInfo) == 1151 && offsetof(_TCBFileInfo, mediaInfo) == 1192);
