// Receives the files an album page's upload commands send, in either form the client uses: the request body as it
// is (the XML HTTP stream and the raw POST), or the `userfile` part of a multipart/form-data body. Each file is
// streamed to a temporary file below the session's folder, hashed, and renamed over the file's place only when it
// came whole, so a failed repeat keeps what an earlier upload stored.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>

#include "localservice/EngageRequests.h"
#include "localservice/EngageSessions.h"
#include "localservice/RoadOptions.h"
#include "localservice/ServicePagesAlbum.h"

namespace localservice {

class EngageUploads {
 public:
  // The biggest file the service takes.
  static constexpr int64_t kMaxUploadBytes = int64_t{1} << 30;

  // With the fault kUploadFails every upload is answered with 500 and status 1.
  EngageUploads(EngageSessions& sessions, const AlbumPages& pages, std::filesystem::path folder, RoadFault fault);

  // 200 with status 0 (and, once every engaged file has come, the done page as `show`); 404 with status 2 for an
  // unknown session; 404 with status 1 for a file the session did not engage; 413 with status 1 for a file too
  // big; 400 with status 3 (send again) for a body that broke off or whose parts are wrong.
  HttpAnswer Receive(const std::string& sessionId, const httplib::Request& request,
                     const httplib::ContentReader& reader, const std::string& baseUrl);

 private:
  EngageSessions& m_sessions;
  const AlbumPages& m_pages;
  const std::filesystem::path m_folder;
  const bool m_failEveryUpload;
};

}  // namespace localservice
