/*
 * Turns a folder tree into albums and serves them to the component by index. The constructor scans
 * the tree once; after that an album or file number is a position in those sorted lists, and Find
 * checks both numbers before a file is touched. Names and types come from the scan, while sizes,
 * times, pixels and contents are read from disk at each request. A file is delivered either as a
 * memory copy, held in a map until QSA_FreeGetFile returns it, or as a path with nothing to give
 * back.
 */
#include "HostAlbums.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "HostResult.h"
#include "WideText.h"

namespace qsahost {

namespace {

constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000Eu);
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
// Counts the terminator, so the longest path accepted has 259 characters.
constexpr size_t kPathChars = 260;

// Keys are lower-case with the dot, the form FileTypeOfExtension builds before its lookup; an
// upper-case key would never match.
const std::map<std::string, DWORD>& ExtensionTypes() {
  static const std::map<std::string, DWORD> types = {
      {".jpg", QSA_FILETYPE_JPG},  {".jpeg", QSA_FILETYPE_JPG},  {".mp3", QSA_FILETYPE_MP3},
      {".wma", QSA_FILETYPE_WMA},  {".wmv", QSA_FILETYPE_WMV},   {".vip", QSA_FILETYPE_VIP},
      {".flv", QSA_FILETYPE_FLV},  {".mp4", QSA_FILETYPE_MP4},   {".avi", QSA_FILETYPE_VIDEO},
      {".mov", QSA_FILETYPE_VIDEO}, {".mpg", QSA_FILETYPE_VIDEO}, {".mkv", QSA_FILETYPE_VIDEO},
      {".wav", QSA_FILETYPE_AUDIO}, {".ogg", QSA_FILETYPE_AUDIO}, {".flac", QSA_FILETYPE_AUDIO}};
  return types;
}

// Whatever is neither JPEG nor one of the three audio types counts as video, so a new image or
// audio type needs its own case here.
DWORD TagTypeOf(DWORD fileType) {
  switch (fileType) {
    case QSA_FILETYPE_JPG: return QSA_TAGTYPE_IMAGE;
    case QSA_FILETYPE_MP3:
    case QSA_FILETYPE_WMA:
    case QSA_FILETYPE_AUDIO: return QSA_TAGTYPE_AUDIO;
    default: return QSA_TAGTYPE_VIDEO;
  }
}

// T selects the base whose address is stored. With several interface bases these addresses differ,
// so storing a plain this could give the caller the wrong function table.
template <class T>
HRESULT Hand(T* part, void** object) {
  part->AddRef();
  *object = part;
  return kOk;
}

// A larger buffer is fine: only the value's own bytes are written, and the rest stays as it was.
HRESULT CopyOut(const void* value, size_t bytes, void* buffer, DWORD size) {
  if (buffer == nullptr || bytes > size) return kInvalidArg;
  std::memcpy(buffer, value, bytes);
  return kOk;
}

// Sizes here are in bytes with the terminator: "abc" needs (3 + 1) * 2 = 8.
HRESULT TextBytesOut(const std::u16string& text, void* buffer, DWORD size) {
  return CopyOut(text.c_str(), (text.size() + 1) * sizeof(WCHAR), buffer, size);
}

// A text into a buffer of *length characters plus the terminator.
HRESULT TextCharsOut(const std::u16string& text, WCHAR* buffer, DWORD* length) {
  if (buffer == nullptr || length == nullptr) return kPointer;
  // The incoming length leaves out the terminator: a five-character text passes with *length 5 and
  // writes six characters. On failure *length keeps the caller's value.
  if (text.size() > *length) return kInvalidArg;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  *length = static_cast<DWORD>(text.size());
  return kOk;
}

FILETIME FileTimeOf(const std::filesystem::path& path) {
  const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
  // Unix nanoseconds become 100-nanosecond ticks before the epochs are joined: one second after
  // 1970 began is 10000000 + 116444736000000000 = 116444736010000000. The result is then split
  // into its low and high 32 bits.
  const int64_t ticks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count() / 100 +
      kUnixEpochAsFileTime;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& folder, bool folders) {
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (folders ? entry.is_directory() : entry.is_regular_file()) entries.push_back(entry.path());
  }
  // Directory iteration has no defined order. Sorting makes the indexes repeatable for the same
  // folder contents.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The start of a JPEG frame header (SOF0 to SOF15 without DHT, JPG and DAC) among the markers.
bool IsFrameMarker(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

DWORD FileTypeOfExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found = ExtensionTypes().find(extension);
  return found == ExtensionTypes().end() ? 0 : found->second;
}

std::optional<std::pair<LONG, LONG>> ReadJpegSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(kJpegHeaderScanBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was really read, so the zero padding of a short file is not parsed. A
  // file that cannot be opened leaves it empty, which yields no size.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return JpegSizeOf(bytes);
}

// Walks the segments from marker to marker without decoding the picture. After FF D8, an FF E0
// segment at offset 2 with length 16 leads to offset 2 + 2 + 16 = 20. If a frame header starts
// there, its height is at 25 and its width at 27; the bytes 01 E0 02 80 give 640 wide and 480
// high.
std::optional<std::pair<LONG, LONG>> JpegSizeOf(std::span<const unsigned char> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  // Four bytes cover the marker and its length field, the most that is read before the frame check
  // below.
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const unsigned char marker = bytes[at + 1];
    // A marker may be preceded by extra FF fill bytes; stepping by one keeps the last FF as the
    // marker's start.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // End of image or start of scan: compressed data follows a scan header, so segment skipping
    // can't go on.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    const size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
    // The length includes its own two bytes, so a smaller value is malformed.
    if (length < 2) return std::nullopt;
    if (IsFrameMarker(marker)) {
      // The last byte read is at + 8. A length of 7 is the least that holds the length field, one
      // precision byte, the height and the width.
      if (at + 9 > bytes.size() || length < 7) return std::nullopt;
      const LONG height = (bytes[at + 5] << 8) | bytes[at + 6];
      const LONG width = (bytes[at + 7] << 8) | bytes[at + 8];
      return std::make_pair(width, height);
    }
    // A segment running past the scanned bytes simply ends the loop, so a frame header beyond the
    // first megabyte is not found by ReadJpegSize.
    at += 2 + length;
  }
  return std::nullopt;
}

