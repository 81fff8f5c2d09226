// The XML declaration as the DOM keeps it: a processing instruction "xml" in front of the document's other
// children, whose text holds the pseudo-attributes version, encoding and standalone.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

// The value of one pseudo-attribute (name="value" or name='value') of a declaration text; empty when absent.
std::string PseudoAttribute(std::string_view text, std::string_view name);
// The declaration's processing instruction of a document, or null when it has none.
xmlNodePtr DeclarationOf(xmlDocPtr doc);
// Puts a declaration with these values (encoding and standalone left out when empty) in front of the document's
// children.
void InsertDeclaration(xmlDocPtr doc, const std::string& version, const std::string& encoding,
                       const std::string& standalone);
