// Turning the answer of an XML HTTP request into a document: the parsed answer when there is one, else the answer
// text loaded, and repaired when its ampersands are bare. A diagnostic block goes to the log first.
#pragma once

#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// The HTTP status of a host name that could not be resolved.
constexpr LONG kHttpStatusNameNotResolved = 12007;

// Gives *document (one reference) or raises CRkQsaException (message 71). The diagnostic block is logged at
// parsedLevel for a parsed answer, at unparsedLevel otherwise; the document and the answer text at level 7.
void ReadXmlHttpResponse(IXMLHTTPRequest* request, IXMLDOMDocument** document, int parsedLevel, int unparsedLevel);
