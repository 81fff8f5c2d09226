/*
 * Keeps users, folders, albums and media records in a SQLite database, and the media files in a
 * folder beside it, named by record id. Calls from outside take m_storeLock, a plain mutex that
 * must not be locked twice by one thread; the helpers AlbumLocked, MediaWhere, Reorder and
 * CurrentArchiveView expect it to be held. Work of several statements runs in a SqlTransaction,
 * and refusals are thrown as ServiceFault. Album id 0 means the archive and sound id 0 no
 * background sound. A file is placed before its row is committed and removed after its row is
 * deleted, so Sweep can clear leftovers at the next start.
 */
#include "localservice/AlbumStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "localservice/Credentials.h"
#include "localservice/ImageSize.h"
#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

namespace fs = std::filesystem;
using Lock = std::lock_guard<std::mutex>;

// Begins without SELECT so that MediaByKey can put user_id in front, and ends in a space so that a
// WHERE can follow directly. ReadMedia and MediaByKey read these columns by number, so a change in
// their order has to be made there too.
constexpr const char* kMediaColumns =
    "id, album_id, class_id, access_key, name, description, media_type, file_size, width, height FROM media ";

// A rename is only durable once the folder that holds the name is flushed, which is why the folder
// and not the file is synced. This is a best effort: a folder that cannot be opened is passed over
// and the result of fsync is not looked at.
void SyncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// Expects the row's columns as id, name, description, position, is_default, the order both folder
// queries select them in.
FolderRecord ReadFolder(const SqlStatement& row) {
  return FolderRecord{row.Integer(0), row.Text(1), row.Text(2), row.Integer(3), row.Integer(4) != 0};
}

// Reads by number in the order of kAlbumColumns; both have to change together.
AlbumRecord ReadAlbum(const SqlStatement& row) {
  return AlbumRecord{row.Integer(0), row.Integer(1), row.Text(2), row.Text(3), row.Text(4),
                     row.Integer(5) != 0, row.Integer(6) != 0, row.Integer(7), row.Integer(8)};
}

MediaRecord ReadMedia(const SqlStatement& row) {
  return MediaRecord{row.Integer(0), row.Integer(1), row.Text(2),    row.Text(3),    row.Text(4),
                     row.Text(5),    row.Text(6),    row.Integer(7), row.Integer(8), row.Integer(9)};
}

// The database's file, below a data folder made when it is missing.
fs::path DatabaseFile(const fs::path& dataFolder) {
  // Runs while m_database is being initialised, because SQLite creates a missing file but not a
  // missing folder.
  fs::create_directories(dataFolder);
  return dataFolder / "albums.db";
}

// A text of one to maxChars characters (empty allowed when said) without control characters; 10012 otherwise.
void CheckSeedText(const std::string& text, size_t maxChars, bool mayBeEmpty) {
  // Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. "Ä" is
  // the two bytes C3 84: C3 counts, 84 masked with C0 gives 80 and does not, so the text is one
  // character long.
  const auto chars = static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    // The cast matters where char is signed: the bytes of a multi-byte character would be negative
    // there and pass for control characters.
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
  });
  if ((!mayBeEmpty && text.empty()) || chars > maxChars || control) throw ServiceFault(kParameterError);
}

// Unlike kMediaColumns this holds the whole SELECT up to the table's name, so callers append just
// their WHERE.
constexpr const char* kAlbumColumns =
    "SELECT id, folder_id, name, description, media_type, printable, audio_background, sound_id, position "
    "FROM albums ";

}  // namespace

bool IsMediaType(const std::string& name) {
  return name == "image" || name == "video" || name == "audio" || name == "rkcdr" || name == "flash";
}

// A mixed album takes images, videos and audio, but not the other two media types; an album of
// another type takes exactly its own. The background sound of an image album is the exception and
// goes through AddMediaToAlbum, which does not ask here.
bool AlbumTakes(const std::string& albumType, const std::string& mediaType) {
  if (albumType == "mixed") return mediaType == "image" || mediaType == "video" || mediaType == "audio";
  return albumType == mediaType;
}

// The schema must exist before Sweep, which reads the media table. Sweep also empties the incoming
// folder, so a second store opened on the same data folder would delete the uploads the first one
// is receiving.
AlbumStore::AlbumStore(const fs::path& dataFolder)
    : m_media(dataFolder / "media"),
      m_incoming(dataFolder / "incoming"),
      m_database(DatabaseFile(dataFolder)) {
  fs::create_directories(m_media);
  fs::create_directories(m_incoming);
  CreateSchema();
  Sweep();
}

