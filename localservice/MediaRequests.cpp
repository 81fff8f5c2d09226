// The request kinds of media: details and addresses, the archive list page by page, moving, ordering, deleting,
// the album sound, and announcing an upload.
#include <charconv>

#include "localservice/RequestKinds.h"
#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

// Upper limit for the `count` of one archive request. ArchiveList refuses a larger value instead
// of trimming it, so 100 is answered and 101 is a parameter error.
constexpr int64_t kMaxArchivePage = 100;
// The largest single file the service takes.
constexpr int64_t kMaxUploadBytes = int64_t{4} * 1024 * 1024 * 1024;

// Reads the whole text as a signed decimal number. std::from_chars skips no blanks and stops at
// the first character that doesn't fit, so the comparison with the end of the text is what refuses
// "12x"; a value beyond 64 bits comes back as an error. Negative numbers pass, so callers check
// the range themselves.
int64_t Number(const std::string* text) {
  int64_t value = 0;
  if (!text || text->empty()) throw ServiceFault(kParameterError);
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) throw ServiceFault(kParameterError);
  return value;
}

// The item a `media` element names by `class_id` or, without one, by `id`.
MediaRecord NamedMedia(const RequestCall& call) {
  const XmlElement* media = call.request.Child("media");
  if (!media) throw ServiceFault(kParameterError);
  // A `class_id` that is present decides alone: when the store can't find it, there is no second
  // try with `id`.
  if (const std::string* classId = media->Attribute("class_id")) {
    return call.service.store.MediaByClassId(call.userId, *classId);
  }
  return call.service.store.Media(call.userId, ParseId(media->Attribute("id")));
}

// Works on one item named either way, and writes the width and height that the shared
// WriteMediaElement leaves out.
void MediaDetail(const RequestCall& call, XmlWriter& response) {
  const MediaRecord media = NamedMedia(call);
  response.Open("media", {{"id", std::to_string(media.id)}, {"class_id", media.classId}});
  response.Element("name", media.name).Element("description", media.description);
  response.Element("media_type", media.mediaType).Element("filesize", std::to_string(media.fileSize));
  response.Element("width", std::to_string(media.width)).Element("height", std::to_string(media.height)).Close();
}

void MediaUrlAnswer(const RequestCall& call, XmlWriter& response) {
  // ChildId throws when there is no `media` child, so this line must stay ahead of the dereference
  // in the next one.
  const MediaRecord media = call.service.store.Media(call.userId, ChildId(call.request, "media"));
  const std::string quality = RequiredText(*call.request.Child("media"), "media_quality", 16);
  // "print" is an answerable quality for images alone. Asking for it on another type is an error
  // here, whereas WriteMediaElement silently leaves it out of a list.
  const bool known = quality == "original" || quality == "preview" || quality == "web" || quality == "thumbnail" ||
                     (quality == "print" && media.mediaType == "image");
  if (!known) throw ServiceFault(kParameterError);
  response.Open("media", {{"id", std::to_string(media.id)}});
  response.Element("url", MediaUrl(call.service, media, quality)).Close();
}

void ArchiveList(const RequestCall& call, XmlWriter& response) {
  const XmlElement* items = call.request.Child("items");
  if (!items) throw ServiceFault(kParameterError);
  const int64_t from = Number(items->Attribute("from"));
  const int64_t count = Number(items->Attribute("count"));
  // Positions count from 1, so from="0" is refused, as is a count of 0. Both numbers are checked
  // before the store sees them.
  if (from < 1 || count < 1 || count > kMaxArchivePage) throw ServiceFault(kParameterError);
  AlbumStore& store = call.service.store;
  const int64_t total = store.ArchiveCount(call.userId);
  const std::vector<MediaRecord> page = store.ArchivePage(call.userId, from, count);
  // `count` reports how many records the page really holds, not how many were asked for: if 100
  // were asked for and the store returns 50, the answer says 50, with `max` giving the whole
  // archive's size. The element is closed at once, so the media elements follow it as siblings and
  // are not nested inside it.
  response.Open("items", {{"from", std::to_string(from)},
                          {"count", std::to_string(page.size())},
                          {"max", std::to_string(total)}})
      .Close();
  // Read once for the whole page. Without a `media_quality` element the list is empty and the
  // media elements carry no addresses.
  const std::vector<std::string> qualities = AskedQualities(call.request);
  for (const MediaRecord& media : page) WriteMediaElement(response, call.service, media, qualities);
}

