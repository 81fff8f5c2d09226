/*
 * Turns header text into values a download can compare and compute with. ReadNumber and Expect
 * move one shared position through trimmed text, and the size and range parsers accept it only
 * when that position ends where the form ends. Both write their output parameter just on success,
 * so a caller's starting value survives a failed parse. The validator and date readings have no
 * flag: an empty string or 0 means nothing usable was found.
 */
#include "qsa/transport/DownloadHeaders.h"

#include <limits>

#include "platform/mfc/CException.h"
#include "qsa/base/RkDateParser.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01, and in one second.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000ULL;

BOOL IsDigit(WCHAR ch) { return ch >= u'0' && ch <= u'9'; }

// Reads the decimal digits at position into value; FALSE when there are none or they pass INT64's range.
BOOL ReadNumber(const CString& text, int& position, INT64& value) {
  const int start = position;
  value = 0;
  while (position < text.GetLength() && IsDigit(text[position])) {
    const int digit = text[position] - u'0';
    // Tested before multiplying, so value cannot overflow: at 922337203685477580 a digit 7 still
    // fits INT64, while a digit 8 lowers the bound to 922337203685477579 and is refused.
    if (value > (std::numeric_limits<INT64>::max() - digit) / 10) return FALSE;
    value = value * 10 + digit;
    ++position;
  }
  return position > start;
}

BOOL Expect(const CString& text, int& position, WCHAR ch) {
  if (position >= text.GetLength() || text[position] != ch) return FALSE;
  ++position;
  return TRUE;
}

}  // namespace

BOOL ParseContentLength(const CString& text, INT64& length) {
  CString trimmed = text;
  trimmed.Trim();
  int position = 0;
  INT64 value = 0;
  if (!ReadNumber(trimmed, position, value) || position != trimmed.GetLength()) return FALSE;
  length = value;
  return TRUE;
}

BOOL ParseContentRangeStart(const CString& text, INT64& first) {
  CString trimmed = text;
  trimmed.Trim();
  if (trimmed.Left(6).CompareNoCase(u"bytes ") != 0) return FALSE;
  int position = 6;
  while (position < trimmed.GetLength() && trimmed[position] == u' ') ++position;
  INT64 start = 0;
  INT64 last = 0;
  if (!ReadNumber(trimmed, position, start) || !Expect(trimmed, position, u'-') ||
      !ReadNumber(trimmed, position, last) || !Expect(trimmed, position, u'/') || last < start) {
    return FALSE;
  }
  INT64 total = 0;
  // Positions count from 0, so the total must exceed the last one: "bytes 0-499/500" passes and
  // "bytes 0-499/499" fails.
  if (trimmed.Mid(position) != u"*" && (!ReadNumber(trimmed, position, total) ||
                                         position != trimmed.GetLength() || total <= last)) {
    return FALSE;
  }
  first = start;
  return TRUE;
}

CString GetVersionValidator(const CStringArray& headerLines) {
  const CString etag = CRkHttpFile::GetHeaderValue(headerLines, u"ETag");
  return etag.IsEmpty() ? CRkHttpFile::GetHeaderValue(headerLines, u"Last-Modified") : etag;
}

INT64 ParseLastModifiedTime(const CString& text) {
  CRkDateParser parser;
  FILETIME time = {};
  try {
    if (parser.ParseDate(text) != 1 || !parser.GetFileTime(&time)) return 0;
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
    return 0;
  }
  const ULONGLONG units = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The subtraction below is unsigned, so a date before 1970 would wrap to a huge value.
  if (units <= kUnixEpochInFileTime) return 0;
  return static_cast<INT64>((units - kUnixEpochInFileTime) / kFileTimeUnitsPerSecond);
}
