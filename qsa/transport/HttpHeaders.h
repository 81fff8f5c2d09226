// The component's own request headers for Internet-layer and XML HTTP requests alike, made from one record, and the
// checks that keep a header name or value from starting a header line of its own.
#pragma once

#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// An HTTP date, as every server reads it.
inline constexpr WCHAR kIfModifiedSinceValue[] = u"Sat, 01 Jan 2000 00:00:00 GMT";
// The mandant a request carries while none is known.
inline constexpr WCHAR kDefaultMandant[] = u"orvek";

// What FillHttpHeaders makes the headers from.
struct THttpHeaderInfo {
  // The language id is the one of the first version translation of the current resource module.
  THttpHeaderInfo();

  // Sent as the standard "User-Agent" header when not empty.
  CString m_userAgent;
  // The client brand.
  CString m_mandant;
  // The service name; no header while empty.
  CString m_service;
  // 0: no language header.
  DWORD m_languageId;
  // Adds the fixed If-Modified-Since header.
  bool m_ifModifiedSince;
};

// Puts the request headers of the info into the map, replacing entries of the same name. A value that holds a
// line break or a NUL is not put in (and is logged as refused): it could smuggle a header line of its own.
void FillHttpHeaders(CMapStringToString& headers, THttpHeaderInfo& info);

// TRUE for a value without CR, LF or NUL.
BOOL IsSafeHeaderValue(const CString& value);
// TRUE for "<name>:<value>": a non-empty name of token characters (no blank, control or separator character) and a
// value IsSafeHeaderValue accepts.
BOOL IsSafeHeaderLine(const CString& line);
