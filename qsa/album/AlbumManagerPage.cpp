/*
 * Derives the album manager's address from the service address and parses the dialog size setting.
 * BuildAlbumManagerUrl isolates the last path segment, rewrites only that, and puts the text
 * before and after it back unchanged, so session and query survive. ParseDialogSize calls
 * ReadNumber twice, which moves a shared position forward through the text.
 */
#include "qsa/album/AlbumManagerPage.h"

#include "qsa/album/AlbumTransport.h"

namespace {

constexpr WCHAR kServiceWord[] = u"xml";
constexpr WCHAR kPageWord[] = u"plugin";

// The end of the path: the first ";" (the session), "?" or "#" behind its start, else the end of the address.
int PathEnd(const CString& url, int pathStart) {
  for (int i = pathStart; i < url.GetLength(); ++i) {
    if (url[i] == u';' || url[i] == u'?' || url[i] == u'#') return i;
  }
  return url.GetLength();
}

// Reads a decimal number from position at on; FALSE when none stands there.
bool ReadNumber(const CString& text, int& at, LONG& value) {
  const int length = text.GetLength();
  while (at < length && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  if (at >= length || text[at] < u'0' || text[at] > u'9') return false;
  INT64 number = 0;
  for (; at < length && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    // Digits past the limit are still consumed but no longer added, so the number cannot overflow
    // 64 bits and the position ends behind it. "99999999999" becomes 2147483647.
    if (number < 0x7FFFFFFF) number = number * 10 + (text[at] - u'0');
  }
  if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
  value = static_cast<LONG>(negative ? -number : number);
  return true;
}

}  // namespace

CString BuildAlbumManagerUrl(const CString& pageUrl, const CString& sessionId) {
  const CString url = CRkAlbumTransport::BuildServiceUrl(pageUrl, sessionId);
  const int scheme = url.Find(u"://");
  if (scheme < 0) return CString();
  // The search starts behind "://", so the slash found is the one that begins the path. An address
  // with only a host has none and gives an empty result.
  const int pathStart = url.Find(u'/', scheme + 3);
  if (pathStart < 0) return CString();
  const int pathEnd = PathEnd(url, pathStart);
  // Cutting at pathEnd first keeps slashes in the session or query out of the search. For the path
  // "/api/xmlgate;s1?a=/b" the segment is "xmlgate", which becomes "plugingate", and ";s1?a=/b" is
  // appended as it was.
  const int segmentStart = url.Left(pathEnd).ReverseFind(u'/') + 1;
  CString segment = url.Mid(segmentStart, pathEnd - segmentStart);
  if (segment.Replace(kServiceWord, kPageWord) == 0) return CString();
  return url.Left(segmentStart) + segment + url.Mid(pathEnd);
}

SIZE ParseDialogSize(const CString& text) {
  SIZE size{0, 0};
  int at = 0;
  // "1026,716" gives 1026 by 716 and "1026" gives 1026 by 0. The comma must directly follow the
  // width's last digit; without a readable width the height is not looked at.
  if (!ReadNumber(text, at, size.cx)) return size;
  if (at < text.GetLength() && text[at] == u',') {
    ++at;
    ReadNumber(text, at, size.cy);
  }
  return size;
}