HostAlbums::HostAlbums(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw std::runtime_error("the album folder " + folder.string() + " is not a folder");
  }
  // Absolute paths keep the stored files reachable if the working directory changes later. An
  // album without known files is still kept, with a count of zero.
  for (const auto& albumFolder : SortedEntries(std::filesystem::absolute(folder), true)) {
    Album album{albumFolder.filename().string(), {}, {}};
    for (const auto& path : SortedEntries(albumFolder, false)) {
      const DWORD type = FileTypeOfExtension(path);
      if (type != 0) album.files.push_back({path, type});
    }
    m_albums.push_back(std::move(album));
  }
}

// Expects a non-null object and leaves it unchanged when the interface is unknown; QueryInterface
// does the null check and the clearing before it calls this.
HRESULT HostAlbums::QueryAlbums(REFIID iid, void** object) {
  if (iid == IID_IRkQsaCB_Album) return Hand<IRkQsaCB_Album>(this, object);
  if (iid == IID_IRkQsaCB_Album2) return Hand<IRkQsaCB_Album2>(this, object);
  if (iid == IID_IRkQsaCB_AlbumEx) return Hand<IRkQsaCB_AlbumEx>(this, object);
  if (iid == IID_IRkQsaCB_FileTags) return Hand<IRkQsaCB_FileTags>(this, object);
  return kNoInterface;
}

HRESULT HostAlbums::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  // IUnknown goes through the same base on each query, because COM compares these pointers to tell
  // whether two interfaces belong to one object.
  if (iid == IID_IUnknown) return Hand<IRkQsaCB_Album>(this, object);
  return QueryAlbums(iid, object);
}

// The pointer aims into m_albums, whose lists don't change after construction. The album is tested
// first, since the second test indexes with it.
const HostAlbums::File* HostAlbums::Find(DWORD album, DWORD file) const {
  if (album >= m_albums.size() || file >= m_albums[album].files.size()) return nullptr;
  return &m_albums[album].files[file];
}

HRESULT HostAlbums::QSA_GetAlbumCount(DWORD* count) {
  if (count == nullptr) return kPointer;
  *count = static_cast<DWORD>(m_albums.size());
  return kOk;
}