// IF NOT EXISTS leaves the tables of an existing data folder as they are, so a column added to
// these texts does not reach a database made earlier.
void AlbumStore::CreateSchema() {
  m_database.Run(
      "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL UNIQUE, "
      "salt TEXT NOT NULL, digest TEXT NOT NULL, space_max INTEGER NOT NULL, traffic_max INTEGER NOT NULL, "
      "traffic_used INTEGER NOT NULL DEFAULT 0, website_type TEXT NOT NULL DEFAULT 'html')");
  m_database.Run(
      "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
      "name TEXT NOT NULL, description TEXT NOT NULL, position INTEGER NOT NULL, is_default INTEGER NOT NULL)");
  m_database.Run(
      "CREATE TABLE IF NOT EXISTS albums(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
      "folder_id INTEGER NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL, media_type TEXT NOT NULL, "
      "printable INTEGER NOT NULL, audio_background INTEGER NOT NULL, sound_id INTEGER NOT NULL, "
      "position INTEGER NOT NULL)");
  // album_id is 0 for media in the archive. The UNIQUE on class_id and access_key also gives
  // SQLite an index for the lookups by those two values.
  m_database.Run(
      "CREATE TABLE IF NOT EXISTS media(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
      "album_id INTEGER NOT NULL, position INTEGER NOT NULL, class_id TEXT NOT NULL UNIQUE, "
      "access_key TEXT NOT NULL UNIQUE, name TEXT NOT NULL, description TEXT NOT NULL, media_type TEXT NOT NULL, "
      "file_size INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL)");
  // The tree lists a folder's albums in order, and the archive and an album's content list their media by id.
  m_database.Run("CREATE INDEX IF NOT EXISTS albums_by_folder ON albums(user_id, folder_id, position, id)");
  m_database.Run("CREATE INDEX IF NOT EXISTS media_by_album ON media(user_id, album_id, id)");
}

// Clears what an interrupted run left: unfinished uploads, and files in the media folder whose
// name is not the id of a recorded row. It works in that direction only; a row without a file
// stays.
void AlbumStore::Sweep() {
  fs::remove_all(m_incoming);
  fs::create_directories(m_incoming);
  std::set<std::string> recorded;
  SqlStatement rows = m_database.Query("SELECT id FROM media");
  while (rows.Step()) recorded.insert(std::to_string(rows.Integer(0)));
  for (const fs::directory_entry& entry : fs::directory_iterator(m_media)) {
    if (!recorded.contains(entry.path().filename().string())) fs::remove_all(entry.path());
  }
}

// Creates the user or, for a login already there, replaces the password and both limits while the
// id, the traffic used, the folders and the media stay. The digest is made before the lock is
// taken, so other callers need not wait for it.
int64_t AlbumStore::SetUser(const std::string& login, const std::string& password, int64_t spaceMax,
                            int64_t trafficMax) {
  const PasswordDigest digest = DigestNewPassword(password);
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // The last argument is the result when no row matches. AUTOINCREMENT ids start at 1, so 0 can
  // stand for an unknown login.
  int64_t id = m_database.Number("SELECT id FROM users WHERE login = ?", {login}, 0);
  if (id != 0) {
    m_database.Run("UPDATE users SET salt = ?, digest = ?, space_max = ?, traffic_max = ? WHERE id = ?",
                   {digest.salt, digest.digest, spaceMax, trafficMax, id});
  } else {
    m_database.Run("INSERT INTO users(login, salt, digest, space_max, traffic_max) VALUES(?, ?, ?, ?, ?)",
                   {login, digest.salt, digest.digest, spaceMax, trafficMax});
    id = m_database.LastInsertId();
    // A new user starts with a default folder at position 1. It is the one made with is_default
    // set, and DeleteFolder refuses to remove it.
    m_database.Run("INSERT INTO folders(user_id, name, description, position, is_default) VALUES(?, ?, '', 1, 1)",
                   {id, std::string("Alben")});
  }
  transaction.Commit();
  return id;
}

