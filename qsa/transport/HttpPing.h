// One timed HTTP request to the maker's web site, with which the connectivity probe learns whether the Internet can
// be reached at all: the server's status and the time the answer took.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

struct THttpPing {
  // The address requested.
  CString m_strAddress;
  // The flags the request is opened with.
  DWORD m_dwOpenFlags;
  // The connect time-out in milliseconds.
  DWORD m_dwTimeout;
  // The server's HTTP status; left as the caller preset it when no status was read.
  DWORD m_dwStatus;
  // Milliseconds the ping took, filled by HttpPing.
  DWORD m_dwElapsed;
};

// The label of the service domain: requests to its hosts carry the component's own header lines.
inline constexpr WCHAR kServiceDomainLabel[] = u"orvek";
// The brand and the service named in those header lines.
inline constexpr WCHAR kPingMandant[] = u"ORVEK";
inline constexpr WCHAR kPingService[] = u"ping-orvek-retail-software";

// Requests the ping's address (GET) and records status and elapsed time. S_OK when the server answered with a
// status below 500; E_FAIL for a higher status, no status or no answer. Every outcome is logged.
HRESULT HttpPing(THttpPing& ping);

// TRUE when the host names a host of the service domain: it contains the domain's label followed by a point.
BOOL IsServiceDomainHost(const CString& host);
