// Reading values out of album service responses: numbers as the service writes them, read by the C library's
// rules, and the same read straight from a node by XPath.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// Leading white space and a sign allowed, reading stops at the first non-digit; no digits give 0. Values beyond
// 64 bits are held at the nearest bound.
INT64 ParseServiceNumber(const CString& text);
// A number read as a 32-bit service id: 0 for anything outside 0 to 0xFFFFFFFF.
DWORD ParseServiceId(const CString& text);
// The number of the first node the XPath selects below node (absolute paths on a document), or of the default.
INT64 ReadResponseNumber(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText);