std::optional<int64_t> AlbumStore::CheckLogin(const std::string& login, const std::string& password) {
  PasswordDigest stored;
  int64_t id = 0;
  {
    // The lock covers just the reading of the stored digest; the password is compared after it is
    // released, so a login does not hold up other calls. An unknown login and a wrong password
    // give the same empty result.
    const Lock lock(m_storeLock);
    SqlStatement row = m_database.Query("SELECT id, salt, digest FROM users WHERE login = ?", {login});
    if (!row.Step()) return std::nullopt;
    id = row.Integer(0);
    stored = PasswordDigest{row.Text(1), row.Text(2)};
  }
  if (!PasswordMatches(password, stored)) return std::nullopt;
  return id;
}

UserRecord AlbumStore::User(int64_t userId) {
  const Lock lock(m_storeLock);
  SqlStatement row = m_database.Query(
      "SELECT id, login, space_max, traffic_max, traffic_used, website_type FROM users WHERE id = ?", {userId});
  if (!row.Step()) throw ServiceFault(kUserNotFound);
  return UserRecord{row.Integer(0), row.Text(1), row.Integer(2), row.Integer(3), row.Integer(4), row.Text(5)};
}

int64_t AlbumStore::SpaceUsed(int64_t userId) {
  const Lock lock(m_storeLock);
  return m_database.Number("SELECT COALESCE(SUM(file_size), 0) FROM media WHERE user_id = ?", {userId});
}

int64_t AlbumStore::TrafficLeft(int64_t userId) {
  const Lock lock(m_storeLock);
  return m_database.Number("SELECT traffic_max - traffic_used FROM users WHERE id = ?", {userId});
}

// Adds without comparing against traffic_max, so TrafficLeft can fall below zero; refusing is left
// to the caller.
void AlbumStore::ChargeTraffic(int64_t userId, int64_t bytes) {
  const Lock lock(m_storeLock);
  m_database.Run("UPDATE users SET traffic_used = traffic_used + ? WHERE id = ?", {bytes, userId});
}

std::vector<FolderRecord> AlbumStore::Folders(int64_t userId) {
  const Lock lock(m_storeLock);
  std::vector<FolderRecord> folders;
  SqlStatement rows = m_database.Query(
      "SELECT id, name, description, position, is_default FROM folders WHERE user_id = ? ORDER BY position, id",
      {userId});
  while (rows.Step()) folders.push_back(ReadFolder(rows));
  return folders;
}

FolderRecord AlbumStore::Folder(int64_t userId, int64_t folderId) {
  const Lock lock(m_storeLock);
  SqlStatement row = m_database.Query(
      "SELECT id, name, description, position, is_default FROM folders WHERE user_id = ? AND id = ?",
      {userId, folderId});
  if (!row.Step()) throw ServiceFault(kFolderNotFound);
  return ReadFolder(row);
}

// Puts the item at a 1-based position among its siblings and renumbers them all from 1. With
// siblings 10 and 20, item 30 at position 2 gets index 1 and the order becomes 10, 30, 20. Needs
// the caller's lock and transaction, since it runs one UPDATE per sibling.
void AlbumStore::Reorder(const char* table, const char* parentColumn, int64_t parentId, int64_t userId,
                         int64_t itemId, int64_t position) {
  // Table and column names cannot be bound as parameters, so they are joined into the text;
  // callers must pass fixed names, not input. For folders the column is "1" and the parent 1,
  // which makes the condition 1 = 1 and takes in all the user's folders.
  const std::string where = std::string(" WHERE user_id = ? AND ") + parentColumn + " = ?";
  std::vector<int64_t> ids;
  SqlStatement rows =
      m_database.Query(std::string("SELECT id FROM ") + table + where + " ORDER BY position, id", {userId, parentId});
  while (rows.Step()) {
    if (rows.Integer(0) != itemId) ids.push_back(rows.Integer(0));
  }
  // Position 0 or less goes to the front and one past the end goes last: with two siblings, 99
  // becomes index 2. Both ends are valid for insert.
  const auto index = static_cast<size_t>(std::clamp<int64_t>(position - 1, 0, static_cast<int64_t>(ids.size())));
  ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), itemId);
  for (size_t i = 0; i < ids.size(); ++i) {
    m_database.Run(std::string("UPDATE ") + table + " SET position = ? WHERE id = ?",
                   {static_cast<int64_t>(i + 1), ids[i]});
  }
}

