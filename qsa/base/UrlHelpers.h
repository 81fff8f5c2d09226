// Free functions on service addresses: query parameters appended, set and read, escaping of query values, removal
// of unresolved placeholders ("(#NAME#)") with the parameters they leave empty, download file names, a parse test
// and slash conversion. Text arguments may be string-resource ids.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// address + "?" (or "&" when it already holds a "?") + name + "=" + value; with escape set name and value are
// passed through EscapeUrl first.
CString AppendUrlParameter(LPCWSTR address, const CString& name, const CString& value, BOOL escape);

// The address rebuilt by CUrlQuery with parameter name set to value (null: empty), replacing an earlier value. The
// parameters come back in the map's order, unescaped, and escaped again when flags is not 0.
CString SetUrlParameter(LPCWSTR address, LPCWSTR name, LPCWSTR value, BYTE flags);

// The UTF-8 bytes of every character outside A-Z a-z 0-9 - . _ ~ as "%XX", so the text can stand as one query
// value or path segment whatever it holds; any length.
CString EscapeUrl(LPCWSTR text);
// Escapes "%XX" that form well-formed UTF-8 become their characters, every other escape the character of its code
// (0 to 255); a "%" without two hexadecimal digits stays. A text of 2085 characters or more also has "+" read as a
// blank. An escaped NUL ends the result. Null gives empty.
CString UnescapeUrl(LPCWSTR text);

// The text without each part from a "(" up to and including the next ")" (no nesting: the first ")" ends the part;
// a "(" without one drops the rest). A ")" outside a part stays.
CString RemoveParenthesizedParts(LPCWSTR text);

// The address without its parenthesised parts (the unresolved placeholders). Unless keepEmptyParameters is set, the
// query parameters left empty by that go as well, with one separator each; a parameter is empty when nothing follows
// its first "=" (so "sig=abc==" stays).
CString RemoveUnresolvedUrlPlaceholders(LPCWSTR address, BOOL keepEmptyParameters);

// The value of the query parameter parameterName (given with its "=", e.g. "fName=") when it is given and present,
// else the file name and extension of the address's path; empty when there is none or either is longer than 255
// characters.
CString GetFileNameFromUrl(const CString& address, LPCWSTR parameterName);

// The rest of the first query token ("?" and "&" separate them) that begins with name (exact case, given with its
// "=", e.g. "file="); empty when none does.
CString GetUrlParameterValue(const CString& address, const CString& name);

// Whether the class library's URL parser accepts the address (FALSE for an empty one).
BOOL IsParsableUrl(const CString& address);

// The text with every "\" turned into "/".
CString BackslashesToSlashes(LPCWSTR text);
