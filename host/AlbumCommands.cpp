/*
 * Implements the album commands, each as one complete session. A command first reads and checks
 * its operands and options, then logs in, does its work through the session or the shared album
 * steps, logs out and answers 0. Mistakes on the command line therefore surface before the service
 * is contacted. Failures travel as exceptions, and the session's destructor logs out as they
 * unwind. AlbumCommands ties the functions to their names.
 */
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "AlbumSession.h"
#include "AlbumActions.h"
#include "Commands.h"
#include "WideText.h"

namespace qsahost {

namespace {

// Serves both login and logout, since a session never outlives its command. The name printed is
// demo when no user option is given.
int LoginOnly(HostProgram& program, const HostOptions& options) {
  options.NoMoreOperands(0);
  AlbumSession session = program.LogIn();
  session.Logout();
  std::printf("logged in and out as %s\n", options.Value("user").value_or("demo").c_str());
  return 0;
}

int Tree(HostProgram& program, const HostOptions& options) {
  options.NoMoreOperands(0);
  AlbumSession session = program.LogIn();
  PrintTree(session, stdout);
  session.Logout();
  return 0;
}

int CreateFolder(HostProgram& program, const HostOptions& options) {
  const std::string name = options.Operand(0, "a folder name");
  options.NoMoreOperands(1);
  AlbumSession session = program.LogIn();
  // The id is printed before the log-out, so it is still reported if logging out then fails.
  std::printf("folder %u\n", MakeFolder(session, name, options.Value("description").value_or("")));
  session.Logout();
  return 0;
}

int CreateAlbum(HostProgram& program, const HostOptions& options) {
  const std::string name = options.Operand(0, "an album name");
  options.NoMoreOperands(1);
  const DWORD folderId = options.Number("folder");
  AlbumSession session = program.LogIn();
  std::printf("album %u\n", MakeAlbum(session, folderId, name, options.Value("description").value_or("")));
  session.Logout();
  return 0;
}

int Upload(HostProgram& program, const HostOptions& options) {
  // The value is dropped; the call is there to insist on at least one operand.
  options.Operand(0, "at least one FILE");
  const DWORD albumId = options.Number("album");
  // Every file is checked before the first upload, so a wrong second name does not leave the first
  // already uploaded.
  for (const std::string& file : options.operands) {
    if (!std::filesystem::is_regular_file(file)) throw std::invalid_argument("no such file: " + file);
  }
  AlbumSession session = program.LogIn();
  // Each id is printed as its upload ends. When the third of four files fails, the first two
  // remain in the album with their ids shown, and the fourth is not tried.
  for (const std::string& file : options.operands) {
    std::printf("media %u %s\n", UploadFile(session, albumId, file), file.c_str());
  }
  session.Logout();
  return 0;
}

int Download(HostProgram& program, const HostOptions& options) {
  const DWORD mediaId = ParseNumber(options.Operand(0, "a media id"), "the media id");
  options.NoMoreOperands(1);
  const DWORD albumId = options.Number("album");
  // Without the options, quality is 0 and the file goes to the current directory.
  const DWORD quality = options.NumberOr("quality", 0);
  const std::filesystem::path folder = options.Value("to").value_or(".");
  if (!std::filesystem::is_directory(folder)) throw std::invalid_argument("no such folder: " + folder.string());
  AlbumSession session = program.LogIn();
  std::printf("%s\n", DownloadFile(session, albumId, mediaId, folder, quality).c_str());
  session.Logout();
  return 0;
}

int Move(HostProgram& program, const HostOptions& options) {
  const DWORD mediaId = ParseNumber(options.Operand(0, "a media id"), "the media id");
  options.NoMoreOperands(1);
  const DWORD from = options.Number("from"), to = options.Number("to");
  AlbumSession session = program.LogIn();
  // Only the source album is read, as that is where the client has to find the media item.
  LoadMedia(session, from);
  session.Check(session->MoveMedia(from, to, mediaId), "moving media " + std::to_string(mediaId));
  session.Logout();
  std::printf("moved media %u from %u to %u\n", mediaId, from, to);
  return 0;
}

int Delete(HostProgram& program, const HostOptions& options) {
  const std::string kind = options.Operand(0, "media, album or folder");
  const DWORD id = ParseNumber(options.Operand(1, "an id"), "the id");
  options.NoMoreOperands(2);
  // The kind must be settled here, because the choice below takes anything that is neither media
  // nor album as a folder.
  if (kind != "media" && kind != "album" && kind != "folder") {
    throw std::invalid_argument("delete takes media, album or folder, not " + kind);
  }
  const BOOL withContents = options.withContents ? 1 : 0;
  AlbumSession session = program.LogIn();
  // The operands give an id but not the album it belongs to, so the media of all albums are read
  // first.
  LoadAllMedia(session);
  // withContents applies to albums and folders; deleting a media item ignores it.
  const HRESULT result = kind == "media"   ? session->DeleteMedia(id)
                         : kind == "album" ? session->DeleteAlbum(id, withContents)
                                           : session->DeleteFolder(id, withContents);
  session.Check(result, "deleting " + kind + " " + std::to_string(id));
  session.Logout();
  std::printf("deleted %s %u\n", kind.c_str(), id);
  return 0;
}

int Limits(HostProgram& program, const HostOptions& options) {
  options.NoMoreOperands(0);
  AlbumSession session = program.LogIn();
  TUsedLimits limits = {};
  // The record states its own size, which has to be set after the zeroing and before the call.
  limits.dwSize = sizeof limits;
  session.Check(session->GetUsedLimits(&limits), "reading the limits");
  session.Logout();
  std::printf("space   %lld of %lld\ntraffic %lld of %lld\n", static_cast<long long>(limits.nSpaceUsed),
              static_cast<long long>(limits.nSpaceMax), static_cast<long long>(limits.nTrafficUsed),
              static_cast<long long>(limits.nTrafficMax));
  return 0;
}

}  // namespace

CommandTable AlbumCommands() {
  return {{"login", LoginOnly},       {"logout", LoginOnly},       {"tree", Tree},         {"create-folder", CreateFolder},
          {"create-album", CreateAlbum}, {"upload", Upload},       {"download", Download}, {"move", Move},
          {"delete", Delete},         {"limits", Limits}};
}

}  // namespace qsahost