int64_t AlbumStore::CreateFolder(int64_t userId, const std::string& name, const std::string& description,
                                 int64_t position) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // Position 0 is a placeholder that Reorder replaces before the commit.
  m_database.Run("INSERT INTO folders(user_id, name, description, position, is_default) VALUES(?, ?, ?, 0, 0)",
                 {userId, name, description});
  const int64_t id = m_database.LastInsertId();
  Reorder("folders", "1", 1, userId, id, position);
  transaction.Commit();
  return id;
}

// A null description keeps the stored one, while an empty string clears it: the first bound flag
// decides in the CASE. The user id in the WHERE makes another user's folder count as not found.
void AlbumStore::SetFolder(int64_t userId, int64_t folderId, const std::string& name,
                           const std::string* description) {
  const Lock lock(m_storeLock);
  m_database.Run(
      "UPDATE folders SET name = ?, description = CASE WHEN ? THEN ? ELSE description END WHERE user_id = ? AND id = ?",
      {name, int64_t{description != nullptr}, description ? *description : std::string(), userId, folderId});
  // SQLite counts a matched row as changed even if its values stay the same, so saving an
  // unchanged name does not end up here.
  if (m_database.Changes() != 1) throw ServiceFault(kFolderNotFound);
}

void AlbumStore::MoveFolder(int64_t userId, int64_t folderId, int64_t position) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  if (m_database.Number("SELECT COUNT(*) FROM folders WHERE user_id = ? AND id = ?", {userId, folderId}) == 0) {
    throw ServiceFault(kFolderNotFound);
  }
  Reorder("folders", "1", 1, userId, folderId, position);
  transaction.Commit();
}

void AlbumStore::DeleteFolder(int64_t userId, int64_t folderId) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // The result -1 for no row keeps a missing folder apart from an ordinary one, whose flag is 0.
  const int64_t isDefault =
      m_database.Number("SELECT is_default FROM folders WHERE user_id = ? AND id = ?", {userId, folderId}, -1);
  if (isDefault < 0) throw ServiceFault(kFolderNotFound);
  if (isDefault == 1) throw ServiceFault(kDefaultFolder);
  // Only an empty folder can go, since its albums would otherwise point to a folder that no longer
  // exists and appear in no listing.
  if (m_database.Number("SELECT COUNT(*) FROM albums WHERE folder_id = ?", {folderId}) > 0) {
    throw ServiceFault(kCannotDeleteFolder);
  }
  m_database.Run("DELETE FROM folders WHERE id = ?", {folderId});
  transaction.Commit();
}

std::vector<AlbumRecord> AlbumStore::Albums(int64_t userId, int64_t folderId) {
  const Lock lock(m_storeLock);
  std::vector<AlbumRecord> albums;
  SqlStatement rows = m_database.Query(std::string(kAlbumColumns) +
                                           "WHERE user_id = ? AND folder_id = ? ORDER BY position, id",
                                       {userId, folderId});
  while (rows.Step()) albums.push_back(ReadAlbum(rows));
  return albums;
}

// For callers that already hold m_storeLock; calling Album from them would lock the mutex twice.
// Changing calls also use it just for its throw, to prove that the album belongs to the user
// before they write by id alone.
AlbumRecord AlbumStore::AlbumLocked(int64_t userId, int64_t albumId) {
  SqlStatement row = m_database.Query(std::string(kAlbumColumns) + "WHERE user_id = ? AND id = ?", {userId, albumId});
  if (!row.Step()) throw ServiceFault(kAlbumNotFound);
  return ReadAlbum(row);
}

AlbumRecord AlbumStore::Album(int64_t userId, int64_t albumId) {
  const Lock lock(m_storeLock);
  return AlbumLocked(userId, albumId);
}

// Only the folder is checked here, not the texts or the media type. The sound fields of the given
// record are ignored and start at 0.
int64_t AlbumStore::CreateAlbum(int64_t userId, const AlbumRecord& album) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  if (m_database.Number("SELECT COUNT(*) FROM folders WHERE user_id = ? AND id = ?", {userId, album.folderId}) == 0) {
    throw ServiceFault(kFolderNotFound);
  }
  m_database.Run(
      "INSERT INTO albums(user_id, folder_id, name, description, media_type, printable, audio_background, sound_id, "
      "position) VALUES(?, ?, ?, ?, ?, ?, 0, 0, 0)",
      {userId, album.folderId, album.name, album.description, album.mediaType, int64_t{album.printable}});
  const int64_t id = m_database.LastInsertId();
  Reorder("albums", "folder_id", album.folderId, userId, id, album.position);
  transaction.Commit();
  return id;
}

