// The request kinds of folders and albums: the tree, an album's content, and creating, changing, moving and
// deleting folders and albums.
#include <charconv>

#include "localservice/RequestKinds.h"
#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

// The highest position a request may give; the lowest is 1.
constexpr int64_t kMaxPosition = 1'000'000;

int64_t Position(const XmlElement& parent) {
  const std::string* text = parent.ChildText("position");
  int64_t position = 0;
  if (!text) throw ServiceFault(kParameterError);
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), position);
  // The end check refuses trailing characters: "7" passes, "7a" stops at the "a" and is refused.
  // So are an empty text, "0" and "1000001".
  if (error != std::errc() || end != text->data() + text->size() || position < 1 || position > kMaxPosition) {
    throw ServiceFault(kParameterError);
  }
  return position;
}

bool Flag(const XmlElement& parent, const char* child) {
  const std::string* text = parent.ChildText(child);
  // Just these two spellings count. A missing child is a fault and not false, so a caller never
  // changes a flag the request did not mention.
  if (!text || (*text != "true" && *text != "false")) throw ServiceFault(kParameterError);
  return *text == "true";
}

// The element that holds a changed record's fields: the one named by `child` with an id, which must be there.
const XmlElement& Target(const RequestCall& call, const char* child, uint32_t& id) {
  // ChildId runs first because the dereference below relies on it to have refused a request
  // without that child. The reference returned points into the request and lives no longer than
  // it.
  id = ChildId(call.request, child);
  return *call.request.Child(child);
}

// The album form shared by the folder tree and the answers to creating and changing an album, so a
// change here shows in all three. AlbumContent writes its own, with other fields.
void WriteAlbum(XmlWriter& response, const AlbumRecord& album) {
  response.Open("album", {{"id", std::to_string(album.id)}});
  response.Element("name", album.name).Element("description", album.description);
  response.Element("position", std::to_string(album.position)).Element("status", "active");
  response.Element("media_type", album.mediaType).Close();
}

void FolderTree(const RequestCall& call, XmlWriter& response) {
  for (const FolderRecord& folder : call.service.store.Folders(call.userId)) {
    response.Open("folder", {{"id", std::to_string(folder.id)}});
    response.Element("name", folder.name).Element("description", folder.description);
    response.Element("position", std::to_string(folder.position));
    response.Element("default", folder.isDefault ? "true" : "false");
    // The albums are written before the folder's Close, which nests them in it. Each folder costs
    // one more store call, and a folder without albums still appears with its own fields.
    for (const AlbumRecord& album : call.service.store.Albums(call.userId, folder.id)) WriteAlbum(response, album);
    response.Close();
  }
}

void AlbumContent(const RequestCall& call, XmlWriter& response) {
  AlbumStore& store = call.service.store;
  const AlbumRecord album = store.Album(call.userId, ChildId(call.request, "album"));
  // Read before the first element is opened, so a fault over the album or the qualities comes
  // while nothing of this answer is written.
  const std::vector<std::string> qualities = AskedQualities(call.request);
  response.Open("album", {{"id", std::to_string(album.id)}});
  response.Element("name", album.name).Element("description", album.description).Element("status", "active");
  response.Element("printable", album.printable ? "true" : "false");
  response.Open("sound", {{"id", std::to_string(album.soundId)}}).Close();
  for (const MediaRecord& media : store.AlbumMedia(call.userId, album.id)) {
    WriteMediaElement(response, call.service, media, qualities);
  }
  response.Close();
}

void CreateFolder(const RequestCall& call, XmlWriter& response) {
  const std::string name = RequiredText(call.request, "name", kMaxNameChars);
  const std::string description = RequiredText(call.request, "description", kMaxDescriptionChars, true);
  // The position is read as an argument, thus before the store is called: a bad one creates no
  // folder.
  const int64_t id = call.service.store.CreateFolder(call.userId, name, description, Position(call.request));
  response.Open("folder", {{"id", std::to_string(id)}}).Close();
}

void SetFolder(const RequestCall& call, XmlWriter& response) {
  uint32_t id = 0;
  const XmlElement& folder = Target(call, "folder", id);
  const std::string name = RequiredText(folder, "name", kMaxNameChars);
  call.service.store.SetFolder(call.userId, id, name, OptionalText(folder, "description", kMaxDescriptionChars));
  // The description is optional in the request, so the answer is taken from the store and shows
  // what the folder holds after the change.
  const FolderRecord stored = call.service.store.Folder(call.userId, id);
  response.Open("folder", {{"id", std::to_string(id)}});
  response.Element("name", stored.name).Element("description", stored.description).Close();
}

