// The log framework's one redaction helper: every request, answer and header passes through it before it is
// logged, so passwords, login keys, session ids, cookies and credentials never reach a log line in the clear.
#pragma once

#include "platform/mfc/CString.h"

// The text with every secret value replaced by "***": values of query parameters, form fields, XML attributes, JSON
// members (also nested objects and arrays) and "name: value" lines with a secret name, the content of XML elements with
// such a name, the value of a tag whose name attribute is such a name (<param name="password" value="...">), the rest
// of the header lines Authorization, Proxy-Authorization, Cookie and Set-Cookie and their folded continuation lines,
// the credential after a bare "Bearer" or "Basic", the password of a user part ("scheme://user:pw@host",
// "user:pw@host"), and a session id after ';' in a URL path.
//
// A name is secret when, decoded (%XX, \uXXXX, &#N;) and split into words at non-alphanumerics and case changes, a word
// is or ends in a secret word (pwd, token, sid, sig, api key ...) and the last word does not describe one (hint, url).
CString RedactSecrets(const CString& text);
