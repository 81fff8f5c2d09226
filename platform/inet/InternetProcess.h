// What the Internet functions keep for the whole process: the settings and proxy choice new sessions start from, and
// whether the process was put offline.
#pragma once

#include "platform/inet/InternetOptions.h"
#include "platform/inet/InternetProxy.h"

namespace platform::inet {

InternetOptions ProcessOptions();
void SetProcessOptions(const InternetOptions& options);
// The proxy choice of sessions opened with the pre-configured access type: the environment's, unless set.
ProxyConfig ProcessProxy();
void SetProcessProxy(ProxyConfig proxy);
// INTERNET_STATE_CONNECTED, or INTERNET_STATE_DISCONNECTED_BY_USER while the process is offline.
DWORD ConnectedState();
void SetConnectedState(DWORD state);
bool IsOffline();

}  // namespace platform::inet