HRESULT HostAlbums::QSA_GetAlbumName(DWORD album, WCHAR* buffer, DWORD* length) {
  if (album >= m_albums.size()) return kInvalidArg;
  return TextCharsOut(Wide(m_albums[album].name), buffer, length);
}

HRESULT HostAlbums::QSA_GetAlbumID(DWORD album, WCHAR* buffer, DWORD* length) {
  // An album has no id until QSA_SetAlbumID stores a non-empty one, so this failure also answers
  // "not set yet".
  if (album >= m_albums.size() || m_albums[album].id.empty()) return kFail;
  return TextCharsOut(m_albums[album].id, buffer, length);
}

HRESULT HostAlbums::QSA_SetAlbumID(DWORD album, const WCHAR* id) {
  if (album >= m_albums.size()) return kInvalidArg;
  // The text is copied into the album and kept in memory only. Null clears the id, after which
  // QSA_GetAlbumID fails again.
  m_albums[album].id = id != nullptr ? std::u16string(id) : std::u16string();
  return kOk;
}

HRESULT HostAlbums::QSA_GetCountOfFiles(DWORD album, DWORD* count) {
  if (count == nullptr) return kPointer;
  if (album >= m_albums.size()) return kInvalidArg;
  *count = static_cast<DWORD>(m_albums[album].files.size());
  return kOk;
}

HRESULT HostAlbums::QSA_GetFileInformation(DWORD album, DWORD file, DWORD property, void* buffer, DWORD* size) {
  const File* found = Find(album, file);
  if (found == nullptr) return kInvalidArg;
  if (size == nullptr) return kPointer;
  // The file may have vanished since the scan. Size and time queries then throw, and the exception
  // must become a result code before it reaches the component.
  try {
    return AnswerProperty(*found, property, buffer, *size);
  } catch (const std::filesystem::filesystem_error&) {
    return kFail;
  }
}

// For /a/b/sea.jpg, FP_FILENAME gives the whole path in Windows form and FP_NAME gives just "sea".
// A buffer that is null or too small is refused by the copy helpers.
HRESULT HostAlbums::AnswerProperty(const File& file, DWORD property, void* buffer, DWORD size) const {
  switch (property) {
    case FP_FILETYPE: return CopyOut(&file.type, sizeof file.type, buffer, size);
    case FP_FILENAME: return TextBytesOut(WindowsPath(file.path), buffer, size);
    case FP_NAME: return TextBytesOut(Wide(file.path.stem().string()), buffer, size);
    case FP_SIZE: {
      const INT64 bytes = static_cast<INT64>(std::filesystem::file_size(file.path));
      return CopyOut(&bytes, sizeof bytes, buffer, size);
    }
    case FP_DATETIME: {
      const FILETIME time = FileTimeOf(file.path);
      return CopyOut(&time, sizeof time, buffer, size);
    }
    case FP_BMIH: {
      // Pixel sizes are known for JPEG files alone; other types, and JPEGs without a readable
      // frame header, report the property as not implemented.
      const auto pixels = file.type == QSA_FILETYPE_JPG ? ReadJpegSize(file.path) : std::nullopt;
      if (!pixels) return kNotImplemented;
      BITMAPINFOHEADER header{};
      header.biSize = sizeof header;
      header.biWidth = pixels->first;
      header.biHeight = pixels->second;
      header.biPlanes = 1;
      header.biBitCount = 24;
      return CopyOut(&header, sizeof header, buffer, size);
    }
    default: return kNotImplemented;
  }
}

void HostAlbums::ReportUpload(DWORD album, const File& file, const _TCBUploadRestrict* limits) const {
  // Missing limits count as an upload; only an explicit thumbnail purpose is kept out of the
  // report.
  if (m_uploadReport == nullptr || (limits != nullptr && limits->purpose == QSA_PURPOSE_THUMBNAIL)) return;
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(file.path, error);
  std::fprintf(m_uploadReport, "upload %s/%s: %ju bytes\n", m_albums[album].name.c_str(),
               file.path.filename().string().c_str(), error ? uintmax_t{0} : bytes);
  // Flushed so that the line appears at once even when the output is a pipe or a file.
  std::fflush(m_uploadReport);
}

