// The DOM collections with their Windows slot order: IXMLDOMNodeList (children and selections) and
// IXMLDOMNamedNodeMap (an element's attributes). Both walk with nextNode from a position that reset returns to 0.
#pragma once

#include "platform/msxml/DomNode.h"

struct IXMLDOMNodeList : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};

struct IXMLDOMNamedNodeMap : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* node, IXMLDOMNode** replaced) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** removed) = 0;
  virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};
