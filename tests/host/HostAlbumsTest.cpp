// qsa-host's albums over a real album folder: albums and files in name order, types from extensions, file facts,
// JPEG sizes from their frame header, copies handed on unchanged and given back, album ids and tag types.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "host/HostAlbums.h"
#include "host/WideText.h"
#include "support/TempRoot.h"
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"

namespace {

using qsahost::HostAlbums;
namespace fs = std::filesystem;

std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so a reader on the next line sees all bytes.
void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class HostAlbumsTest : public ::testing::Test {
 protected:
  // Folders and pictures are created out of name order (Holiday before Garden, b.JPEG before
  // a.jpg), so a listing that merely followed creation would fail. In name order the albums are 0
  // Empty, 1 Garden and 2 Holiday, and Garden's files are 0 a.jpg and 1 b.JPEG; the tests below
  // rely on these indexes.
  HostAlbumsTest() : m_folder(fs::path(m_root.Path()) / "albums") {
    fs::create_directories(m_folder / "Holiday");
    fs::create_directories(m_folder / "Garden");
    fs::create_directories(m_folder / "Empty");
    rkqsatest::WriteTinyJpeg((m_folder / "Garden" / "b.JPEG").string(), 5, 4);
    rkqsatest::WriteTinyJpeg((m_folder / "Garden" / "a.jpg").string(), 640, 480);
    std::ofstream(m_folder / "Garden" / "notes.txt") << "not media";
    std::ofstream(m_folder / "Holiday" / "clip.mp4") << "not really a video";
  }

  // The size is a by-value parameter so that callers can pass a constant; whatever the call writes
  // back to it is dropped.
  HRESULT Info(HostAlbums& albums, DWORD album, DWORD file, DWORD property, void* buffer, DWORD size) {
    return albums.QSA_GetFileInformation(album, file, property, buffer, &size);
  }

  // Must stay declared before m_folder, whose initialiser reads its path.
  testsupport::TempRoot m_root;
  fs::path m_folder;
};

TEST_F(HostAlbumsTest, SubFoldersAreAlbumsAndTheirMediaFilesTheirFilesInNameOrder) {
  HostAlbums albums(m_folder);
  DWORD count = 0;
  ASSERT_EQ(albums.QSA_GetAlbumCount(&count), 0);
  ASSERT_EQ(count, 3u);
  const char* names[] = {"Empty", "Garden", "Holiday"};
  // Garden holds three files but counts two, because notes.txt has no media extension.
  const DWORD files[] = {0, 2, 1};
  for (DWORD i = 0; i < 3; ++i) {
    WCHAR name[4096] = {};
    // One less than the array holds, so the last element keeps its zero and the name is terminated
    // in any case.
    DWORD length = 4095;
    ASSERT_EQ(albums.QSA_GetAlbumName(i, name, &length), 0);
    EXPECT_EQ(qsahost::Narrow(name), names[i]);
    DWORD fileCount = 99;
    ASSERT_EQ(albums.QSA_GetCountOfFiles(i, &fileCount), 0);
    EXPECT_EQ(fileCount, files[i]) << names[i];
  }
  DWORD type = 0;
  ASSERT_EQ(Info(albums, 2, 0, FP_FILETYPE, &type, sizeof type), 0);
  EXPECT_EQ(type, QSA_FILETYPE_MP4);
  // Index 3 is one past the last of the three albums. The type variable only serves as somewhere
  // to write a count.
  EXPECT_LT(albums.QSA_GetCountOfFiles(3, &type), 0) << "no such album";
}

TEST_F(HostAlbumsTest, FileFactsComeFromTheFileAndJpegSizesFromTheirHeader) {
  HostAlbums albums(m_folder);
  const fs::path a = m_folder / "Garden" / "a.jpg";
  // 4096 characters are 8192 bytes; passing 8190 as the size keeps the last character zero, so
  // c_str() below finds an end.
  std::u16string name(4096, u'\0');
  ASSERT_EQ(Info(albums, 1, 0, FP_FILENAME, name.data(), 8190), 0);
  EXPECT_EQ(std::u16string(name.c_str()), qsahost::WindowsPath(a));
  ASSERT_EQ(Info(albums, 1, 0, FP_NAME, name.data(), 8190), 0);
  EXPECT_EQ(std::u16string(name.c_str()), u"a");
  INT64 size = 0;
  ASSERT_EQ(Info(albums, 1, 0, FP_SIZE, &size, sizeof size), 0);
  EXPECT_EQ(size, static_cast<INT64>(fs::file_size(a)));
  BITMAPINFOHEADER header{};
  ASSERT_EQ(Info(albums, 1, 0, FP_BMIH, &header, sizeof header), 0);
  // EXPECT_EQ binds references to its arguments; copying the fields into locals first keeps that
  // valid even where the structure is packed.
  const LONG width = header.biWidth, height = header.biHeight;
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  ASSERT_EQ(Info(albums, 1, 1, FP_BMIH, &header, sizeof header), 0) << "b.JPEG";
  const LONG smallWidth = header.biWidth;
  EXPECT_EQ(smallWidth, 5);
  EXPECT_LT(Info(albums, 2, 0, FP_BMIH, &header, sizeof header), 0) << "not a picture";
  FILETIME time{};
  ASSERT_EQ(Info(albums, 1, 0, FP_DATETIME, &time, sizeof time), 0);
  // FILETIME counts 100-nanosecond steps in two 32-bit halves. The high half is widened before the
  // shift, since shifting a 32-bit value by 32 is undefined.
  const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  EXPECT_GT(ticks, 133000000000000000) << "written after 2022";
  // The size needs 8 bytes as an INT64, so a buffer announced as 4 must be refused rather than
  // partly filled.
  EXPECT_LT(Info(albums, 1, 0, FP_SIZE, &size, 4), 0) << "a buffer too small";
  EXPECT_LT(Info(albums, 1, 0, FP_COMMENT, name.data(), 256), 0) << "no comments";
}

TEST_F(HostAlbumsTest, CopiesAreTheFilesUnchangedUntilGivenBack) {
  HostAlbums albums(m_folder);
  _TCBUploadData data{};
  ASSERT_EQ(albums.QSA_GetFile(1, 0, nullptr, &data), 0);
  // The pointer and size are kept because QSA_FreeGetFile takes both. The second call with the
  // same pair must fail, so the host has to know which buffers are still out.
  BYTE* buffer = data.ud_TargetBuf;
  const DWORD bytes = data.ud_TargetSize, width = data.ud_width, height = data.ud_height;
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + bytes), ReadAll(m_folder / "Garden" / "a.jpg"));
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  EXPECT_EQ(albums.QSA_FreeGetFile(buffer, bytes), 0);
  EXPECT_LT(albums.QSA_FreeGetFile(buffer, bytes), 0) << "given back once";
  _TCBUploadData2 path{};
  // The video is handed out by path: the buffer stays null and only filePath is filled.
  ASSERT_EQ(albums.QSA_GetFile2(2, 0, nullptr, nullptr, nullptr, &path), 0);
  EXPECT_EQ(path.data.ud_TargetBuf, nullptr);
  WCHAR text[260];
  // Copies a fixed 260 characters, 520 bytes, whatever the path's length; the string below ends at
  // the terminator inside them.
  std::memcpy(text, path.filePath, sizeof text);
  EXPECT_EQ(std::u16string(text), qsahost::WindowsPath(m_folder / "Holiday" / "clip.mp4"));
}

