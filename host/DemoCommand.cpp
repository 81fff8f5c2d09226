/*
 * Runs one round trip through an album session: log in, make a folder and an album, upload the
 * sample pictures, print the tree, fetch the first picture back and compare it with its source.
 * The ids returned by the folder, album and upload steps feed the later ones. A mismatch leaves as
 * an exception, and the downloaded copy lives in a temporary folder tied to the function's scope.
 */
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "AlbumActions.h"
#include "Commands.h"

namespace qsahost {

namespace {

std::vector<std::filesystem::path> SamplePictures() {
  std::vector<std::filesystem::path> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(ORVEK_HOST_SAMPLES)) {
    // The match is case-sensitive, so a file ending in .JPG is left out.
    if (entry.path().extension() == ".jpg") pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  if (pictures.empty()) throw std::runtime_error(std::string("no sample pictures in ") + ORVEK_HOST_SAMPLES);
  return pictures;
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the run's own for the picture that comes back, removed at the end.
class DownloadFolder {
 public:
  DownloadFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qsa-host-demo-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the path is final only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a download folder");
    m_path = pattern;
  }
  ~DownloadFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace

int RunDemo(HostProgram& program, const HostOptions& options) {
  options.NoMoreOperands(0);
  const std::vector<std::filesystem::path> pictures = SamplePictures();
  AlbumSession session = program.LogIn();
  std::printf("logged in as %s\n", options.Value("user").value_or("demo").c_str());
  const DWORD folderId = MakeFolder(session, "qsa-host demo", "made by qsa-host demo");
  const DWORD albumId = MakeAlbum(session, folderId, "Samples", "the sample pictures");
  std::printf("created folder %u and album %u\n", folderId, albumId);
  std::vector<DWORD> mediaIds;
  for (const auto& picture : pictures) {
    mediaIds.push_back(UploadFile(session, albumId, picture));
    std::printf("uploaded %s as media %u\n", picture.filename().c_str(), mediaIds.back());
  }
  PrintTree(session, stdout);
  const DownloadFolder folder;
  // Media ids are pushed in picture order, so the first id belongs to the first picture.
  // SamplePictures throws on an empty list, which keeps front() valid.
  const std::string saved = DownloadFile(session, albumId, mediaIds.front(), folder.Path(), 0);
  if (Contents(saved) != Contents(pictures.front())) {
    throw std::runtime_error("the downloaded " + saved + " differs from " + pictures.front().string());
  }
  std::printf("downloaded media %u: same as %s\n", mediaIds.front(), pictures.front().filename().c_str());
  session.Logout();
  std::printf("logged out\n");
  return 0;
}

}  // namespace qsahost
