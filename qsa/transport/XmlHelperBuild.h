// Building element trees of request documents: finding and adding elements, indenting text nodes, attributes and
// text. Each function raises CRkQsaException (message 71) on failure.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// The first descendant element named tagName, in document order, into *found; *found is not written when there is
// none.
void XmlFindElementByTagName(IXMLDOMElement* parent, LPCWSTR tagName, IXMLDOMElement** found);
// Unless forceNew is set, an existing descendant of that name; otherwise the indent text ("\n" when null) and then a
// new element appended to parent.
void XmlAddElement(IXMLDOMElement* parent, LPCWSTR name, IXMLDOMElement** element, bool forceNew, LPCWSTR indent);
// XmlAddElement without the indent text.
void XmlAddElementNoIndent(IXMLDOMElement* parent, LPCWSTR name, IXMLDOMElement** element, bool forceNew);
// Appends a text node to parent.
void XmlAppendText(IXMLDOMDocument* document, LPCWSTR text, IXMLDOMNode* parent);
void XmlSetAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value);
// Replaces the node's children with one text node.
void XmlSetText(IXMLDOMNode* node, LPCWSTR text);

// "file://" followed by the path exactly as given.
CString MakeFileUrl(LPCWSTR path);
