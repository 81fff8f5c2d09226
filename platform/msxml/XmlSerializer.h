// Writes nodes as text the way the DOM's xml property and save do: no indentation of its own, CRLF line ends, and
// the declaration without an encoding in the xml property (the text is UTF-16) but with it in saved bytes.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "platform/types/BaseTypes.h"

// The node and its descendants as the xml property gives them.
std::u16string NodeXml(xmlNodePtr node);
// The document as bytes in the encoding its declaration names (UTF-8 when it names none; UTF-16 with a byte-order
// mark); characters the encoding cannot hold become character references. E_FAIL for an encoding this system
// cannot write.
HRESULT DocumentBytes(xmlDocPtr doc, std::string* bytes);
