/*
 * Builds whole operations on a logged-in session out of the album interface's single calls.
 * LoadAllMedia and PrintTree both go through WalkTree, which loads the tree and hands folders and
 * albums to callbacks, while media lists are read album by album through MediaCount. Failures end
 * an operation at once, since session.Check throws, except for the size lookup before a download.
 * Records go out zeroed, and ids and names are read back from them only after the call has passed
 * its check.
 */
#include "AlbumActions.h"

#include <cstring>
#include <functional>

#include "WideText.h"

namespace qsahost {

namespace {

// Windows' longest path, the size the component fills.
constexpr DWORD kPathSize = 260;
// The album numbering of pictures: the albums the host makes hold pictures.
constexpr DWORD kPictureAlbum = 1;

// Zeroes every byte, so a field the host leaves alone reaches the component as 0. This suits plain
// records only: a member with a constructor, such as a std::string, would be wrecked by the
// memset.
template <class Record>
Record Blank() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

DWORD MediaCount(const AlbumSession& session, DWORD albumId) {
  DWORD count = 0;
  session.Check(session->GetMediaCount(albumId, &count), "counting the media of album " + std::to_string(albumId));
  return count;
}

// Positions count from 1, so a count of 3 reads items 1, 2 and 3, and an empty album prints
// nothing.
void PrintMedia(const AlbumSession& session, DWORD albumId, std::FILE* out) {
  const DWORD count = MediaCount(session, albumId);
  for (DWORD position = 1; position <= count; ++position) {
    TMediaInfo media = Blank<TMediaInfo>();
    session.Check(session->GetMediaInfo(albumId, position, &media), "reading a media item");
    // The tree names the items; their size comes with their details.
    session.Check(session->GetMediaDetail(media.mediaId, &media), "reading media " + std::to_string(media.mediaId));
    std::fprintf(out, "    media %u \"%s\" %lld bytes %ux%u\n", media.mediaId, Narrow(media.name).c_str(),
                 static_cast<long long>(media.fileSize), media.width, media.height);
  }
}

// Walks the loaded tree in order: each folder with its album count, then each of its albums.
void WalkTree(const AlbumSession& session, const std::function<void(const TFolderInfo&, DWORD albums)>& onFolder,
              const std::function<void(const TAlbumInfo&)>& onAlbum) {
  DWORD folders = 0;
  session.Check(session->LoadFolderTree(&folders), "loading the folder tree");
  for (DWORD position = 1; position <= folders; ++position) {
    TFolderInfo folder = Blank<TFolderInfo>();
    session.Check(session->GetFolderInfo(position, &folder), "reading a folder");
    DWORD albums = 0;
    session.Check(session->GetAlbumCount(folder.folderId, &albums), "counting the albums of a folder");
    // Reporting the folder before its albums gives an empty folder its callback too: two folders
    // with 1 and 0 albums yield folder, album, folder.
    onFolder(folder, albums);
    for (DWORD albumPosition = 1; albumPosition <= albums; ++albumPosition) {
      TAlbumInfo album = Blank<TAlbumInfo>();
      session.Check(session->GetAlbumInfo(folder.folderId, albumPosition, &album), "reading an album");
      onAlbum(album);
    }
  }
}

}  // namespace

// The count is dropped; asking for it is what makes the client read the list.
void LoadMedia(const AlbumSession& session, DWORD albumId) { MediaCount(session, albumId); }

void LoadAllMedia(const AlbumSession& session) {
  WalkTree(
      session, [](const TFolderInfo&, DWORD) {}, [&](const TAlbumInfo& album) { LoadMedia(session, album.albumId); });
}

void PrintTree(const AlbumSession& session, std::FILE* out) {
  WalkTree(
      session,
      [&](const TFolderInfo& folder, DWORD albums) {
        std::fprintf(out, "folder %u \"%s\" (%u albums)\n", folder.folderId, Narrow(folder.name).c_str(), albums);
      },
      [&](const TAlbumInfo& album) {
        std::fprintf(out, "  album %u \"%s\"\n", album.albumId, Narrow(album.name).c_str());
        PrintMedia(session, album.albumId, out);
      });
}

DWORD MakeFolder(const AlbumSession& session, const std::string& name, const std::string& description) {
  TFolderInfo folder = Blank<TFolderInfo>();
  CopyText(folder.name, name);
  CopyText(folder.description, description);
  session.Check(session->CreateFolder(&folder), "creating folder " + name);
  return folder.folderId;
}

DWORD MakeAlbum(const AlbumSession& session, DWORD folderId, const std::string& name, const std::string& description) {
  TAlbumInfo album = Blank<TAlbumInfo>();
  CopyText(album.name, name);
  CopyText(album.description, description);
  album.folderId = folderId;
  // The other slots stay 0 from Blank.
  album.mediaTypes[0] = kPictureAlbum;
  session.Check(session->CreateAlbum(&album), "creating album " + name);
  return album.albumId;
}

// A file whose size cannot be read throws here before BeginTransfer is entered, so no transfer is
// left open.
DWORD UploadFile(const AlbumSession& session, DWORD albumId, const std::filesystem::path& file) {
  TMediaInfo media = Blank<TMediaInfo>();
  session.Host().BeginTransfer("upload " + file.filename().string(),
                               static_cast<int64_t>(std::filesystem::file_size(file)));
  // The result is kept and checked only after EndTransfer, because Check may throw and would leave
  // the transfer open.
  const HRESULT result = session->UploadMedia(albumId, WindowsPath(file).c_str(), &media);
  session.Host().EndTransfer();
  session.Check(result, "uploading " + file.string());
  return media.mediaId;
}

std::string DownloadFile(const AlbumSession& session, DWORD albumId, DWORD mediaId, const std::filesystem::path& folder,
                         DWORD quality) {
  TMediaInfo media = Blank<TMediaInfo>();
  // The size only feeds the progress display, so a failed lookup is not an error: the transfer
  // then begins with size 0.
  const bool known = session->GetMediaDetail(mediaId, &media) >= 0;
  WCHAR saved[kPathSize] = {};
  session.Host().BeginTransfer("download " + std::to_string(mediaId), known ? media.fileSize : 0);
  const HRESULT result =
      session->DownloadMedia(albumId, mediaId, WindowsPath(folder).c_str(), quality, saved, kPathSize);
  session.Host().EndTransfer();
  session.Check(result, "downloading media " + std::to_string(mediaId));
  return LinuxPath(saved);
}

}  // namespace qsahost
