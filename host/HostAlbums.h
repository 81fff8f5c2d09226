// The host's albums for the component's album pages, read from an album folder: each sub-folder an album, its files
// of a known type the album's files. Answers the four album interfaces; file copies are handed on unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaAlbums.h"

namespace qsahost {

// A file's type code from its extension (case ignored); 0 for one the album service does not know.
DWORD FileTypeOfExtension(const std::filesystem::path& path);
// Width and height from the frame header of a JPEG's first bytes; nothing when they are no JPEG or hold no frame
// header.
std::optional<std::pair<LONG, LONG>> JpegSizeOf(std::span<const unsigned char> bytes);
// The same of a file's first kJpegHeaderScanBytes.
std::optional<std::pair<LONG, LONG>> ReadJpegSize(const std::filesystem::path& path);
inline constexpr size_t kJpegHeaderScanBytes = 1 << 20;
// The biggest file handed to the component in memory.
inline constexpr uintmax_t kMaxInMemoryFile = 256u << 20;

class HostAlbums : public IRkQsaCB_Album2, public IRkQsaCB_AlbumEx, public IRkQsaCB_FileTags {
 public:
  struct File {
    std::filesystem::path path;
    DWORD type = 0;
  };
  struct Album {
    std::string name;
    std::u16string id;
    std::vector<File> files;
  };

  // Reads the folder's sub-folders and their files, both in name order; throws std::runtime_error when the folder
  // cannot be read.
  explicit HostAlbums(const std::filesystem::path& folder);
  // Each file handed out for an upload (not for a thumbnail) is then told as one line "upload ALBUM/FILE: N bytes".
  void ReportUploads(std::FILE* out) { m_uploadReport = out; }
  const std::vector<Album>& Albums() const { return m_albums; }

  // S_OK with the part for one of the album interfaces, E_NOINTERFACE otherwise.
  HRESULT QueryAlbums(REFIID iid, void** object);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

  HRESULT STDMETHODCALLTYPE QSA_GetAlbumCount(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumName(DWORD album, WCHAR* buffer, DWORD* length) override;
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumID(DWORD album, WCHAR* buffer, DWORD* length) override;
  HRESULT STDMETHODCALLTYPE QSA_SetAlbumID(DWORD album, const WCHAR* id) override;
  HRESULT STDMETHODCALLTYPE QSA_GetCountOfFiles(DWORD album, DWORD* count) override;
  HRESULT STDMETHODCALLTYPE QSA_GetFileInformation(DWORD album, DWORD file, DWORD property, void* buffer,
                                                   DWORD* size) override;
  HRESULT STDMETHODCALLTYPE QSA_GetFile(DWORD album, DWORD file, _TCBUploadRestrict* limits,
                                        _TCBUploadData* data) override;
  HRESULT STDMETHODCALLTYPE QSA_FreeGetFile(BYTE* buffer, DWORD size) override;
  HRESULT STDMETHODCALLTYPE QSA_GetFileEx(DWORD album, DWORD file, _TCBUploadRestrict* limits, _TCBUploadData* data,
                                          const WCHAR* name, const WCHAR* albumName) override;
  HRESULT STDMETHODCALLTYPE QSA_Album2Reserved() override;
  HRESULT STDMETHODCALLTYPE QSA_GetFile2(DWORD album, DWORD file, _TCBUploadRestrict* limits, const WCHAR* name,
                                         const WCHAR* albumName, _TCBUploadData2* data) override;

  // No extra export types: every entry stays disabled.
  HRESULT STDMETHODCALLTYPE QSA_AlbumExReserved() override;
  HRESULT STDMETHODCALLTYPE QSA_GetExtTypes(_TCBAlbumExEntry* entries) override;

  // Only the tag type, from the file types: image, video, audio, or mixed for an album of several.
  HRESULT STDMETHODCALLTYPE QSA_GetFileTags(DWORD album, DWORD file, DWORD kind, void* buffer, DWORD size) override;
  HRESULT STDMETHODCALLTYPE QSA_GetTagList(DWORD kind, void* buffer, DWORD size) override;

 private:
  const File* Find(DWORD album, DWORD file) const;
  HRESULT AnswerProperty(const File& file, DWORD property, void* buffer, DWORD size) const;
  void ReportUpload(DWORD album, const File& file, const _TCBUploadRestrict* limits) const;

  std::vector<Album> m_albums;
  // The copies handed out in memory until the component gives them back.
  std::map<const BYTE*, std::unique_ptr<BYTE[]>> m_copies;
  std::atomic<ULONG> m_refs{0};
  std::FILE* m_uploadReport = nullptr;
};

}  // namespace qsahost
