#include "qsa/transport/ConnectivityProbe.h"

#include <vector>

#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxInet.h"
#include "platform/mfc/CInternetException.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/transport/DnsLookup.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpPing.h"
#include "qsa/transport/IcmpPing.h"
#include "qsa/transport/ProxyLists.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// Probes a server not yet known to be reachable.
BOOL ProbeServer(const CString& url, DWORD serviceType, const CString& server) {
  if (IsReachedThroughProxy(serviceType, server)) {
    CString report;
    report.Format(u"The host %s is reached through a proxy, which resolves its name \n", server);
    CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, report);
  } else {
    TDnsLookup lookup(url);
    if (!lookup.Lookup()) return FALSE;
  }
  THttpPing ping;
  ping.m_strAddress = GetPingUrl();
  ping.m_dwOpenFlags = kPingOpenFlags;
  ping.m_dwTimeout = kPingTimeout;
  ping.m_dwStatus = kPingPresetStatus;
  ping.m_dwElapsed = 0;
  if (FAILED(HttpPing(ping))) return FALSE;
  if (serviceType == AFX_INET_SERVICE_HTTPS) {
    // Its own object, gone before the server is remembered: the last object to go empties the lists.
    CRkHttpFile verifier;
    verifier.VerifyHttpsHost(url);
  }
  CPing echo;
  echo.LoadIcmpLibrary(kIcmpLibraryName);
  echo.IcmpPing(server);
  AddReachedServer(server);
  return TRUE;
}

}  // namespace

BOOL CheckServerReachable(const CString& url) {
  DWORD serviceType = AFX_INET_SERVICE_UNK;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(url, serviceType, server, object, port);
  if (IsReachedServer(server)) return TRUE;
  try {
    return ProbeServer(url, serviceType, server);
  } catch (CInternetException* raised) {
    ExceptionResult(raised,
                    {.file = u"" __FILE__, .line = __LINE__, .internet = TCaughtRule{E_FAIL, ECaughtLog::kText}});
    return FALSE;
  }
}

CString GetPingUrl() {
  const CString url = ReadSettingString(kPingUrlSection, kPingUrlKey, kDefaultPingUrl, FALSE, 0);
  return url.IsEmpty() ? CString(kDefaultPingUrl) : url;
}

BOOL IsReachedThroughProxy(DWORD serviceType, const CString& server) {
  if (server.IsEmpty()) return FALSE;
  // The component's sessions are opened with the pre-configured access type, which takes the process's choice.
  DWORD length = 0;
  InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, nullptr, &length);
  if (length < sizeof(INTERNET_PROXY_INFO)) return FALSE;
  std::vector<unsigned char> buffer(length);
  if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &length)) return FALSE;
  const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
  if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY) return FALSE;
  const LPCWSTR scheme = serviceType == AFX_INET_SERVICE_HTTPS ? u"https" : u"http";
  return HasProxyForScheme(info->lpszProxy, scheme) && !IsProxyBypassed(server, info->lpszProxyBypass) ? TRUE : FALSE;
}
