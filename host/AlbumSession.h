// One log-in to the album service through the central object's album interface, logged out when it ends; failed
// calls become HostError lines with the service's own error text.
#pragma once

#include <string>

#include "HostCallbacks.h"
#include "InterfaceRef.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaSyncInfo.h"

namespace qsahost {

class AlbumSession {
 public:
  // Logs in and loads the folder tree; throws HostError when the object has no album interface or a step fails.
  AlbumSession(IRkQsa* central, HostCallbacks& host, const std::string& url, const std::string& login,
               const std::string& password);
  ~AlbumSession();
  AlbumSession(AlbumSession&&) = default;

  IRkQsaSyncInfo* operator->() const { return m_albums.Get(); }
  HostCallbacks& Host() const { return m_host; }
  // Throws HostError naming what, with the service's last error, when result is a failure.
  void Check(HRESULT result, const std::string& what) const;
  void Logout();

 private:
  InterfaceRef<IRkQsaSyncInfo> m_albums;
  HostCallbacks& m_host;
  bool m_loggedIn = false;
};

}  // namespace qsahost
