// The address helpers of the close-address list.
#include "platform/mfc/AfxInet.h"
#include "qsa/base/StringSplit.h"
#include "qsa/dialogs/RkWebBrowserController.h"

namespace {

struct UrlParts {
  CString host;
  CString path;
};

// "scheme://authority/rest" of a scheme the class library's parser does not know: the host is the authority without
// user part and port, the path all that follows it. Nothing for a text without "//" after its scheme.
UrlParts SplitOtherScheme(const CString& url) {
  const int colon = url.Find(u':');
  if (colon <= 0 || url.Mid(colon + 1, 2) != u"//") return UrlParts();
  const CString rest = url.Mid(colon + 3);
  int authorityEnd = rest.FindOneOf(u"/\\?#");
  if (authorityEnd < 0) authorityEnd = rest.GetLength();
  CString host = rest.Left(authorityEnd);
  if (const int at = host.ReverseFind(u'@'); at >= 0) host = host.Mid(at + 1);
  if (const int port = host.Find(u':'); port >= 0 && !host.IsEmpty() && host[0] != u'[') host = host.Left(port);
  return UrlParts{host, rest.Mid(authorityEnd)};
}

UrlParts SplitUrl(const CString& url) {
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url.GetString(), service, server, object, port)) return SplitOtherScheme(url);
  return UrlParts{server, object};
}

}  // namespace

CString GetUrlHost(const CString& url) {
  CString host = SplitUrl(url).host;
  host.MakeLower();
  return host;
}

CString GetUrlPath(const CString& url) { return SplitUrl(url).path; }

BOOL IsUrlInList(const CString& url, const CString& list) {
  // No address yet (the blank page before the first one) is no close address.
  if (list.IsEmpty() || url.IsEmpty()) return FALSE;
  CString address = url;
  address.MakeLower();
  CStringArray entries;
  SplitString(entries, list.GetString(), TRUE, u"\n");
  const CString host = GetUrlHost(address);
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CString entry = entries[i];
    entry.MakeLower();
    if (host.CompareNoCase(GetUrlHost(entry).GetString()) == 0 && address.Find(GetUrlPath(entry).GetString()) >= 0) {
      return TRUE;
    }
  }
  return FALSE;
}
