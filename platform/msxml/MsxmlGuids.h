// The interface and class ids of the XML document and XML HTTP objects, with the InterfaceId of each interface.
#pragma once

#include "platform/com/InterfaceId.h"
#include "platform/types/BaseTypes.h"

struct IXMLDOMNode;
struct IXMLDOMDocument;
struct IXMLDOMDocument2;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMCharacterData;
struct IXMLDOMAttribute;
struct IXMLDOMElement;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMCDATASection;
struct IXMLDOMDocumentFragment;
struct IXMLDOMParseError;
struct IXMLHTTPRequest;

// The DOM interfaces share the tail {xxxxxxxx-7B36-11D2-B20E-00C04F983E60}.
#define ORVEK_DOM_IID(first) {first, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}}
inline constexpr IID IID_IXMLDOMNode = ORVEK_DOM_IID(0x2933BF80);
inline constexpr IID IID_IXMLDOMDocument = ORVEK_DOM_IID(0x2933BF81);
inline constexpr IID IID_IXMLDOMNodeList = ORVEK_DOM_IID(0x2933BF82);
inline constexpr IID IID_IXMLDOMNamedNodeMap = ORVEK_DOM_IID(0x2933BF83);
inline constexpr IID IID_IXMLDOMCharacterData = ORVEK_DOM_IID(0x2933BF84);
inline constexpr IID IID_IXMLDOMAttribute = ORVEK_DOM_IID(0x2933BF85);
inline constexpr IID IID_IXMLDOMElement = ORVEK_DOM_IID(0x2933BF86);
inline constexpr IID IID_IXMLDOMText = ORVEK_DOM_IID(0x2933BF87);
inline constexpr IID IID_IXMLDOMComment = ORVEK_DOM_IID(0x2933BF88);
inline constexpr IID IID_IXMLDOMProcessingInstruction = ORVEK_DOM_IID(0x2933BF89);
inline constexpr IID IID_IXMLDOMCDATASection = ORVEK_DOM_IID(0x2933BF8A);
inline constexpr IID IID_IXMLDOMDocument2 = ORVEK_DOM_IID(0x2933BF95);
#undef ORVEK_DOM_IID
// {3EFAA413-272F-11D2-836F-0000F87A7782}
inline constexpr IID IID_IXMLDOMDocumentFragment = {
    0x3EFAA413, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
// {3EFAA426-272F-11D2-836F-0000F87A7782}
inline constexpr IID IID_IXMLDOMParseError = {
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
// {ED8C108D-4349-11D2-91A4-00C04F7969E8}
inline constexpr IID IID_IXMLHTTPRequest = {
    0xED8C108D, 0x4349, 0x11D2, {0x91, 0xA4, 0x00, 0xC0, 0x4F, 0x79, 0x69, 0xE8}};

// The classes share the tail {xxxxxxxx-F192-11D4-A65F-0040963251E5}.
#define ORVEK_XML_CLSID(first) {first, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}}
inline constexpr CLSID CLSID_DOMDocument40 = ORVEK_XML_CLSID(0x88D969C0);
inline constexpr CLSID CLSID_FreeThreadedDOMDocument40 = ORVEK_XML_CLSID(0x88D969C1);
inline constexpr CLSID CLSID_XMLHTTP40 = ORVEK_XML_CLSID(0x88D969C5);
inline constexpr CLSID CLSID_ServerXMLHTTP40 = ORVEK_XML_CLSID(0x88D969C6);
inline constexpr CLSID CLSID_DOMDocument60 = ORVEK_XML_CLSID(0x88D96A05);
inline constexpr CLSID CLSID_FreeThreadedDOMDocument60 = ORVEK_XML_CLSID(0x88D96A06);
inline constexpr CLSID CLSID_XMLHTTP60 = ORVEK_XML_CLSID(0x88D96A0A);
inline constexpr CLSID CLSID_ServerXMLHTTP60 = ORVEK_XML_CLSID(0x88D96A0B);
#undef ORVEK_XML_CLSID

#define ORVEK_INTERFACE_ID(name)                 \
  template <>                                    \
  struct InterfaceId<name> {                     \
    static constexpr const IID& value = IID_##name; \
  };
ORVEK_INTERFACE_ID(IXMLDOMNode)
ORVEK_INTERFACE_ID(IXMLDOMDocument)
ORVEK_INTERFACE_ID(IXMLDOMDocument2)
ORVEK_INTERFACE_ID(IXMLDOMNodeList)
ORVEK_INTERFACE_ID(IXMLDOMNamedNodeMap)
ORVEK_INTERFACE_ID(IXMLDOMCharacterData)
ORVEK_INTERFACE_ID(IXMLDOMAttribute)
ORVEK_INTERFACE_ID(IXMLDOMElement)
ORVEK_INTERFACE_ID(IXMLDOMText)
ORVEK_INTERFACE_ID(IXMLDOMComment)
ORVEK_INTERFACE_ID(IXMLDOMProcessingInstruction)
ORVEK_INTERFACE_ID(IXMLDOMCDATASection)
ORVEK_INTERFACE_ID(IXMLDOMDocumentFragment)
ORVEK_INTERFACE_ID(IXMLDOMParseError)
ORVEK_INTERFACE_ID(IXMLHTTPRequest)
#undef ORVEK_INTERFACE_ID
