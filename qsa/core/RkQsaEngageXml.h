// The pieces the engage request is built of: elements appended without indenting text, texts and numbers, and the
// tags of an album or file. Each raises the component's XML error (message 71) when the document refuses.
#pragma once

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"

// A new element named name, the last child of parent.
CComPtr<IXMLDOMElement> EngageAddElement(IXMLDOMElement* parent, LPCWSTR name);
// A new element with the text as its content.
CComPtr<IXMLDOMElement> EngageAddText(IXMLDOMDocument* document, IXMLDOMElement* parent, LPCWSTR name,
                                      const CString& text);
// The same, only when the text is not empty.
void EngageAddTextIfAny(IXMLDOMDocument* document, IXMLDOMElement* parent, LPCWSTR name, const CString& text);
CString EngageNumber(LONG value);
// The engage request's name of a file type code; empty for an unknown code.
CString EngageTypeText(DWORD fileType);
// The tags element of an album (its host index and file 0) or of a file (its host indexes), when the host offers
// its tags; sets the element's type from the tag type.
void EngageWriteTags(IXMLDOMDocument* document, IXMLDOMElement* element, IUnknown* host, DWORD album, DWORD file,
                     bool forAlbum);
