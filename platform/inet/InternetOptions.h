// The settings a handle carries (time-outs, retries, credentials, security flags); InternetOptions.cpp holds the
// option calls that read and change them. A new handle starts with a copy of its parent's settings, a new session
// with the process-wide ones that the option calls set on a null handle.
#pragma once

#include <string>

#include "platform/inet/WinInetTypes.h"

namespace platform::inet {

struct InternetOptions {
  // Milliseconds; 0 and 0xFFFFFFFF mean no limit. The receive time-out bounds every wait for response bytes, the
  // send time-out every wait for the server to take request bytes.
  DWORD connectTimeout = 60000;
  // How many addresses of a server name are tried; each address is tried once.
  DWORD connectRetries = 5;
  DWORD sendTimeout = 30000;
  DWORD receiveTimeout = 30000;
  // Kept and answered; HTTP requests go by the send and receive time-outs.
  DWORD dataSendTimeout = 30000;
  DWORD dataReceiveTimeout = 30000;
  std::u16string userName;
  std::u16string password;
  std::u16string proxyUserName;
  std::u16string proxyPassword;
  // Only the SECURITY_FLAG_IGNORE_* bits a caller set on the request itself relax the certificate check.
  DWORD securityFlags = 0;
};

// A time-out in milliseconds as a deadline offset, with 0 and 0xFFFFFFFF as none.
inline bool HasTimeLimit(DWORD milliseconds) { return milliseconds != 0 && milliseconds != 0xFFFFFFFFu; }

}  // namespace platform::inet
