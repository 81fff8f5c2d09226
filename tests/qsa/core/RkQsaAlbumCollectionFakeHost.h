// A fake host with albums for the album collection and engage request tests: the host callbacks of FakeHost plus
// the album, extra-export-type and tag interfaces over albums the test describes, with real tiny JPEG files.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaAlbums.h"
#include "tests/qsa/core/RkQsaHostFake.h"

namespace rkqsatest {

// A baseline-family JPEG of width x height pixels, grey; its frame header sits at a fixed place.
inline std::vector<unsigned char> TinyJpeg(int width, int height) {
  static const unsigned char kBytes[] = {
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
      0x00, 0x00, 0xff, 0xdb, 0x00, 0x83, 0x10, 0x03, 0x20, 0x02, 0x26, 0x02, 0x58, 0x02, 0xbc, 0x02, 0x58, 0x01,
      0xf4, 0x03, 0x20, 0x02, 0xbc, 0x02, 0x8a, 0x02, 0xbc, 0x03, 0x84, 0x03, 0x52, 0x03, 0x20, 0x03, 0xb6, 0x04,
      0xb0, 0x07, 0xd0, 0x05, 0x14, 0x04, 0xb0, 0x04, 0x4c, 0x04, 0x4c, 0x04, 0xb0, 0x09, 0x92, 0x06, 0xd6, 0x07,
      0x3a, 0x05, 0xaa, 0x07, 0xd0, 0x0b, 0x54, 0x09, 0xf6, 0x0b, 0xea, 0x0b, 0xb8, 0x0b, 0x22, 0x09, 0xf6, 0x0a,
      0xf0, 0x0a, 0xbe, 0x0c, 0x80, 0x0e, 0x10, 0x11, 0xf8, 0x0f, 0x3c, 0x0c, 0x80, 0x0d, 0x48, 0x10, 0xfe, 0x0d,
      0x7a, 0x0a, 0xbe, 0x0a, 0xf0, 0x0f, 0xa0, 0x15, 0x4a, 0x0f, 0xd2, 0x10, 0xfe, 0x12, 0x8e, 0x13, 0x24, 0x14,
      0x1e, 0x14, 0x50, 0x14, 0x1e, 0x0c, 0x1c, 0x0f, 0x0a, 0x16, 0x12, 0x17, 0xa2, 0x15, 0xe0, 0x13, 0x88, 0x17,
      0x70, 0x11, 0xf8, 0x13, 0xba, 0x14, 0x1e, 0x13, 0x56, 0xff, 0xc1, 0x00, 0x0b, 0x08, 0x00, 0x02, 0x00, 0x03,
      0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01,
      0x00, 0x00, 0x3f, 0x00, 0x1f, 0xff, 0xd9};
  // The height takes bytes 158 and 159 and the width 160 and 161, high byte first: a width of 640
  // is 0x0280 and is stored as 0x02, 0x80. Any change to the table ahead of this place moves the
  // offset. Sizes must fit 16 bits, as higher bits are cut off. The rest of the bytes stay the
  // same for every size, so all these files are equally long.
  constexpr size_t kHeightAt = 158;
  std::vector<unsigned char> bytes(std::begin(kBytes), std::end(kBytes));
  bytes[kHeightAt] = static_cast<unsigned char>(height >> 8);
  bytes[kHeightAt + 1] = static_cast<unsigned char>(height);
  bytes[kHeightAt + 2] = static_cast<unsigned char>(width >> 8);
  bytes[kHeightAt + 3] = static_cast<unsigned char>(width);
  return bytes;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and its
// size can be read right after. The folder must exist; a file that cannot be opened raises nothing
// here.
inline void WriteTinyJpeg(const std::string& path, int width, int height) {
  const std::vector<unsigned char> bytes = TinyJpeg(width, height);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Holds what the host says about a file, which may differ from what is on disk: tests change the
// type, path or facts here and leave the JPEG as it was written.
struct FakeAlbumFile {
  std::u16string path;
  DWORD type = QSA_FILETYPE_JPG;
  INT64 size = 0;
  FILETIME date{};

  LONG width = 0;
  LONG height = 0;
  // Properties the host fails (FP_* ids).
  std::vector<DWORD> failing;
  // An empty name or comment is still answered with success, as a lone terminator; list the
  // property in failing to make it fail.
  std::u16string displayName;
  std::u16string comment;
  // Answered to FP_COMMENTINFO when its size field is set.
  _TCBCommentInfo commentInfo{};
  _TCBMediaInfo media{};
  DWORD tagType = 0;
  std::u16string phrases;
};

// A real JPEG written to C:\pics\name (the Linux folder of drive C: given, its pics folder existing), described as
// the host tells of it.
inline FakeAlbumFile WriteJpegFile(const std::string& driveC, const std::string& name, int width, int height) {
  // The same file under two names: pics/a.jpg below the drive folder is what the test writes,
  // C:\pics\a.jpg is what the host reports.
  const std::string linuxPath = driveC + "/pics/" + name;
  WriteTinyJpeg(linuxPath, width, height);
  FakeAlbumFile file;
  const std::string windowsPath = "C:\\pics\\" + name;
  // Widened one char at a time, which is right for ASCII names only.
  file.path = std::u16string(windowsPath.begin(), windowsPath.end());
  file.size = static_cast<INT64>(std::filesystem::file_size(linuxPath));
  // A fixed date, so that a test can compare the value it gets back.
  file.date = {0x12345678, 0x01D9A000};
  file.width = width;
  file.height = height;
  return file;
}

// An album's place in the host's vector is the index the callbacks receive. An empty id makes
// QSA_GetAlbumID fail, which stands for an album that has none yet.
struct FakeAlbum {
  std::u16string name;
  std::u16string id;
  std::vector<FakeAlbumFile> files;
};

// Serves the album interfaces from public fields that a test fills in before it collects, and
// records the ids set and the file types asked. Indexes go through at(), so asking for an album or
// file that does not exist throws instead of returning an error code.
class FakeAlbumHost : public FakeHost, public IRkQsaCB_Album, public IRkQsaCB_AlbumEx, public IRkQsaCB_FileTags {
 public:
  std::vector<FakeAlbum> albums;
  // These flags are read at each QueryInterface, so a test can withdraw an interface between two
  // calls.
  bool offerAlbum = true;
  bool offerAlbumEx = false;
  bool offerTags = false;
  // The failure of album count, album names and file counts, 0 for none; by album index for the latter two.
  HRESULT countFailure = S_OK;
  std::map<DWORD, HRESULT> nameFailures;
  std::map<DWORD, HRESULT> fileCountFailures;
  _TCBAlbumExEntry extTypes[kAlbumExEntryCount]{};
  // Every QSA_SetAlbumID: host index and id ("null" for none).
  std::vector<std::pair<DWORD, std::u16string>> setIds;
  // The files whose type was asked, "album/file".
  std::vector<std::string> typeAsked;
  std::u16string tagListPhrases;

  // The three album interfaces are separate bases, so each needs its own cast to give the right
  // address. For them the reference is added here; any other id, or one whose flag is off, goes to
  // FakeHost, whose answer is returned unchanged.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (offerAlbum && iid == IID_IRkQsaCB_Album) *object = static_cast<IRkQsaCB_Album*>(this);
    if (offerAlbumEx && iid == IID_IRkQsaCB_AlbumEx) *object = static_cast<IRkQsaCB_AlbumEx*>(this);
    if (offerTags && iid == IID_IRkQsaCB_FileTags) *object = static_cast<IRkQsaCB_FileTags*>(this);
    if (*object == nullptr) return FakeHost::QueryInterface(iid, object);
    AddRef();
    return S_OK;
  }
  // Several bases declare AddRef and Release. Sending them all to FakeHost keeps one count for the
  // object, whichever interface is released.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeHost::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeHost::Release(); }

  HRESULT STDMETHODCALLTYPE QSA_GetAlbumCount(DWORD* count) override {
    *count = static_cast<DWORD>(albums.size());
    // The count is filled in even when a failure is set, so a caller has to heed the result and
    // not the number.
    return countFailure;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumName(DWORD album, WCHAR* buffer, DWORD* length) override {
    if (nameFailures.count(album) != 0) return nameFailures[album];
    return Text(albums.at(album).name, buffer, length);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumID(DWORD album, WCHAR* buffer, DWORD* length) override {
    // Tested first, so a missing id is a failure and not an empty text.
    if (albums.at(album).id.empty()) return E_FAIL;
    return Text(albums.at(album).id, buffer, length);
  }
  HRESULT STDMETHODCALLTYPE QSA_SetAlbumID(DWORD album, const WCHAR* id) override {
    // A null id is recorded as the text "null", since the vector holds strings and the tests must
    // tell null from an empty id.
    setIds.emplace_back(album, id != nullptr ? std::u16string(id) : u"null");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetCountOfFiles(DWORD album, DWORD* count) override {
    if (fileCountFailures.count(album) != 0) return fileCountFailures[album];
    *count = static_cast<DWORD>(albums.at(album).files.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFileInformation(DWORD album, DWORD file, DWORD property, void* buffer,
                                                   DWORD* size) override {
    const FakeAlbumFile& f = albums.at(album).files.at(file);
    // Checked ahead of the switch, so a failing property wins over its value, and a file whose
    // type fails does not appear in typeAsked.
    for (DWORD failing : f.failing) {
      if (failing == property) return E_FAIL;
    }
    switch (property) {
      case FP_FILETYPE:
        // Records how far a collection got: after an abort, the files not listed here were not
        // asked for their type.
        typeAsked.push_back(std::to_string(album) + "/" + std::to_string(file));
        return Copy(&f.type, sizeof f.type, buffer, *size);
      case FP_FILENAME: return TextBytes(f.path, buffer, *size);
      case FP_DATETIME: return Copy(&f.date, sizeof f.date, buffer, *size);
      case FP_SIZE: return Copy(&f.size, sizeof f.size, buffer, *size);
      // Only the header's size, width and height are set; the other fields stay zero.
      case FP_BMIH: {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = f.width;
        header.biHeight = f.height;
        return Copy(&header, sizeof header, buffer, *size);
      }
      case FP_MEDIAINFO: return Copy(&f.media, sizeof f.media, buffer, *size);
      case FP_NAME: return TextBytes(f.displayName, buffer, *size);
      case FP_COMMENT: return TextBytes(f.comment, buffer, *size);
      case FP_COMMENTINFO:
        // A size of 0 is the default and means that the file has no comment info.
        if (f.commentInfo.size == 0) return E_NOTIMPL;
        return Copy(&f.commentInfo, sizeof f.commentInfo, buffer, *size);
      default: return E_NOTIMPL;
    }
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFile(DWORD, DWORD, _TCBUploadRestrict*, _TCBUploadData*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QSA_FreeGetFile(BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_GetFileEx(DWORD, DWORD, _TCBUploadRestrict*, _TCBUploadData*, const WCHAR*,
                                          const WCHAR*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE QSA_AlbumExReserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_GetExtTypes(_TCBAlbumExEntry* entries) override {
    // The interface passes no size, so the caller's array must have room for all
    // kAlbumExEntryCount entries.
    std::memcpy(static_cast<void*>(entries), extTypes, sizeof extTypes);
    return S_OK;
  }

  // Answers two kinds: the bare tag type, or a whole tag record. For the record only the phrases
  // are written and the other fields keep what the caller put there.
  HRESULT STDMETHODCALLTYPE QSA_GetFileTags(DWORD album, DWORD file, DWORD kind, void* buffer, DWORD size) override {
    const FakeAlbumFile& f = albums.at(album).files.at(file);
    if (kind == QSA_TAGS_TYPE) return Copy(&f.tagType, sizeof f.tagType, buffer, size);
    if (kind != QSA_TAGS_RECORD || size < sizeof(_TCBFileTags)) return E_INVALIDARG;
    auto* record = static_cast<_TCBFileTags*>(buffer);
    std::memcpy(record->phrases.phrases, f.phrases.c_str(), (f.phrases.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  // One list for the whole host, where QSA_GetFileTags answers for a single file; the size rule
  // for the record is the same.
  HRESULT STDMETHODCALLTYPE QSA_GetTagList(DWORD kind, void* buffer, DWORD size) override {
    if (kind != QSA_TAGLIST_RECORD || size < sizeof(_TCBFileTags)) return E_INVALIDARG;
    auto* record = static_cast<_TCBFileTags*>(buffer);
    std::memcpy(record->phrases.phrases, tagListPhrases.c_str(), (tagListPhrases.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }

 private:
  // The length counts characters without the terminator, both in and out. "Garden" fits a length
  // of 6, yet 7 characters are written, so the buffer needs one more than it states. A longer text
  // fails with buffer and length untouched.
  static HRESULT Text(const std::u16string& text, WCHAR* buffer, DWORD* length) {
    if (text.size() > *length) return E_FAIL;
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *length = static_cast<DWORD>(text.size());
    return S_OK;
  }
  // Counts bytes and includes the terminator, unlike Text: "a.jpg" needs (5 + 1) * 2 = 12 bytes.
  static HRESULT TextBytes(const std::u16string& text, void* buffer, DWORD size) {
    return Copy(text.c_str(), (text.size() + 1) * sizeof(WCHAR), buffer, size);
  }
  // A value is copied whole or not at all; a buffer that is too small is left as it was.
  static HRESULT Copy(const void* value, size_t bytes, void* buffer, DWORD size) {
    if (bytes > size) return E_INVALIDARG;
    std::memcpy(buffer, value, bytes);
    return S_OK;
  }
};

}  // namespace rkqsatest