// The lines qsa-host prints for run 0: every file handed out for an upload, in memory or by path, and no thumbnail.
TEST_F(HostAlbumsTest, FilesHandedOutForUploadsAreReportedAndThumbnailsAreNot) {
  HostAlbums albums(m_folder);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> report(std::tmpfile(), std::fclose);
  ASSERT_TRUE(report);
  albums.ReportUploads(report.get());
  _TCBUploadRestrict thumbnail{}, web{};
  thumbnail.size = web.size = sizeof(_TCBUploadRestrict);
  thumbnail.purpose = QSA_PURPOSE_THUMBNAIL;
  web.purpose = QSA_PURPOSE_WEB;
  // Three requests for the same picture: the thumbnail must print nothing, while the web purpose
  // and the null limits print one line each, hence jpeg twice in the expected text. The cast gives
  // the list a single element type, which a bare nullptr would prevent.
  for (_TCBUploadRestrict* limits : {&thumbnail, &web, static_cast<_TCBUploadRestrict*>(nullptr)}) {
    _TCBUploadData data{};
    ASSERT_EQ(albums.QSA_GetFile(1, 0, limits, &data), 0);
    EXPECT_EQ(albums.QSA_FreeGetFile(data.ud_TargetBuf, data.ud_TargetSize), 0);
  }
  _TCBUploadData2 path{};
  ASSERT_EQ(albums.QSA_GetFile2(2, 0, &web, nullptr, nullptr, &path), 0);
  // Rewinding flushes what was written and is required between writing to and reading from the
  // same FILE.
  std::rewind(report.get());
  std::string lines;
  for (int c = std::fgetc(report.get()); c != EOF; c = std::fgetc(report.get())) lines.push_back(static_cast<char>(c));
  const std::string jpeg = "upload Garden/a.jpg: " + std::to_string(fs::file_size(m_folder / "Garden" / "a.jpg")) +
                           " bytes\n";
  // The 18 bytes are the length of the text the fixture writes into clip.mp4, so changing that
  // text changes this line.
  EXPECT_EQ(lines, jpeg + jpeg + "upload Holiday/clip.mp4: 18 bytes\n");
}

