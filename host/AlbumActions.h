// The steps the album commands and the demonstration share, each on a logged-in session: printing the tree, making
// folders and albums, uploading and downloading a file with its progress shown.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "AlbumSession.h"

namespace qsahost {

// Has the client read an album's media list, or every album's: it acts only on media of albums it has read.
void LoadMedia(const AlbumSession& session, DWORD albumId);
void LoadAllMedia(const AlbumSession& session);
void PrintTree(const AlbumSession& session, std::FILE* out);
DWORD MakeFolder(const AlbumSession& session, const std::string& name, const std::string& description);
DWORD MakeAlbum(const AlbumSession& session, DWORD folderId, const std::string& name, const std::string& description);
// The new media id.
DWORD UploadFile(const AlbumSession& session, DWORD albumId, const std::filesystem::path& file);
// The saved file's Linux path.
std::string DownloadFile(const AlbumSession& session, DWORD albumId, DWORD mediaId, const std::filesystem::path& folder,
                         DWORD quality);

}  // namespace qsahost
