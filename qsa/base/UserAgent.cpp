// The user agents and the browser version, read from the version records and the registry.
#include "qsa/base/UserAgent.h"

#include <mutex>
#include <string>

#include "platform/inet/UrlMon.h"
#include "platform/mfc/AfxResource.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/Registry.h"
#include "qsa/base/VersionInfo.h"

namespace {

constexpr WCHAR kIeKey[] = u"Software\\Microsoft\\Internet Explorer";
constexpr WCHAR kInternetSettingsKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// The characters of the browser version that the agent's MSIE token keeps.
constexpr int kMsieTokenChars = 3;

// Guards g_componentUserAgent and g_browserUserAgent: the first requests of several threads may set them up at once
// while others read or replace them.
std::mutex g_agentLock;
CString g_componentUserAgent;
CString g_browserUserAgent;

// With g_agentLock held, so that the component's text and the URL-moniker layer's are changed in the same order.
void StoreComponentAgent(const CString& userAgent) {
  g_componentUserAgent = userAgent;
  CAnsiBuffer ansi;
  ansi.Assign(userAgent.GetString());
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<char*>(ansi.Get()),
                        static_cast<DWORD>(userAgent.GetLength()), 0);
}

CString ReadStringOr(HKEY root, LPCWSTR key, LPCWSTR valueName, const CString& fallback) {
  CRegistry registry(root);
  CString value;
  return registry.ReadString(key, valueName, value) ? value : fallback;
}

}  // namespace

CString GetUserAgent() {
  // Built under the lock, so that it is built once however many threads ask first.
  const std::lock_guard<std::mutex> hold(g_agentLock);
  if (g_componentUserAgent.IsEmpty()) StoreComponentAgent(BuildUserAgent());
  return g_componentUserAgent;
}

void SetUrlMonUserAgent(const CString& userAgent) {
  if (userAgent.IsEmpty()) return;
  const std::lock_guard<std::mutex> hold(g_agentLock);
  StoreComponentAgent(userAgent);
}

CString FormatUserAgent(const CString& componentVersion, const CString& ieVersion, const CString& hostName,
                        const CString& hostVersion) {
  CString text;
  text.Format(u"ORVEK /%s (compatible; MSIE %s) %s/%s", componentVersion, ieVersion.Left(kMsieTokenChars), hostName,
              hostVersion);
  return text;
}

CString BuildUserAgent() {
  CString version;
  CString build;
  GetInternetExplorerVersion(version, build);
  return FormatUserAgent(GetProductVersion(GetModulePath(AfxGetInstanceHandle())), version,
                         GetProductName(CString()), GetProductVersion(CString()));
}

CString GetInternetExplorerUserAgent() {
  const std::lock_guard<std::mutex> hold(g_agentLock);
  if (g_browserUserAgent.IsEmpty()) {
    g_browserUserAgent = ReadStringOr(HKEY_CURRENT_USER, kInternetSettingsKey, u"User Agent", CString());
  }
  return g_browserUserAgent;
}

void GetInternetExplorerVersion(CString& version, CString& build) {
  version = ReadStringOr(HKEY_LOCAL_MACHINE, kIeKey, u"svcVersion",
                         ReadStringOr(HKEY_LOCAL_MACHINE, kIeKey, u"Version", CString(u"Prior IE 4.0")));
  build = ReadStringOr(HKEY_LOCAL_MACHINE, kIeKey, u"Build", CString(u"n/a"));
}
