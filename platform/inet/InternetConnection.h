// The object behind a connection handle (InternetConnectW): the server and port its requests go to and the
// credentials given for it. InternetOpenUrlW makes one of its own that has no handle.
#pragma once

#include <memory>
#include <string>

#include "platform/inet/InternetHandles.h"
#include "platform/inet/InternetSession.h"

namespace platform::inet {

class ConnectObject : public InternetObject {
 public:
  // Port INTERNET_INVALID_PORT_NUMBER (0) stands for the default port of each request's scheme.
  ConnectObject(std::shared_ptr<SessionObject> session, std::u16string server, INTERNET_PORT port, DWORD_PTR context);

  SessionObject& Session() const { return *session_; }
  const std::u16string& Server() const { return server_; }
  INTERNET_PORT Port() const { return port_; }

 private:
  const std::shared_ptr<SessionObject> session_;
  const std::u16string server_;
  const INTERNET_PORT port_;
};

}  // namespace platform::inet
