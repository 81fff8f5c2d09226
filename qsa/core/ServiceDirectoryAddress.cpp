/*
 * Each check first splits the address with ParseHttpTarget, so text that does not parse fails all
 * three. The same-host check ignores case in the server name but needs equal ports and https on
 * both sides.
 */
#include "qsa/core/ServiceDirectoryAddress.h"

#include "qsa/transport/HttpExchange.h"

BOOL IsWebAddress(const CString& address) {
  THttpTarget target;
  return ParseHttpTarget(address, target);
}

BOOL IsHttpsAddress(const CString& address) {
  THttpTarget target;
  return ParseHttpTarget(address, target) && target.IsHttps();
}

BOOL IsSameHttpsHost(const CString& first, const CString& second) {
  THttpTarget one;
  THttpTarget other;
  if (!ParseHttpTarget(first, one) || !ParseHttpTarget(second, other) || !one.IsHttps() || !other.IsHttps()) {
    return FALSE;
  }
  return one.server.CompareNoCase(other.server.GetString()) == 0 && one.port == other.port;
}
