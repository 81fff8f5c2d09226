#include "platform/msxml/DomNodeList.h"

#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/msxml/DomDocumentObject.h"
#include "platform/msxml/DomNodeObject.h"
#include "platform/types/WideString.h"

namespace {

std::string ToXml(BSTR text) { return Utf16ToUtf8(BstrView(text)); }

// A fixed list of nodes of one tree; objects are made as items are asked for.
class DomNodeList final
    : public ComObject<DomNodeList, Answers<IDispatch, IXMLDOMNodeList>, DispatchWithoutTypeInfo<IXMLDOMNodeList>> {
 public:
  DomNodeList(DomDocumentObject* owner, XmlTreePtr tree, std::vector<xmlNodePtr> nodes)
      : m_owner(owner), m_tree(std::move(tree)), m_nodes(std::move(nodes)) {}

  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) override {
    if (node == nullptr) return E_INVALIDARG;
    *node = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size()) return S_FALSE;
    return WrapNode(m_nodes[index], m_owner, m_tree, IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length == nullptr) return E_INVALIDARG;
    *length = static_cast<LONG>(m_nodes.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override {
    const HRESULT hr = get_item(static_cast<LONG>(m_position), node);
    if (hr == S_OK) ++m_position;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) override {
    if (enumerator != nullptr) *enumerator = nullptr;
    return E_NOTIMPL;
  }

 private:
  CComPtr<DomDocumentObject> m_owner;
  XmlTreePtr m_tree;
  std::vector<xmlNodePtr> m_nodes;
  size_t m_position = 0;
};

// An element's attributes, read live from the element.
class DomNamedNodeMap final
    : public ComObject<DomNamedNodeMap, Answers<IDispatch, IXMLDOMNamedNodeMap>,
                       DispatchWithoutTypeInfo<IXMLDOMNamedNodeMap>> {
 public:
  explicit DomNamedNodeMap(IXMLDOMElement* element) : m_element(element), m_core(CoreOf(element)) {}

  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (node == nullptr) return E_INVALIDARG;
    return m_element->getAttributeNode(name, reinterpret_cast<IXMLDOMAttribute**>(node));
  }
  HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* node, IXMLDOMNode** replaced) override {
    CComQIPtr<IXMLDOMAttribute> attribute(node);
    if (!attribute) return E_INVALIDARG;
    return m_element->setAttributeNode(attribute, reinterpret_cast<IXMLDOMAttribute**>(replaced));
  }
  HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** removed) override {
    if (removed != nullptr) *removed = nullptr;
    CComPtr<IXMLDOMAttribute> attribute;
    if (m_element->getAttributeNode(name, &attribute) != S_OK) return S_FALSE;
    return m_element->removeAttributeNode(attribute, reinterpret_cast<IXMLDOMAttribute**>(removed));
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) override {
    if (node == nullptr) return E_INVALIDARG;
    *node = nullptr;
    xmlAttrPtr attr = m_core->Node()->properties;
    for (LONG i = 0; attr != nullptr && i < index; ++i) attr = attr->next;
    if (index < 0 || attr == nullptr) return S_FALSE;
    return WrapNode(reinterpret_cast<xmlNodePtr>(attr), m_core->Owner(), m_core->Tree(), IID_IXMLDOMNode,
                    reinterpret_cast<void**>(node));
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length == nullptr) return E_INVALIDARG;
    *length = 0;
    for (xmlAttrPtr attr = m_core->Node()->properties; attr != nullptr; attr = attr->next) ++*length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** node) override {
    if (node == nullptr) return E_INVALIDARG;
    const std::string uri = ToXml(namespaceUri);
    xmlAttrPtr attr = uri.empty() ? xmlHasNsProp(m_core->Node(), BAD_CAST ToXml(baseName).c_str(), nullptr)
                                  : xmlHasNsProp(m_core->Node(), BAD_CAST ToXml(baseName).c_str(), BAD_CAST uri.c_str());
    return WrapNode(reinterpret_cast<xmlNodePtr>(attr), m_core->Owner(), m_core->Tree(), IID_IXMLDOMNode,
                    reinterpret_cast<void**>(node));
  }
  HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR baseName, BSTR namespaceUri, IXMLDOMNode** removed) override {
    CComPtr<IXMLDOMNode> found;
    if (getQualifiedItem(baseName, namespaceUri, &found) != S_OK) {
      if (removed != nullptr) *removed = nullptr;
      return S_FALSE;
    }
    CComQIPtr<IXMLDOMAttribute> attribute(found);
    return m_element->removeAttributeNode(attribute, reinterpret_cast<IXMLDOMAttribute**>(removed));
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override {
    const HRESULT hr = get_item(m_position, node);
    if (hr == S_OK) ++m_position;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) override {
    if (enumerator != nullptr) *enumerator = nullptr;
    return E_NOTIMPL;
  }

 private:
  CComPtr<IXMLDOMElement> m_element;
  NodeCore* m_core;
  LONG m_position = 0;
};

}  // namespace

HRESULT MakeNodeList(DomDocumentObject* owner, const XmlTreePtr& tree, std::vector<xmlNodePtr> nodes,
                     IXMLDOMNodeList** list) {
  if (list == nullptr) return E_INVALIDARG;
  *list = new DomNodeList(owner, tree, std::move(nodes));
  return S_OK;
}

HRESULT MakeAttributeMap(IXMLDOMElement* element, IXMLDOMNamedNodeMap** attributes) {
  if (attributes == nullptr) return E_INVALIDARG;
  *attributes = new DomNamedNodeMap(element);
  return S_OK;
}