void MoveFolder(const RequestCall& call, XmlWriter&) {
  uint32_t id = 0;
  const XmlElement& folder = Target(call, "folder", id);
  // Here the position stands inside the folder element, whereas CreateFolder reads it from the
  // request itself. The writer stays unused, as in the other handlers that leave its parameter
  // unnamed.
  call.service.store.MoveFolder(call.userId, id, Position(folder));
}

void DeleteFolder(const RequestCall& call, XmlWriter&) {
  call.service.store.DeleteFolder(call.userId, ChildId(call.request, "folder"));
}

void CreateAlbum(const RequestCall& call, XmlWriter& response) {
  AlbumRecord album;
  album.mediaType = RequiredText(call.request, "media_type", 16);
  // "mixed" is allowed for an album on top of the types IsMediaType knows. The check comes before
  // the other fields are read, so a wrong type is reported ahead of a missing name.
  if (album.mediaType != "mixed" && !IsMediaType(album.mediaType)) throw ServiceFault(kUnknownFileType);
  album.name = RequiredText(call.request, "name", kMaxNameChars);
  album.printable = Flag(call.request, "printable");
  album.description = RequiredText(call.request, "description", kMaxDescriptionChars, true);
  album.folderId = ChildId(call.request, "folder");
  album.position = Position(call.request);
  // The store chooses the id; until then the record holds just what the request gave. All fields
  // have been checked by this point, so a faulty request leaves no half-made album.
  album.id = call.service.store.CreateAlbum(call.userId, album);
  WriteAlbum(response, call.service.store.Album(call.userId, album.id));
}

void SetAlbum(const RequestCall& call, XmlWriter& response) {
  uint32_t id = 0;
  const XmlElement& album = Target(call, "album", id);
  const std::string name = RequiredText(album, "name", kMaxNameChars);
  // The printable flag must be sent with every change, even when it stays the same; only the
  // description may be left out. Media type, folder and position are not passed on, and moving is
  // left to MoveAlbum.
  call.service.store.SetAlbum(call.userId, id, name, Flag(album, "printable"),
                              OptionalText(album, "description", kMaxDescriptionChars));
  WriteAlbum(response, call.service.store.Album(call.userId, id));
}

void MoveAlbum(const RequestCall& call, XmlWriter&) {
  uint32_t id = 0;
  const XmlElement& album = Target(call, "album", id);
  // The folder read here is the child of the album element and names where the album goes. Both it
  // and the position are required, so a move within one folder has to name that folder again.
  call.service.store.MoveAlbum(call.userId, id, ChildId(album, "folder"), Position(album));
}

void DeleteAlbum(const RequestCall& call, XmlWriter&) {
  call.service.store.DeleteAlbum(call.userId, ChildId(call.request, "album"));
}

void SetAlbumProperty(const RequestCall& call, XmlWriter&) {
  uint32_t id = 0;
  const XmlElement& album = Target(call, "album", id);
  // The flag is the one property handled, and a request without it is refused before the store is
  // called.
  call.service.store.SetAlbumProperty(call.userId, id, Flag(album, "audio_background"));
}

}  // namespace

// Appends to the list and leaves the kinds already in it alone. The handlers above are local to
// this source, so this table is the only way to reach them: a new one needs a row here and the
// same two parameters. Each of them passes call.userId with its store calls, so that a record is
// looked up by user as well as by id; a new handler should keep to that.
void AddFolderKinds(std::vector<RequestKind>& kinds) {
  kinds.insert(kinds.end(), {
                                {2000, "1.1", true, FolderTree},
                                {2020, "1.2", true, AlbumContent},
                                {2100, "1.0", true, CreateFolder},
                                {2101, "1.0", true, SetFolder},
                                {2102, "1.0", true, MoveFolder},
                                {2103, "1.0", true, DeleteFolder},
                                {2200, "1.2", true, CreateAlbum},
                                {2201, "1.1", true, SetAlbum},
                                {2202, "1.0", true, MoveAlbum},
                                {2203, "1.0", true, DeleteAlbum},
                                {2205, "1.0", true, SetAlbumProperty},
                            });
}

}  // namespace localservice
