// The log framework's one redaction helper: every request, answer and header passes through it before it is
// logged, so passwords, login keys, session ids, cookies and credentials never reach a log line in the clear.
#pragma once

#include "platform/mfc/CString.h"

// The text with every secret value replaced by "***": values of query parameters, form fields, XML attributes and
// JSON members with a secret name, the content of XML elements with such a name, the rest of the header lines
// Authorization, Proxy-Authorization, Cookie and Set-Cookie, the password in the user part of a URL, and a session
// id after ';' in a URL path.
CString RedactSecrets(const CString& text);
