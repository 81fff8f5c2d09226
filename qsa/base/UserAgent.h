// The component's HTTP user agent (built once per process and handed to the URL-moniker layer), the browser's own
// user agent and the version of the installed Internet Explorer.
#pragma once

#include "platform/mfc/CString.h"

// The component's user agent: the last one handed to SetUrlMonUserAgent, else built by BuildUserAgent.
CString GetUserAgent();
// Makes a non-empty text the user agent of the component and of the URL-moniker layer; an empty one changes nothing.
void SetUrlMonUserAgent(const CString& userAgent);
// "ORVEK /<component version> (compatible; MSIE <first three characters of ieVersion>) <host name>/<host version>".
CString FormatUserAgent(const CString& componentVersion, const CString& ieVersion, const CString& hostName,
                        const CString& hostVersion);
// The user agent made from the version records of the component and the host program and the browser's version.
CString BuildUserAgent();
// The "User Agent" of the current user's Internet settings; empty (and read again next time) while it is absent.
CString GetInternetExplorerUserAgent();
// The installed browser's version ("svcVersion", else "Version", else "Prior IE 4.0") and build ("Build", else
// "n/a").
void GetInternetExplorerVersion(CString& version, CString& build);
