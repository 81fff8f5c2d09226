// The parse-error object a document hands out: a fixed copy of its last load's outcome.
#pragma once

#include <string>

#include "platform/msxml/DomParseError.h"
#include "platform/msxml/XmlParser.h"

// failed false gives the report of a successful load (every getter S_FALSE).
HRESULT MakeParseError(bool failed, const ParseFailure& failure, const std::u16string& url, IXMLDOMParseError** error);