void AlbumStore::SetAlbum(int64_t userId, int64_t albumId, const std::string& name, bool printable,
                          const std::string* description) {
  const Lock lock(m_storeLock);
  m_database.Run(
      "UPDATE albums SET name = ?, printable = ?, description = CASE WHEN ? THEN ? ELSE description END "
      "WHERE user_id = ? AND id = ?",
      {name, int64_t{printable}, int64_t{description != nullptr}, description ? *description : std::string(), userId,
       albumId});
  if (m_database.Changes() != 1) throw ServiceFault(kAlbumNotFound);
}

void AlbumStore::MoveAlbum(int64_t userId, int64_t albumId, int64_t folderId, int64_t position) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // Called for its throw alone; the UPDATE below names the album by id without the user.
  AlbumLocked(userId, albumId);
  if (m_database.Number("SELECT COUNT(*) FROM folders WHERE user_id = ? AND id = ?", {userId, folderId}) == 0) {
    throw ServiceFault(kFolderNotFound);
  }
  // The old folder is not renumbered. Positions 1, 2, 3 may become 1, 3 there, which keeps the
  // order, and the next Reorder in that folder closes the gap.
  m_database.Run("UPDATE albums SET folder_id = ? WHERE id = ?", {folderId, albumId});
  Reorder("albums", "folder_id", folderId, userId, albumId, position);
  transaction.Commit();
}

void AlbumStore::DeleteAlbum(int64_t userId, int64_t albumId) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  AlbumLocked(userId, albumId);
  // Media outlive their album and go back to the archive, the background sound included because it
  // carries the album's id as well. Their old positions do no harm, as the archive is listed by
  // id.
  m_database.Run("UPDATE media SET album_id = 0 WHERE album_id = ?", {albumId});
  m_database.Run("DELETE FROM albums WHERE id = ?", {albumId});
  transaction.Commit();
}

void AlbumStore::SetAlbumProperty(int64_t userId, int64_t albumId, bool audioBackground) {
  const Lock lock(m_storeLock);
  m_database.Run("UPDATE albums SET audio_background = ? WHERE user_id = ? AND id = ?",
                 {int64_t{audioBackground}, userId, albumId});
  if (m_database.Changes() != 1) throw ServiceFault(kAlbumNotFound);
}

MediaRecord AlbumStore::MediaWhere(const char* condition, const std::vector<SqlValue>& values) {
  SqlStatement row = m_database.Query(std::string("SELECT ") + kMediaColumns + condition, values);
  if (!row.Step()) throw ServiceFault(kMediaNotFound);
  return ReadMedia(row);
}

MediaRecord AlbumStore::Media(int64_t userId, int64_t mediaId) {
  const Lock lock(m_storeLock);
  return MediaWhere("WHERE user_id = ? AND id = ?", {userId, mediaId});
}

MediaRecord AlbumStore::MediaByClassId(int64_t userId, const std::string& classId) {
  const Lock lock(m_storeLock);
  return MediaWhere("WHERE user_id = ? AND class_id = ?", {userId, classId});
}

// The access key alone finds the medium, with no user given; userId receives the owner and is left
// untouched when nothing matches.
std::optional<MediaRecord> AlbumStore::MediaByKey(const std::string& accessKey, int64_t& userId) {
  const Lock lock(m_storeLock);
  SqlStatement row = m_database.Query(std::string("SELECT user_id, ") + kMediaColumns + "WHERE access_key = ?",
                                      {accessKey});
  if (!row.Step()) return std::nullopt;
  userId = row.Integer(0);
  // The same fields as in ReadMedia, each one column further on because user_id comes first.
  return MediaRecord{row.Integer(1), row.Integer(2), row.Text(3),    row.Text(4),     row.Text(5),
                     row.Text(6),    row.Text(7),    row.Integer(8), row.Integer(9), row.Integer(10)};
}

std::vector<MediaRecord> AlbumStore::AlbumMedia(int64_t userId, int64_t albumId) {
  const Lock lock(m_storeLock);
  // The background sound belongs to the album by album_id but is not part of its listed content.
  // Without a sound the id is 0, which no medium has, so nothing is left out.
  const int64_t soundId = AlbumLocked(userId, albumId).soundId;
  std::vector<MediaRecord> media;
  SqlStatement rows = m_database.Query(
      std::string("SELECT ") + kMediaColumns + "WHERE user_id = ? AND album_id = ? AND id != ? ORDER BY position, id",
      {userId, albumId, soundId});
  while (rows.Step()) media.push_back(ReadMedia(rows));
  return media;
}

