// The connectivity probe that the online check asks before the component sends a request: a server counts as
// reachable once its name resolves (unless a proxy resolves names for it) and the maker's web site answers a
// timed HTTP ping. Servers found reachable are remembered while HTTP client objects live.
#pragma once

#include "platform/inet/WinInetTypes.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The setting that names the address the ping requests, and its default: the maker's web site.
inline constexpr WCHAR kPingUrlSection[] = u"Internet_Settings";
inline constexpr WCHAR kPingUrlKey[] = u"ping_url";
inline constexpr WCHAR kDefaultPingUrl[] = u"http://www.orvek.com/";
// The ping's connect time-out in milliseconds.
inline constexpr DWORD kPingTimeout = 15000;
// The ping is opened without the cache and as binary data.
inline constexpr DWORD kPingOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY;
// The status preset before the ping, kept when no status is read.
inline constexpr DWORD kPingPresetStatus = 505;

// TRUE when the server of the URL counts as reachable. Every failure is logged; nothing else is reported.
BOOL CheckServerReachable(const CString& url);

// The address the ping requests: the setting, else the default.
CString GetPingUrl();
// TRUE when requests of the component's sessions to the server of this service type (http or https) go through
// a proxy, which then resolves the server's name itself.
BOOL IsReachedThroughProxy(DWORD serviceType, const CString& server);
