// Reading values out of documents with XPath 1.0, and the two lookups of the album service's answers. Failures give
// defaults or HRESULTs; only XmlGetXPathTextRequired raises.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// The typed value of the first node the XPath selects, as text trimmed at both ends. On a document the selection
// language is set to XPath first. E_POINTER for a null node, E_FAIL (text untouched) when nothing is selected or the
// value is no text, else the failing call's HRESULT.
HRESULT XmlSelectSingleNodeText(IXMLDOMNode* node, LPCWSTR xpath, CString& text);
// XmlSelectSingleNodeText's text, or the default (empty for null) when it fails.
CString XmlGetXPathText(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText);
// XmlSelectSingleNodeText's text; raises CRkQsaException (its HRESULT, message 71) when it fails.
CString XmlGetXPathTextRequired(IXMLDOMNode* node, LPCWSTR xpath);
// As XmlGetXPathText, but the selection language is left as it is.
CString XmlSelectNodeText(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText);
// The node's own typed value as text, untrimmed; the default for a null node or a failure.
CString XmlGetNodeText(IXMLDOMNode* node, LPCWSTR defaultText);

// The number of "zem/response/folder" nodes; 0 on any failure.
int XmlCountResponseFolders(IXMLDOMDocument* document);
// The first service element below the document element that passes the attribute test ("name='website'"):
// S_OK with it, S_FALSE with null when there is none, E_FAIL for a null argument or no document element.
HRESULT XmlFindServiceNode(IXMLDOMDocument* document, LPCWSTR attributeTest, IXMLDOMNode** node);
