#include "qsa/transport/XmlHelperBuild.h"

#include "qsa/transport/XmlHelperError.h"

namespace {

void AddElement(IXMLDOMElement* parent, LPCWSTR name, IXMLDOMElement** element, bool forceNew, LPCWSTR indent,
                bool indented) {
  if (parent == nullptr || element == nullptr) XML_THROW(E_POINTER);
  if (!forceNew) {
    XmlFindElementByTagName(parent, name, element);
    if (*element != nullptr) return;
  }
  CComPtr<IXMLDOMDocument> document;
  XML_CHECK(parent->get_ownerDocument(&document));
  if (indented) XmlAppendText(document, indent != nullptr ? indent : u"\n", parent);
  XML_CHECK(document->createElement(CComBSTR(name), element));
  CComPtr<IXMLDOMNode> appended;
  XML_CHECK(parent->appendChild(*element, &appended));
}

}  // namespace

void XmlFindElementByTagName(IXMLDOMElement* parent, LPCWSTR tagName, IXMLDOMElement** found) {
  if (parent == nullptr || found == nullptr) XML_THROW(E_POINTER);
  CComPtr<IXMLDOMNodeList> elements;
  XML_CHECK(parent->getElementsByTagName(CComBSTR(tagName), &elements));
  XML_CHECK(elements->reset());
  for (;;) {
    CComPtr<IXMLDOMNode> node;
    XML_CHECK(elements->nextNode(&node));
    if (!node) return;
    CComQIPtr<IXMLDOMElement> element(node);
    if (element) {
      *found = element.Detach();
      return;
    }
  }
}

void XmlAddElement(IXMLDOMElement* parent, LPCWSTR name, IXMLDOMElement** element, bool forceNew, LPCWSTR indent) {
  AddElement(parent, name, element, forceNew, indent, true);
}

void XmlAddElementNoIndent(IXMLDOMElement* parent, LPCWSTR name, IXMLDOMElement** element, bool forceNew) {
  AddElement(parent, name, element, forceNew, nullptr, false);
}

void XmlAppendText(IXMLDOMDocument* document, LPCWSTR text, IXMLDOMNode* parent) {
  if (document == nullptr || parent == nullptr) XML_THROW(E_POINTER);
  CComPtr<IXMLDOMText> node;
  XML_CHECK(document->createTextNode(CComBSTR(text), &node));
  CComPtr<IXMLDOMNode> appended;
  XML_CHECK(parent->appendChild(node, &appended));
}

void XmlSetAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value) {
  if (element == nullptr) XML_THROW(E_POINTER);
  XML_CHECK(element->setAttribute(CComBSTR(name), CComVariant(value)));
}

void XmlSetText(IXMLDOMNode* node, LPCWSTR text) {
  if (node == nullptr) XML_THROW(E_POINTER);
  XML_CHECK(node->put_text(CComBSTR(text)));
}

CString MakeFileUrl(LPCWSTR path) { return CString(u"file://") + CString(path); }
