// The service's lasting state: accounts, folders, albums and media in one SQLite database below the data folder,
// the media files beside it. Every change is one transaction; files arrive under a temporary name and are renamed
// into place inside the transaction that records them, and opening sweeps what a killed process left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "localservice/SqlDatabase.h"

namespace localservice {

// Caps, in characters, on the texts the store keeps.
constexpr size_t kMaxNameChars = 29;
constexpr size_t kMaxMediaNameChars = 99;
constexpr size_t kMaxDescriptionChars = 254;

struct UserRecord {
  int64_t id = 0;
  std::string login;
  int64_t spaceMax = 0;
  int64_t trafficMax = 0;
  int64_t trafficUsed = 0;
  std::string websiteType;
};

struct FolderRecord {
  int64_t id = 0;
  std::string name;
  std::string description;
  int64_t position = 0;
  bool isDefault = false;
};

struct AlbumRecord {
  int64_t id = 0;
  int64_t folderId = 0;
  std::string name;
  std::string description;
  // One media-type name or "mixed".
  std::string mediaType;
  bool printable = true;
  bool audioBackground = false;
  int64_t soundId = 0;
  int64_t position = 0;
};

struct MediaRecord {
  int64_t id = 0;
  // 0: in the archive (no album).
  int64_t albumId = 0;
  std::string classId;
  std::string accessKey;
  std::string name;
  std::string description;
  std::string mediaType;
  int64_t fileSize = 0;
  // Pixels of a picture; 0 when unknown.
  int64_t width = 0;
  int64_t height = 0;
};

// What an upload announced and delivered.
struct NewMedia {
  std::string name;
  std::string description;
  std::string mediaType;
  std::filesystem::path receivedFile;
  int64_t fileSize = 0;
};

class AlbumStore {
 public:
  explicit AlbumStore(const std::filesystem::path& dataFolder);

  // Creates the account or gives it a new password; a new account gets its default folder.
  int64_t SetUser(const std::string& login, const std::string& password, int64_t spaceMax, int64_t trafficMax);
  std::optional<int64_t> CheckLogin(const std::string& login, const std::string& password);
  UserRecord User(int64_t userId);
  int64_t SpaceUsed(int64_t userId);
  // What the account may still download.
  int64_t TrafficLeft(int64_t userId);
  // Adds served bytes to the account's traffic.
  void ChargeTraffic(int64_t userId, int64_t bytes);

  std::vector<FolderRecord> Folders(int64_t userId);
  FolderRecord Folder(int64_t userId, int64_t folderId);
  int64_t CreateFolder(int64_t userId, const std::string& name, const std::string& description, int64_t position);
  void SetFolder(int64_t userId, int64_t folderId, const std::string& name, const std::string* description);
  void MoveFolder(int64_t userId, int64_t folderId, int64_t position);
  void DeleteFolder(int64_t userId, int64_t folderId);

  std::vector<AlbumRecord> Albums(int64_t userId, int64_t folderId);
  AlbumRecord Album(int64_t userId, int64_t albumId);
  int64_t CreateAlbum(int64_t userId, const AlbumRecord& album);
  void SetAlbum(int64_t userId, int64_t albumId, const std::string& name, bool printable,
                const std::string* description);
  void MoveAlbum(int64_t userId, int64_t albumId, int64_t folderId, int64_t position);
  // Media of the album go back to the archive; nothing is lost.
  void DeleteAlbum(int64_t userId, int64_t albumId);
  void SetAlbumProperty(int64_t userId, int64_t albumId, bool audioBackground);

  MediaRecord Media(int64_t userId, int64_t mediaId);
  MediaRecord MediaByClassId(int64_t userId, const std::string& classId);
  std::optional<MediaRecord> MediaByKey(const std::string& accessKey, int64_t& userId);
  // The album's media in order, without its background sound.
  std::vector<MediaRecord> AlbumMedia(int64_t userId, int64_t albumId);
  int64_t ArchiveCount(int64_t userId);
  // Archive media from item number `from` (counted from 1).
  std::vector<MediaRecord> ArchivePage(int64_t userId, int64_t from, int64_t count);
  MediaRecord AddMedia(int64_t userId, const NewMedia& media);
  void MoveMedia(int64_t userId, int64_t mediaId, std::optional<int64_t> oldAlbumId, int64_t newAlbumId);
  void OrderAlbumMedia(int64_t userId, int64_t albumId, const std::vector<int64_t>& mediaIds);
  void AddMediaToAlbum(int64_t userId, int64_t albumId, int64_t mediaId);
  void DeleteMedia(int64_t userId, int64_t mediaId);

  // Fill the store in one transaction each, for tests and measurements: albums go to the end of their folders in the
  // order given, media into the archive as records without a file (a download of one finds none). The records' ids
  // and positions are not read; the new ids come back in order. A folder of another account, an unknown media type
  // or a name or description beyond the protocol's caps fails the whole call and records nothing.
  std::vector<int64_t> SeedAlbums(int64_t userId, const std::vector<AlbumRecord>& albums);
  std::vector<int64_t> SeedArchive(int64_t userId, const std::vector<MediaRecord>& media);

  // The statement steps the store's database took so far: its work, whatever the machine's speed.
  int64_t DatabaseSteps();

  std::filesystem::path MediaFile(int64_t mediaId) const;
  // Where uploads are received before they are recorded.
  const std::filesystem::path& IncomingFolder() const { return m_incoming; }

 private:
  void CreateSchema();
  void Sweep();
  void Reorder(const char* table, const char* parentColumn, int64_t parentId, int64_t userId, int64_t itemId,
               int64_t position);
  AlbumRecord AlbumLocked(int64_t userId, int64_t albumId);
  MediaRecord MediaWhere(const char* condition, const std::vector<SqlValue>& values);

  // What the store knows of an account's archive while the database stays as it was: its size, and where the last
  // page ended, so that the next page goes on from there instead of stepping past every item before it.
  struct ArchiveView {
    // The database's change count the view belongs to.
    int64_t generation = -1;
    // -1 until counted.
    int64_t total = -1;
    // The item number after the last page, and that page's last id; 0 before any page.
    int64_t nextFrom = 0;
    int64_t lastId = 0;
  };
  // The account's view, emptied when the database changed since it was filled.
  ArchiveView& CurrentArchiveView(int64_t userId);

  std::filesystem::path m_media;
  std::filesystem::path m_incoming;
  // Serialises every statement and transaction on the one connection, across the server's threads.
  std::mutex m_storeLock;
  SqlDatabase m_database;
  // By account; guarded by m_storeLock.
  std::map<int64_t, ArchiveView> m_archiveViews;
};

// Media-type names of the protocol.
bool IsMediaType(const std::string& name);
// Whether an album of that type takes media of that type.
bool AlbumTakes(const std::string& albumType, const std::string& mediaType);

}  // namespace localservice
