// The DOM document interfaces with their Windows slot order: IXMLDOMDocument (building, loading, saving) and
// IXMLDOMDocument2 (properties such as SelectionNamespaces). Slots for schemas, transforms and events exist for the
// layout and answer E_NOTIMPL.
#pragma once

#include "platform/msxml/DomNode.h"
#include "platform/msxml/DomNodeList.h"
#include "platform/msxml/DomParseError.h"

struct IXMLDOMDocumentType;
struct IXMLDOMImplementation;
struct IXMLDOMEntityReference;
struct IXMLDOMSchemaCollection;

struct IXMLDOMDocument : public IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation** implementation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) = 0;
  virtual HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) = 0;
  virtual HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** section) = 0;
  virtual HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                                IXMLDOMProcessingInstruction** instruction) = 0;
  virtual HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT STDMETHODCALLTYPE createEntityReference(BSTR name, IXMLDOMEntityReference** reference) = 0;
  virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceUri, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* successful) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT STDMETHODCALLTYPE abort() = 0;
  virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* successful) = 0;
  virtual HRESULT STDMETHODCALLTYPE save(VARIANT destination) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT handler) = 0;
};

struct IXMLDOMDocument2 : public IXMLDOMDocument {
  virtual HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_schemas(VARIANT* schemas) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT schemas) = 0;
  virtual HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** error) = 0;
  virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;
};
