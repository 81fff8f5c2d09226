// Receives the multipart upload of an announced file: the `userfile` part goes to a temporary file below the
// incoming folder, is checked against the announced size and recorded by the store; the answer is the document
// with the new item's id as top-level `media`, or a top-level `error` with the service error.
#pragma once

#include <httplib.h>

#include <string>

#include "localservice/AlbumStore.h"
#include "localservice/UploadTickets.h"

namespace localservice {

class UploadReceiver {
 public:
  UploadReceiver(AlbumStore& store, UploadTickets& tickets);
  void Receive(const std::string& ticket, const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader);

 private:
  // The new item's id; throws ServiceFault.
  int64_t Store(const std::string& ticket, const httplib::Request& request, const httplib::ContentReader& reader);
  AlbumStore& m_store;
  UploadTickets& m_tickets;
};

}  // namespace localservice
