// Preparing DOM documents the way every document of the component is used, giving them a declaration and an empty
// root element, and loading them from bytes. Each function raises CRkQsaException (message 71) on failure.
#pragma once

#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// Synchronous, non-validating loads that keep white space and accept a DOCTYPE; with selectionNamespaces given
// (optional) also XPath selection with those namespaces. A document without IXMLDOMDocument2 is left as it is.
void XmlPrepareDocument(IXMLDOMDocument* document, LPCWSTR selectionNamespaces);
// "<?xml version='1.0' encoding='<encoding>'?><<rootName>/>", encoding "UTF-8" when null; root (optional) gets the
// document element.
void XmlNewDocument(IXMLDOMDocument* document, LPCWSTR rootName, IXMLDOMElement** root, LPCWSTR encoding);
// The same with "<!DOCTYPE <doctype>>" between declaration and root.
void XmlNewDocumentWithDoctype(IXMLDOMDocument* document, LPCWSTR rootName, IXMLDOMElement** root, LPCWSTR encoding,
                               LPCWSTR doctype);
// Loads the bytes unchanged, so the parser reads them in the encoding their byte-order mark or declaration names.
void XmlLoadFromMemory(IXMLDOMDocument* document, const BYTE* bytes, UINT32 size);