// Returns what is remembered about a user's archive, emptied whenever the connection has changed a
// row since. The count covers all tables and users, so even a traffic charge resets it: that costs
// a query but never shows a stale count or page position.
AlbumStore::ArchiveView& AlbumStore::CurrentArchiveView(int64_t userId) {
  ArchiveView& view = m_archiveViews[userId];
  const int64_t generation = m_database.TotalChanges();
  if (view.generation != generation) view = ArchiveView{generation};
  return view;
}

int64_t AlbumStore::ArchiveCount(int64_t userId) {
  const Lock lock(m_storeLock);
  ArchiveView& view = CurrentArchiveView(userId);
  // A total below zero means not counted yet. Repeated calls without a change in between are
  // answered from the view.
  if (view.total < 0) {
    view.total = m_database.Number("SELECT COUNT(*) FROM media WHERE user_id = ? AND album_id = 0", {userId});
  }
  return view.total;
}

// Returns up to count media from the 1-based place from. When the call continues the page read
// last, it starts after that page's last id instead of making SQLite step over all earlier rows
// with OFFSET. After a page from 1 with 100 rows, nextFrom is 101, and a call with from 101 asks
// for id > lastId; other places use OFFSET from - 1.
std::vector<MediaRecord> AlbumStore::ArchivePage(int64_t userId, int64_t from, int64_t count) {
  const Lock lock(m_storeLock);
  ArchiveView& view = CurrentArchiveView(userId);
  const std::string select = std::string("SELECT ") + kMediaColumns + "WHERE user_id = ? AND album_id = 0 ";
  SqlStatement rows =
      view.nextFrom != 0 && view.nextFrom == from
          ? m_database.Query(select + "AND id > ? ORDER BY id LIMIT ?", {userId, view.lastId, count})
          : m_database.Query(select + "ORDER BY id LIMIT ? OFFSET ?", {userId, count, from - 1});
  std::vector<MediaRecord> media;
  while (rows.Step()) media.push_back(ReadMedia(rows));
  // An empty page has no last id, so the remembered place stays as it was.
  if (!media.empty()) {
    view.nextFrom = from + static_cast<int64_t>(media.size());
    view.lastId = media.back().id;
  }
  return media;
}

// Records a received file and moves it into the media folder. The new medium lies in the archive,
// with fresh tokens as class id and access key.
MediaRecord AlbumStore::AddMedia(int64_t userId, const NewMedia& media) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  const int64_t used = m_database.Number("SELECT COALESCE(SUM(file_size), 0) FROM media WHERE user_id = ?", {userId});
  const int64_t allowed = m_database.Number("SELECT space_max FROM users WHERE id = ?", {userId});
  // Filling the space exactly is allowed: with 900 of 1000 bytes used, a file of 100 passes and
  // one of 101 is refused. The sum is taken in the same lock and transaction as the insert, so two
  // uploads cannot both claim the last free bytes.
  if (used + media.fileSize > allowed) throw ServiceFault(kNoSpaceLeft);
  const ImageSize pixels = media.mediaType == "image" ? ReadImageSize(media.receivedFile) : ImageSize{};
  MediaRecord record{0,           0, RandomToken(), RandomToken(), media.name, media.description, media.mediaType,
                     media.fileSize, pixels.width,  pixels.height};
  m_database.Run(
      "INSERT INTO media(user_id, album_id, position, class_id, access_key, name, description, media_type, "
      "file_size, width, height) VALUES(?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
      {userId, record.classId, record.accessKey, record.name, record.description, record.mediaType, record.fileSize,
       record.width, record.height});
  record.id = m_database.LastInsertId();
  // The row is inserted first because its id is the file's name. The file is then in place before
  // the commit: an interruption between the two leaves a file without a row, which Sweep removes,
  // and not a row without its file.
  const fs::path target = MediaFile(record.id);
  fs::rename(media.receivedFile, target);
  try {
    SyncFolder(m_media);
    transaction.Commit();
  } catch (...) {
    // Without a committed row the file must not stay. The rename lies outside the try because,
    // when it fails, nothing has arrived at the target.
    fs::remove(target);
    throw;
  }
  return record;
}

