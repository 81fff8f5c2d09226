// The class library's URL splitter: an address becomes its service type, server, object (path with query and
// fragment, beginning with "/") and port.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

typedef WORD INTERNET_PORT;

#define AFX_INET_SERVICE_FTP 1u
#define AFX_INET_SERVICE_GOPHER 2u
#define AFX_INET_SERVICE_HTTP 3u
#define AFX_INET_SERVICE_UNK 0x1000u
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_MAILTO (AFX_INET_SERVICE_UNK + 2)
#define AFX_INET_SERVICE_MID (AFX_INET_SERVICE_UNK + 3)
#define AFX_INET_SERVICE_CID (AFX_INET_SERVICE_UNK + 4)
#define AFX_INET_SERVICE_NEWS (AFX_INET_SERVICE_UNK + 5)
#define AFX_INET_SERVICE_NNTP (AFX_INET_SERVICE_UNK + 6)
#define AFX_INET_SERVICE_PROSPERO (AFX_INET_SERVICE_UNK + 7)
#define AFX_INET_SERVICE_TELNET (AFX_INET_SERVICE_UNK + 8)
#define AFX_INET_SERVICE_WAIS (AFX_INET_SERVICE_UNK + 9)
#define AFX_INET_SERVICE_AFS (AFX_INET_SERVICE_UNK + 10)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)

// Splits url ("service://[user[:password]@]server[:port][/object]"). The port is the one written or the service's
// default (80, 443, 21, 70; 0 for the others). Returns FALSE, with AFX_INET_SERVICE_UNK, empty server and object and
// port 0, for an empty text, an unknown service, a missing server or a bad port.
BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