void MoveMedia(const RequestCall& call, XmlWriter&) {
  const uint32_t newAlbum = ChildId(call.request, "new_album");
  std::optional<int64_t> oldAlbum;
  // The old album may be missing, and the store is then told so by an empty optional. One that is
  // present goes through the same id check as the other two elements.
  if (call.request.Child("old_album")) oldAlbum = ChildId(call.request, "old_album");
  call.service.store.MoveMedia(call.userId, ChildId(call.request, "media"), oldAlbum, newAlbum);
}

void DeleteMedia(const RequestCall& call, XmlWriter&) {
  call.service.store.DeleteMedia(call.userId, ChildId(call.request, "media"));
}

// Unlike DeleteMedia, this accepts a `class_id` too. The record is looked up first because the
// store deletes by numeric id.
void DeleteArchiveMedia(const RequestCall& call, XmlWriter&) {
  call.service.store.DeleteMedia(call.userId, NamedMedia(call).id);
}

void OrderAlbumMedia(const RequestCall& call, XmlWriter&) {
  const uint32_t albumId = ChildId(call.request, "album");
  std::vector<int64_t> order;
  // The ids are gathered in document order, which is the order handed to the store. ChildId above
  // has already made sure that `album` exists. The store is called only after the whole list is
  // parsed, so an exception on a later id changes nothing; an empty list or repeated ids are
  // passed on as they are.
  for (const XmlElement* media : call.request.Child("album")->Children("media")) {
    order.push_back(ParseId(media->Attribute("id")));
  }
  call.service.store.OrderAlbumMedia(call.userId, albumId, order);
}

void AddMediaToAlbum(const RequestCall& call, XmlWriter&) {
  const uint32_t albumId = ChildId(call.request, "album");
  // The `media` element is looked for inside `album`, not beside it as in MoveMedia.
  call.service.store.AddMediaToAlbum(call.userId, albumId, ChildId(*call.request.Child("album"), "media"));
}

// Checks the announced file completely before it issues a ticket, so a refused request leaves no
// ticket behind. The ticket carries the checked values, and what Issue returns becomes the last
// segment of the upload address.
void PrepareUpload(const RequestCall& call, XmlWriter& response) {
  const XmlElement* upload = call.request.Child("upload");
  if (!upload) throw ServiceFault(kParameterError);
  UploadTicket ticket;
  ticket.userId = call.userId;
  const std::string name = RequiredText(*upload, "name", kMaxMediaNameChars, true);
  // `name` must be there but may be empty, and then `filename` takes its place. Whichever is used
  // has to pass as a single base name.
  ticket.name = CheckedFileName(name.empty() ? RequiredText(*upload, "filename", kMaxMediaNameChars) : name);
  // Called for its exception alone: `filename` must be valid even when `name` was chosen. With the
  // name "beach.jpg" and the file name "a/b.jpg" the request is still refused.
  CheckedFileName(RequiredText(*upload, "filename", kMaxMediaNameChars));
  ticket.description = RequiredText(*upload, "description", kMaxDescriptionChars, true);
  ticket.mediaType = RequiredText(*upload, "media_type", 16);
  if (!IsMediaType(ticket.mediaType)) throw ServiceFault(kUnknownFileType);
  ticket.fileSize = Number(upload->ChildText("filesize"));
  if (ticket.fileSize < 1 || ticket.fileSize > kMaxUploadBytes) throw ServiceFault(kParameterError);
  const UserRecord user = call.service.store.User(call.userId);
  // An upload may fill the space exactly: with 900 of 1000 bytes used, a file of 100 passes and
  // one of 101 is refused.
  if (call.service.store.SpaceUsed(call.userId) + ticket.fileSize > user.spaceMax) throw ServiceFault(kNoSpaceLeft);
  response.Open("upload").Element("url", call.service.baseUrl + "/upload/" + call.service.tickets.Issue(ticket));
  response.Close();
}

}  // namespace

void AddMediaKinds(std::vector<RequestKind>& kinds) {
  kinds.insert(kinds.end(), {
                                {4000, "1.3", true, MediaDetail},
                                {4001, "1.2", true, MediaUrlAnswer},
                                {4080, "1.0", true, ArchiveList},
                                {4400, "1.0", true, MoveMedia},
                                {4410, "1.0", true, DeleteMedia},
                                {4413, "1.0", true, DeleteArchiveMedia},
                                {4430, "1.0", true, OrderAlbumMedia},
                                {4501, "1.0", true, AddMediaToAlbum},
                                {4600, "1.0", true, PrepareUpload},
                            });
}

}  // namespace localservice