TEST_F(HostAlbumsTest, AlbumIdsAreKeptAndTagTypesFollowTheFileTypes) {
  HostAlbums albums(m_folder);
  WCHAR id[4096] = {};
  DWORD length = 4095;
  EXPECT_LT(albums.QSA_GetAlbumID(1, id, &length), 0) << "none yet";
  ASSERT_EQ(albums.QSA_SetAlbumID(1, u"srv-9"), 0);
  ASSERT_EQ(albums.QSA_GetAlbumID(1, id, &length), 0);
  EXPECT_EQ(std::u16string(id), u"srv-9");
  std::ofstream(m_folder / "Garden" / "song.mp3") << "x";
  // A second object is built after song.mp3 is written, so its listing includes the new file as
  // Garden's index 2, after a.jpg and b.JPEG.
  HostAlbums mixed(m_folder);
  DWORD tagType = 0;
  // File 0 is a picture, yet the answer is mixed: for this index the other files of the album
  // count too, whereas index 2 below answers for the song itself.
  ASSERT_EQ(mixed.QSA_GetFileTags(1, 0, QSA_TAGS_TYPE, &tagType, sizeof tagType), 0);
  EXPECT_EQ(tagType, QSA_TAGTYPE_MIXED) << "the album of pictures and music";
  ASSERT_EQ(mixed.QSA_GetFileTags(1, 2, QSA_TAGS_TYPE, &tagType, sizeof tagType), 0);
  EXPECT_EQ(tagType, QSA_TAGTYPE_AUDIO);
  ASSERT_EQ(mixed.QSA_GetFileTags(2, 0, QSA_TAGS_TYPE, &tagType, sizeof tagType), 0);
  EXPECT_EQ(tagType, QSA_TAGTYPE_VIDEO);
}

TEST_F(HostAlbumsTest, JpegSizesNeedAFrameHeaderBeforeTheScan) {
  const fs::path file = fs::path(m_root.Path()) / "x.jpg";
  std::vector<unsigned char> jpeg = rkqsatest::TinyJpeg(300, 200);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool found;
  };
  std::vector<unsigned char> progressive = jpeg;
  // Index 154 is the code byte of the frame marker, and 0xC2 makes it a progressive frame. The
  // layout is that of TinyJpeg, so a change there moves this index and the cut at 160 below.
  progressive[154] = 0xC2;
  // The start marker is followed by two extra 0xFF bytes, and the rest of the picture begins with
  // its own 0xFF, so three stand in a row before the first marker code.
  std::vector<unsigned char> padded = {0xFF, 0xD8, 0xFF, 0xFF};
  padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
  // With the marker code at 154, the length takes 155 and 156, the precision 157, the height 158
  // and 159, and the width 160 and 161; cutting to 160 bytes therefore keeps the height and loses
  // the width. A segment length includes its own two bytes, so zero is invalid, and the 0xFF 0xC0
  // after it must not be taken for a usable frame.
  const Case cases[] = {
      {"whole", jpeg, true},
      {"progressive", progressive, true},
      {"fill bytes before a marker", padded, true},
      {"cut inside the frame header", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 160), false},
      {"no start marker", std::vector<unsigned char>(jpeg.begin() + 2, jpeg.end()), false},
      {"empty", {}, false},
      {"a zero segment length", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.bytes);
    const auto size = qsahost::ReadJpegSize(file);
    // ASSERT leaves the test on a mismatch, so the optional is not dereferenced below when it is
    // empty.
    ASSERT_EQ(size.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(*size, std::make_pair(LONG{300}, LONG{200}));
    }
  }
  // A file that cannot be opened gives an empty result, not an exception, unlike the missing album
  // folder in the next test.
  EXPECT_FALSE(qsahost::ReadJpegSize(fs::path(m_root.Path()) / "missing.jpg"));
}

TEST_F(HostAlbumsTest, AMissingFolderIsRefused) {
  EXPECT_THROW(HostAlbums(m_folder / "missing"), std::runtime_error);
}

}  // namespace
