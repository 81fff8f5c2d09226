// Readings of the response headers a download relies on: sizes parsed strictly as 64-bit numbers, the start of a
// partial answer's range, the version validator of a remote file and its Last-Modified date as a time value.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"

// A Content-Length value: decimal digits only (white space around them aside) that fit a signed 64-bit number;
// FALSE for anything else, a sign included, so that a malformed or negative length counts as unknown.
BOOL ParseContentLength(const CString& text, INT64& length);
// The first byte position of a Content-Range value "bytes <first>-<last>/<total or *>"; FALSE when the value does
// not have that form or its positions do not fit or do not follow each other.
BOOL ParseContentRangeStart(const CString& text, INT64& first);
// The validator of the version the header lines describe: the ETag, else the Last-Modified date, else empty.
CString GetVersionValidator(const CStringArray& headerLines);
// A Last-Modified text as seconds since 1970, or 0 when it is no date the date parser takes.
INT64 ParseLastModifiedTime(const CString& text);
