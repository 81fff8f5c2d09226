// The service's HTML pages: the album manager page behind the session (the address the client makes from the
// session URL with "plugin" in place of "xml"), and the public website page of an account.
#pragma once

#include <httplib.h>

#include <string>

#include "localservice/AlbumStore.h"
#include "localservice/SessionTable.h"

namespace localservice {

class ServicePages {
 public:
  ServicePages(AlbumStore& store, SessionTable& sessions);
  void AlbumManager(const std::string& sessionId, httplib::Response& response);
  void Website(const std::string& userIdText, httplib::Response& response);

 private:
  std::string AlbumList(int64_t userId, bool withDescriptions);
  AlbumStore& m_store;
  SessionTable& m_sessions;
};

}  // namespace localservice
