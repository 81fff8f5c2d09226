// The proxy lists of INTERNET_PROXY_INFO read by the Internet functions' rules: whether the proxy list names a proxy
// for a scheme, and whether the bypass list lets a host go direct.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// A proxy list is entries separated by ';' or white space: "host:port" for every scheme, or "scheme=host:port" for
// one (schemes without regard to case; a later entry for the scheme wins over a plain one). A null list names none.
BOOL HasProxyForScheme(LPCWSTR proxyList, LPCWSTR scheme);

// A bypass list is entries separated likewise: host names with '*' wildcards, matched without regard to case, and
// "<local>" for every name without a dot. Loopback hosts (localhost, 127.*, ::1) always go direct.
BOOL IsProxyBypassed(const CString& host, LPCWSTR bypassList);
