// The shell's URL escaping and unescaping with the Windows signatures, buffer rules and flags: escape sequences are
// "%" and two upper-case hexadecimal digits. Texts of any length are accepted.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

// Escaping. Without flags the text is a URL: the server part ("scheme://host/") stays as it is, the segment up to
// the first "#" or "?" has its unsafe characters escaped (blank, controls and ^ & ` { } | [ ] " < > \), and the
// query from that "#" or "?" on stays as it is. Characters outside ASCII stay unless URL_ESCAPE_AS_UTF8 is given.
#define URL_ESCAPE_PERCENT 0x00001000              // "%" is unsafe too
#define URL_ESCAPE_SEGMENT_ONLY 0x00002000         // the whole text is one segment: "/", "?" and "#" are escaped too
#define URL_ESCAPE_AS_UTF8 0x00040000              // characters outside ASCII become their escaped UTF-8 bytes
#define URL_ESCAPE_ASCII_URI_COMPONENT 0x00080000  // every ASCII character but A-Z a-z 0-9 - . _ ~ is escaped
#define URL_ESCAPE_URI_COMPONENT (URL_ESCAPE_ASCII_URI_COMPONENT | URL_ESCAPE_AS_UTF8)
#define URL_DONT_ESCAPE_EXTRA_INFO 0x02000000  // with URL_ESCAPE_SPACES_ONLY: the query keeps its blanks
#define URL_BROWSER_MODE URL_DONT_ESCAPE_EXTRA_INFO
#define URL_ESCAPE_SPACES_ONLY 0x04000000  // only blanks are escaped, in the whole text

// Unescaping. Without flags each "%" with two hexadecimal digits becomes the character of that code (0 to 255); any
// other "%" stays as it is.
// Runs of escapes are UTF-8: each well-formed sequence becomes its character, escapes that form none stay as written.
#define URL_UNESCAPE_AS_UTF8 URL_ESCAPE_AS_UTF8
#define URL_UNESCAPE_URI_COMPONENT URL_UNESCAPE_AS_UTF8
#define URL_UNESCAPE_INPLACE 0x00100000          // the result replaces url; unescaped and its size are ignored
#define URL_DONT_UNESCAPE_EXTRA_INFO 0x02000000  // nothing from the first "#" or "?" on is converted

// *escapedCount: on entry the size of escaped in characters; on S_OK the characters written without the NUL; on
// E_POINTER (buffer too small, nothing written) the size needed including the NUL. E_INVALIDARG for a null url or
// count, or a null escaped with a non-zero size.
HRESULT UrlEscapeW(LPCWSTR url, LPWSTR escaped, DWORD* escapedCount, DWORD flags);

// The same buffer rules as UrlEscapeW for unescaped and *unescapedCount, unless URL_UNESCAPE_INPLACE is given.
HRESULT UrlUnescapeW(LPWSTR url, LPWSTR unescaped, DWORD* unescapedCount, DWORD flags);