HRESULT HostAlbums::QSA_GetFile(DWORD album, DWORD file, _TCBUploadRestrict* limits, _TCBUploadData* data) {
  const File* found = Find(album, file);
  if (found == nullptr) return kInvalidArg;
  if (data == nullptr) return kPointer;
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(found->path, error);
  if (error) return kFail;
  // Checked before allocating. The limit of 268435456 bytes also keeps the size within the DWORD
  // stored below.
  if (bytes > kMaxInMemoryFile) return kOutOfMemory;
  auto copy = std::make_unique<BYTE[]>(bytes);
  std::ifstream in(found->path, std::ios::binary);
  // A file that can't be opened or has shrunk since the size query ends here, and the copy is
  // freed on return.
  if (!in.read(reinterpret_cast<char*>(copy.get()), static_cast<std::streamsize>(bytes))) return kFail;
  // The size comes from the copy in hand: reading the file's head again would hold a second buffer meanwhile.
  const auto head = static_cast<size_t>(std::min<uintmax_t>(bytes, kJpegHeaderScanBytes));
  const auto pixels = found->type == QSA_FILETYPE_JPG ? JpegSizeOf({copy.get(), head}) : std::nullopt;
  data->size = kUploadDataSize;
  data->ud_TargetBuf = copy.get();
  data->ud_TargetSize = static_cast<DWORD>(bytes);
  data->ud_width = pixels ? static_cast<DWORD>(pixels->first) : 0;
  data->ud_height = pixels ? static_cast<DWORD>(pixels->second) : 0;
  // Moving the owner into the map doesn't move the bytes, so the address already stored in data
  // stays valid until QSA_FreeGetFile.
  m_copies[copy.get()] = std::move(copy);
  ReportUpload(album, *found, limits);
  return kOk;
}

// Looks the copy up by address and frees it. A null, unknown or already returned address matches
// no entry and is refused; the size argument plays no part.
HRESULT HostAlbums::QSA_FreeGetFile(BYTE* buffer, DWORD) {
  return m_copies.erase(buffer) == 1 ? kOk : kInvalidArg;
}

HRESULT HostAlbums::QSA_GetFileEx(DWORD album, DWORD file, _TCBUploadRestrict* limits, _TCBUploadData* data,
                                  const WCHAR*, const WCHAR*) {
  return QSA_GetFile(album, file, limits, data);
}

HRESULT HostAlbums::QSA_Album2Reserved() { return kNotImplemented; }

HRESULT HostAlbums::QSA_GetFile2(DWORD album, DWORD file, _TCBUploadRestrict* limits, const WCHAR*, const WCHAR*,
                                 _TCBUploadData2* data) {
  const File* found = Find(album, file);
  if (found == nullptr) return kInvalidArg;
  if (data == nullptr) return kPointer;
  const std::u16string path = WindowsPath(found->path);
  if (path.size() >= kPathChars) return kFail;
  // Clearing everything leaves the embedded data without a buffer or pixel size: this answer
  // carries only the path, and no entry is added to m_copies.
  std::memset(static_cast<void*>(data), 0, sizeof *data);
  data->size = kUploadData2Size;
  data->data.size = kUploadDataSize;
  std::memcpy(static_cast<void*>(data->filePath), path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  ReportUpload(album, *found, limits);
  return kOk;
}

HRESULT HostAlbums::QSA_AlbumExReserved() { return kNotImplemented; }

HRESULT HostAlbums::QSA_GetExtTypes(_TCBAlbumExEntry* entries) { return entries == nullptr ? kPointer : kOk; }

HRESULT HostAlbums::QSA_GetFileTags(DWORD album, DWORD file, DWORD kind, void* buffer, DWORD size) {
  if (kind != QSA_TAGS_TYPE) return kNotImplemented;
  const File* found = Find(album, file);
  if (found == nullptr) return kInvalidArg;
  // The first file's indexes also stand for its album, which is mixed when its files are not of one kind.
  DWORD type = TagTypeOf(found->type);
  const auto& files = m_albums[album].files;
  const bool oneKind =
      std::all_of(files.begin(), files.end(), [type](const File& f) { return TagTypeOf(f.type) == type; });
  // In an album of one JPEG followed by one MP3, file 0 answers mixed and file 1 answers audio.
  if (file == 0 && !oneKind) type = QSA_TAGTYPE_MIXED;
  return CopyOut(&type, sizeof type, buffer, size);
}

HRESULT HostAlbums::QSA_GetTagList(DWORD, void*, DWORD) { return kNotImplemented; }

}  // namespace qsahost
