// Serves a media file at its address: the whole file or one byte range, with its size and time, charged to the
// owner's traffic allowance (a HEAD request is not charged).
#pragma once

#include <httplib.h>

#include <string>

#include "localservice/AlbumStore.h"

namespace localservice {

class MediaDownload {
 public:
  explicit MediaDownload(AlbumStore& store);
  void Serve(const std::string& accessKey, const std::string& quality, const httplib::Request& request,
             httplib::Response& response);

 private:
  AlbumStore& m_store;
};

}  // namespace localservice
