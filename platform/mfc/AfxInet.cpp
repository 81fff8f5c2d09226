#include "platform/mfc/AfxInet.h"

#include <algorithm>
#include <string_view>

#include "platform/types/WideCrt.h"

namespace {

struct Service {
  std::u16string_view scheme;
  DWORD type;
  INTERNET_PORT defaultPort;
  // Opaque services (mailto:, news:) have no "//server" part: the object is all that follows the colon.
  bool opaque;
};

constexpr Service kServices[] = {
    {u"http", AFX_INET_SERVICE_HTTP, 80, false},      {u"https", AFX_INET_SERVICE_HTTPS, 443, false},
    {u"ftp", AFX_INET_SERVICE_FTP, 21, false},        {u"gopher", AFX_INET_SERVICE_GOPHER, 70, false},
    {u"file", AFX_INET_SERVICE_FILE, 0, false},       {u"telnet", AFX_INET_SERVICE_TELNET, 0, false},
    {u"nntp", AFX_INET_SERVICE_NNTP, 0, false},       {u"wais", AFX_INET_SERVICE_WAIS, 0, false},
    {u"prospero", AFX_INET_SERVICE_PROSPERO, 0, false}, {u"afs", AFX_INET_SERVICE_AFS, 0, false},
    {u"mailto", AFX_INET_SERVICE_MAILTO, 0, true},    {u"news", AFX_INET_SERVICE_NEWS, 0, true},
    {u"mid", AFX_INET_SERVICE_MID, 0, true},          {u"cid", AFX_INET_SERVICE_CID, 0, true},
};

struct ParsedUrl {
  DWORD type = AFX_INET_SERVICE_UNK;
  std::u16string_view server;
  std::u16string object;
  INTERNET_PORT port = 0;
};

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (towlower(a[i]) != towlower(b[i])) return false;
  }
  return true;
}

const Service* FindService(std::u16string_view scheme) {
  for (const Service& service : kServices) {
    if (SameNoCase(service.scheme, scheme)) return &service;
  }
  return nullptr;
}

// Leading white space goes; trailing white space too, unless a query or fragment holds it.
std::u16string_view TrimUrl(std::u16string_view url) {
  while (!url.empty() && iswspace(url.front())) url.remove_prefix(1);
  if (url.find_first_of(u"?#") != std::u16string_view::npos) return url;
  while (!url.empty() && iswspace(url.back())) url.remove_suffix(1);
  return url;
}

bool ParsePort(std::u16string_view digits, INTERNET_PORT& port) {
  if (digits.empty()) return true;
  unsigned value = 0;
  for (WCHAR ch : digits) {
    if (ch < u'0' || ch > u'9') return false;
    value = value * 10 + (ch - u'0');
    if (value > 0xFFFF) return false;
  }
  port = static_cast<INTERNET_PORT>(value);
  return true;
}

// The object keeps the query and fragment as written; backslashes of the path become slashes, as browsers read them.
std::u16string MakeObject(std::u16string_view rest) {
  std::u16string object(rest);
  const size_t pathEnd = object.find_first_of(u"?#");
  for (size_t i = 0; i < object.size() && i < pathEnd; ++i) {
    if (object[i] == u'\\') object[i] = u'/';
  }
  if (object.empty() || object.front() != u'/') object.insert(0, 1, u'/');
  return object;
}

bool ParseHierarchical(const Service& service, std::u16string_view rest, ParsedUrl& parsed) {
  if (rest.substr(0, 2) != u"//") return false;
  rest.remove_prefix(2);
  const size_t authorityEnd = std::min(rest.find_first_of(u"/\\?#"), rest.size());
  std::u16string_view authority = rest.substr(0, authorityEnd);
  if (const size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) authority.remove_prefix(at + 1);
  // A bracketed IPv6 address keeps its colons.
  const size_t hostEnd = authority.starts_with(u'[') ? authority.find(u']') : 0;
  const size_t colon = authority.find(u':', hostEnd == std::u16string_view::npos ? 0 : hostEnd);
  parsed.server = authority.substr(0, colon);
  parsed.port = service.defaultPort;
  if (colon != std::u16string_view::npos && !ParsePort(authority.substr(colon + 1), parsed.port)) return false;
  if (parsed.server.empty() && service.type != AFX_INET_SERVICE_FILE) return false;
  parsed.object = MakeObject(rest.substr(authorityEnd));
  parsed.type = service.type;
  return true;
}

bool Parse(std::u16string_view url, ParsedUrl& parsed) {
  const size_t colon = url.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return false;
  const Service* service = FindService(url.substr(0, colon));
  if (service == nullptr) return false;
  const std::u16string_view rest = url.substr(colon + 1);
  if (!service->opaque) return ParseHierarchical(*service, rest, parsed);
  parsed.object = rest;
  parsed.type = service->type;
  return true;
}

}  // namespace

BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port) {
  ParsedUrl parsed;
  const bool ok = url != nullptr && Parse(TrimUrl(url), parsed);
  if (!ok) parsed = ParsedUrl();
  serviceType = parsed.type;
  server = CString(parsed.server);
  object = CString(parsed.object);
  port = parsed.port;
  return ok;
}