// Moves a medium between albums, or from and to the archive. The caller states where it believes
// the medium to be, with no value for the archive, and a wrong belief is refused, so a client with
// an outdated view does not move it from somewhere else.
void AlbumStore::MoveMedia(int64_t userId, int64_t mediaId, std::optional<int64_t> oldAlbumId, int64_t newAlbumId) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  const MediaRecord media = MediaWhere("WHERE user_id = ? AND id = ?", {userId, mediaId});
  if (oldAlbumId && media.albumId != *oldAlbumId) throw ServiceFault(kMediaNotInAlbum);
  if (!oldAlbumId && media.albumId != 0) throw ServiceFault(kMediaNotInInbox);
  // The archive, id 0, takes every type and has no row in albums to look up.
  if (newAlbumId != 0 && !AlbumTakes(AlbumLocked(userId, newAlbumId).mediaType, media.mediaType)) {
    throw ServiceFault(kParameterError);
  }
  // A medium that served as background sound stops being one when it is moved; otherwise the old
  // album would still point to it.
  m_database.Run("UPDATE albums SET sound_id = 0 WHERE sound_id = ?", {mediaId});
  // The medium goes to the end of its new album: after a highest position of 4 it gets 5, and in
  // an empty album MAX is NULL, so COALESCE makes it 1. The numbered ?1 lets one bound value serve
  // both places.
  m_database.Run(
      "UPDATE media SET album_id = ?1, position = (SELECT COALESCE(MAX(position), 0) + 1 FROM media "
      "WHERE album_id = ?1) WHERE id = ?2",
      {newAlbumId, mediaId});
  transaction.Commit();
}

// Numbers the album's media from 1 in the order given. The list must name each medium of the album
// exactly once, apart from the background sound, which may be present or not.
void AlbumStore::OrderAlbumMedia(int64_t userId, int64_t albumId, const std::vector<int64_t>& mediaIds) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  const int64_t soundId = AlbumLocked(userId, albumId).soundId;
  std::set<int64_t> present;
  SqlStatement rows = m_database.Query("SELECT id FROM media WHERE album_id = ? AND id != ?", {albumId, soundId});
  while (rows.Step()) present.insert(rows.Integer(0));
  // The client lists the album's background sound with its media; the sound keeps no place in the order.
  std::vector<int64_t> order;
  std::copy_if(mediaIds.begin(), mediaIds.end(), std::back_inserter(order),
               [&](int64_t id) { return soundId == 0 || id != soundId; });
  const std::set<int64_t> given(order.begin(), order.end());
  // The set comparison finds missing and foreign ids, the size comparison repeated ones: for an
  // album of 4 and 7, the list 4, 7, 7 gives an equal set but 2 against 3 entries and is refused.
  if (given != present || given.size() != order.size()) throw ServiceFault(kMediaNotInAlbum);
  for (size_t i = 0; i < order.size(); ++i) {
    m_database.Run("UPDATE media SET position = ? WHERE id = ?", {static_cast<int64_t>(i + 1), order[i]});
  }
  transaction.Commit();
}

// Despite the general name this sets the background sound: it accepts only an audio medium for an
// image album. The medium may come from the archive or another album.
void AlbumStore::AddMediaToAlbum(int64_t userId, int64_t albumId, int64_t mediaId) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  const AlbumRecord album = AlbumLocked(userId, albumId);
  const MediaRecord media = MediaWhere("WHERE user_id = ? AND id = ?", {userId, mediaId});
  if (album.mediaType != "image" || media.mediaType != "audio") throw ServiceFault(kParameterError);
  // An image album has one background sound; the one it had goes back to the archive.
  m_database.Run("UPDATE media SET album_id = 0 WHERE id = ? AND id != ?", {album.soundId, mediaId});
  // Releases the medium from an album that used it before, so that one sound serves at most one
  // album. It has to precede the next statement, which would otherwise be undone.
  m_database.Run("UPDATE albums SET sound_id = 0 WHERE sound_id = ?", {mediaId});
  m_database.Run("UPDATE albums SET sound_id = ? WHERE id = ?", {mediaId, albumId});
  m_database.Run("UPDATE media SET album_id = ? WHERE id = ?", {albumId, mediaId});
  transaction.Commit();
}

