// The objects behind the DOM node interfaces. A libxml2 node has at most one object, linked through the node's
// _private; the object holds the tree its node lives in (so the node stays valid) and the document object it
// belongs to (whose properties, such as SelectionNamespaces, its queries use). Objects of one document belong to the
// thread that uses the document, as apartment objects do; they take no locks.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/msxml/DomDocument.h"
#include "platform/msxml/XmlTree.h"

class DomDocumentObject;

// What every node object is besides its interface: the node, its tree and its document, and the behaviour of
// IXMLDOMNode, which DomNodeBase exposes under the interface's slots.
class NodeCore {
 public:
  NodeCore(const NodeCore&) = delete;
  NodeCore& operator=(const NodeCore&) = delete;

  // The object's IXMLDOMNode, for handing it out.
  virtual IXMLDOMNode* Self() = 0;
  // The document object the node belongs to (the object itself for a document).
  virtual DomDocumentObject* Owner() { return m_owner; }
  xmlNodePtr Node() const { return m_node; }
  const XmlTreePtr& Tree() const { return m_tree; }

 protected:
  // owner is null only for a document object, which is its own owner; others hold a reference to it.
  NodeCore(xmlNodePtr node, XmlTreePtr tree, DomDocumentObject* owner);
  virtual ~NodeCore();
  // Points the object at another node (a document object at its newly loaded tree).
  void Rebind(xmlNodePtr node, XmlTreePtr tree);

  HRESULT NodeName(BSTR* name);
  HRESULT NodeValue(VARIANT* value);
  HRESULT PutNodeValue(const VARIANT& value);
  HRESULT NodeType(DOMNodeType* type);
  HRESULT ParentNode(IXMLDOMNode** parent);
  HRESULT ChildNodes(IXMLDOMNodeList** children);
  HRESULT FirstChild(IXMLDOMNode** child);
  HRESULT LastChild(IXMLDOMNode** child);
  HRESULT PreviousSibling(IXMLDOMNode** sibling);
  HRESULT NextSibling(IXMLDOMNode** sibling);
  HRESULT Attributes(IXMLDOMNamedNodeMap** attributes);
  HRESULT InsertBefore(IXMLDOMNode* newChild, const VARIANT& refChild, IXMLDOMNode** inserted);
  HRESULT ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced);
  HRESULT RemoveChild(IXMLDOMNode* child, IXMLDOMNode** removed);
  HRESULT AppendChild(IXMLDOMNode* newChild, IXMLDOMNode** appended);
  HRESULT HasChildNodes(VARIANT_BOOL* has);
  HRESULT OwnerDocument(IXMLDOMDocument** document);
  HRESULT CloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone);
  HRESULT NodeTypeString(BSTR* type);
  HRESULT Text(BSTR* text);
  HRESULT PutText(BSTR text);
  HRESULT NodeTypedValue(VARIANT* value);
  HRESULT PutNodeTypedValue(const VARIANT& value);
  HRESULT Xml(BSTR* xml);
  HRESULT SelectNodes(BSTR query, IXMLDOMNodeList** nodes);
  HRESULT SelectSingleNode(BSTR query, IXMLDOMNode** node);
  HRESULT NamespaceUri(BSTR* uri);
  HRESULT Prefix(BSTR* prefix);
  HRESULT BaseName(BSTR* name);
  // Hands out the object of node (or S_FALSE with null for no node) under interface Interface.
  template <class Interface>
  HRESULT Hand(xmlNodePtr node, Interface** object);

 private:
  HRESULT InsertChild(IXMLDOMNode* newChild, xmlNodePtr before, xmlNodePtr replaced, IXMLDOMNode** inserted);
  HRESULT CheckInsert(xmlNodePtr node, xmlNodePtr replaced) const;
  xmlNodePtr VisibleChildren() const;
  HRESULT DescendantList(IXMLDOMNodeList** nodes, const std::vector<xmlNodePtr>& found);

  xmlNodePtr m_node;
  XmlTreePtr m_tree;
  DomDocumentObject* m_owner;
};

// The object of a node, made when it has none, asked for iid; a null node gives S_FALSE and a null *object.
HRESULT WrapNode(xmlNodePtr node, DomDocumentObject* owner, const XmlTreePtr& tree, REFIID iid, void** object);
// The node object behind an interface pointer of this layer; null for null or for an object from elsewhere.
NodeCore* CoreOf(IUnknown* object);
// The name with its prefix, as the DOM names elements and attributes.
std::string QualifiedName(xmlNodePtr node);
// A node list over a fixed set of nodes of one tree (a snapshot: later changes of the tree do not show in it).
HRESULT MakeNodeList(DomDocumentObject* owner, const XmlTreePtr& tree, std::vector<xmlNodePtr> nodes,
                     IXMLDOMNodeList** list);
// The attribute map of an element, read live from the element.
HRESULT MakeAttributeMap(IXMLDOMElement* element, IXMLDOMNamedNodeMap** attributes);

template <class Interface>
HRESULT NodeCore::Hand(xmlNodePtr node, Interface** object) {
  return WrapNode(node, Owner(), m_tree, IidOf<Interface>(), reinterpret_cast<void**>(object));
}

// The IXMLDOMNode slots of Interface over NodeCore; schema, transform and type-definition slots answer E_NOTIMPL.
template <class Interface>
class DomNodeBase : public DispatchWithoutTypeInfo<Interface>, public NodeCore {
 public:
  DomNodeBase(xmlNodePtr node, XmlTreePtr tree, DomDocumentObject* owner) : NodeCore(node, std::move(tree), owner) {}
  IXMLDOMNode* Self() override { return this; }

  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override { return NodeName(name); }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override { return NodeValue(value); }
  HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override { return PutNodeValue(value); }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override { return NodeType(type); }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override { return ParentNode(parent); }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override { return ChildNodes(children); }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override { return FirstChild(child); }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override { return LastChild(child); }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override { return PreviousSibling(sibling); }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override { return NextSibling(sibling); }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    return Attributes(attributes);
  }
  HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** inserted) override {
    return InsertBefore(newChild, refChild, inserted);
  }
  HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                                         IXMLDOMNode** replaced) override {
    return ReplaceChild(newChild, oldChild, replaced);
  }
  HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override {
    return RemoveChild(child, removed);
  }
  HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** appended) override {
    return AppendChild(newChild, appended);
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override { return HasChildNodes(has); }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override {
    return OwnerDocument(document);
  }
  HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override {
    return CloneNode(deep, clone);
  }
  HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) override { return NodeTypeString(type); }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override { return Text(text); }
  HRESULT STDMETHODCALLTYPE put_text(BSTR text) override { return PutText(text); }
  HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* specified) override {
    if (specified == nullptr) return E_INVALIDARG;
    *specified = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** definition) override {
    if (definition != nullptr) *definition = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* value) override { return NodeTypedValue(value); }
  HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT value) override { return PutNodeTypedValue(value); }
  HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* type) override {
    if (type == nullptr) return E_INVALIDARG;
    VariantInit(type);
    type->vt = VT_NULL;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE put_dataType(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override { return Xml(xml); }
  HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode*, BSTR* result) override {
    if (result != nullptr) *result = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** nodes) override {
    return SelectNodes(query, nodes);
  }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) override {
    return SelectSingleNode(query, node);
  }
  HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* parsed) override {
    if (parsed == nullptr) return E_INVALIDARG;
    *parsed = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override { return NamespaceUri(uri); }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override { return Prefix(prefix); }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override { return BaseName(name); }
  HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode*, VARIANT) override { return E_NOTIMPL; }
};
