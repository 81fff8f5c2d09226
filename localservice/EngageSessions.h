// The album sessions the engage request opens: what each engage request said (its client, albums and files), the
// album ids the service gives them, the files uploaded into them and the refreshes seen. The server's threads add to
// it; tests and the program read it and wait on it as their handshake.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace localservice {

struct EngagedFile {
  std::string name;
  std::string type;
  int64_t size = -1;
};

struct EngagedAlbum {
  std::string name;
  // The id the host already had; empty without one.
  std::string hostId;
  // The id the service gives the album (the page's storealbumid).
  std::string serviceId;
  std::vector<EngagedFile> files;
};

// How a file came: the request body as it is, or the file part of a multipart/form-data body.
enum class UploadForm { kStream, kMultipart };

struct ReceivedUpload {
  size_t album = 0;
  size_t file = 0;
  UploadForm form = UploadForm::kStream;
  int64_t bytes = 0;
  // SHA-256 of the stored bytes, lower-case hexadecimal.
  std::string sha256;
  std::filesystem::path storedAt;
  // The picture size the upload address carried ("#xs", "#ys" filled in by the client); empty when it had none.
  std::string width;
  std::string height;
};

struct EngageRecord {
  std::string sessionId;
  std::string serverId;
  std::string clientId;
  std::string productId;
  // The engage request's body as it arrived.
  std::string requestBody;
  std::vector<EngagedAlbum> albums;
  // In arrival order; a repeated upload of a file replaces its entry.
  std::vector<ReceivedUpload> uploads;
  size_t refreshes = 0;
  size_t pagesServed = 0;

  size_t FileCount() const;
  const ReceivedUpload* Upload(size_t album, size_t file) const;
};

class EngageSessions {
 public:
  // Keeps the record under its session id.
  void Add(const EngageRecord& record);
  // A copy of the session's record; nullopt for an unknown id.
  std::optional<EngageRecord> Find(const std::string& sessionId) const;
  // The session ids in the order they were engaged.
  std::vector<std::string> SessionIds() const;

  // False for an unknown session.
  bool AddUpload(const std::string& sessionId, const ReceivedUpload& upload);
  bool AddRefresh(const std::string& sessionId);
  bool AddPageServed(const std::string& sessionId);

  // Waits until count sessions were engaged, or a session has count distinct files uploaded, or count refreshes;
  // false when that did not happen within the limit.
  bool WaitForSessions(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForUploads(const std::string& sessionId, size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool WaitForRefreshes(const std::string& sessionId, size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  template <typename Condition>
  bool Wait(std::chrono::milliseconds limit, Condition condition) const;
  template <typename Change>
  bool Update(const std::string& sessionId, Change change);

  // Guards the records, which the server's threads change while tests read them; m_changed tells of every change.
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::map<std::string, EngageRecord> m_records;
  std::vector<std::string> m_order;
};

}  // namespace localservice