void AlbumStore::DeleteMedia(int64_t userId, int64_t mediaId) {
  {
    const Lock lock(m_storeLock);
    SqlTransaction transaction(m_database);
    // Called for its throw: the statements after it go by id alone, so ownership has to be settled
    // here.
    MediaWhere("WHERE user_id = ? AND id = ?", {userId, mediaId});
    m_database.Run("UPDATE albums SET sound_id = 0 WHERE sound_id = ?", {mediaId});
    m_database.Run("DELETE FROM media WHERE id = ?", {mediaId});
    transaction.Commit();
  }
  std::error_code ignored;
  // Removed after the commit, so a deletion that fails in the database keeps its file. An error
  // here is ignored because the row is already gone, and Sweep removes the leftover at the next
  // start.
  fs::remove(MediaFile(mediaId), ignored);
}

// Adds many albums in one transaction and returns their ids in the given order. A single bad entry
// throws before the commit. Albums are appended in list order; the position and sound fields of
// the records are not used.
std::vector<int64_t> AlbumStore::SeedAlbums(int64_t userId, const std::vector<AlbumRecord>& albums) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // The next position of each folder met so far.
  std::map<int64_t, int64_t> nextPosition;
  std::vector<int64_t> ids;
  ids.reserve(albums.size());
  for (const AlbumRecord& album : albums) {
    CheckSeedText(album.name, kMaxNameChars, false);
    CheckSeedText(album.description, kMaxDescriptionChars, true);
    if (album.mediaType != "mixed" && !IsMediaType(album.mediaType)) throw ServiceFault(kUnknownFileType);
    // The folder is checked and its last position read only at its first album. If the highest
    // position is 3, the map starts at 4 and this folder's albums get 4, 5 and so on. Reorder
    // would rewrite every sibling for each album instead.
    auto next = nextPosition.find(album.folderId);
    if (next == nextPosition.end()) {
      if (m_database.Number("SELECT COUNT(*) FROM folders WHERE user_id = ? AND id = ?", {userId, album.folderId}) ==
          0) {
        throw ServiceFault(kFolderNotFound);
      }
      const int64_t last = m_database.Number("SELECT COALESCE(MAX(position), 0) FROM albums WHERE folder_id = ?",
                                             {album.folderId});
      next = nextPosition.emplace(album.folderId, last + 1).first;
    }
    m_database.Run(
        "INSERT INTO albums(user_id, folder_id, name, description, media_type, printable, audio_background, "
        "sound_id, position) VALUES(?, ?, ?, ?, ?, ?, 0, 0, ?)",
        {userId, album.folderId, album.name, album.description, album.mediaType, int64_t{album.printable},
         next->second++});
    ids.push_back(m_database.LastInsertId());
  }
  transaction.Commit();
  return ids;
}

// Adds archive records without any files and without comparing their sizes with the user's space
// limit. The sizes still count in SpaceUsed and in the space check of AddMedia.
std::vector<int64_t> AlbumStore::SeedArchive(int64_t userId, const std::vector<MediaRecord>& media) {
  const Lock lock(m_storeLock);
  SqlTransaction transaction(m_database);
  // Checked once up front, since the media table has no foreign key that would refuse an unknown
  // user.
  if (m_database.Number("SELECT COUNT(*) FROM users WHERE id = ?", {userId}) == 0) throw ServiceFault(kUserNotFound);
  std::vector<int64_t> ids;
  ids.reserve(media.size());
  for (const MediaRecord& item : media) {
    CheckSeedText(item.name, kMaxMediaNameChars, false);
    CheckSeedText(item.description, kMaxDescriptionChars, true);
    if (!IsMediaType(item.mediaType)) throw ServiceFault(kUnknownFileType);
    if (item.fileSize < 0 || item.width < 0 || item.height < 0) throw ServiceFault(kParameterError);
    m_database.Run(
        "INSERT INTO media(user_id, album_id, position, class_id, access_key, name, description, media_type, "
        "file_size, width, height) VALUES(?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
        {userId, RandomToken(), RandomToken(), item.name, item.description, item.mediaType, item.fileSize,
         item.width, item.height});
    ids.push_back(m_database.LastInsertId());
  }
  transaction.Commit();
  return ids;
}

int64_t AlbumStore::DatabaseSteps() {
  const Lock lock(m_storeLock);
  return m_database.StepCount();
}

// The bare id is the whole name, without an extension. Sweep compares file names with ids, so
// another naming scheme here would make it delete every stored file unless it is changed too.
fs::path AlbumStore::MediaFile(int64_t mediaId) const { return m_media / std::to_string(mediaId); }

}  // namespace localservice
