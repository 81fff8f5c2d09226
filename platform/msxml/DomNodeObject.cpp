#include "platform/msxml/DomNodeObject.h"

#include <libxml/parser.h>

#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/msxml/DomDocumentObject.h"
#include "platform/msxml/XPathQuery.h"
#include "platform/msxml/XmlSerializer.h"
#include "platform/types/WideString.h"

namespace {

std::u16string FromXml(const xmlChar* text) {
  return text == nullptr ? std::u16string() : Utf8ToUtf16(reinterpret_cast<const char*>(text));
}

std::string ToXml(BSTR text) { return Utf16ToUtf8(BstrView(text)); }

HRESULT GiveText(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = BstrFromView(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT GiveNothing(BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  return S_FALSE;
}

HRESULT GiveVariantText(std::u16string_view text, VARIANT* out) {
  if (out == nullptr) return E_INVALIDARG;
  VariantInit(out);
  out->bstrVal = BstrFromView(text);
  if (out->bstrVal == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

// The text of a node's content and descendants, entity references expanded.
std::u16string ContentOf(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::u16string text = FromXml(content);
  xmlFree(content);
  return text;
}

// A VARIANT as text, the way values given to the DOM are taken.
HRESULT VariantText(const VARIANT& value, std::string* text) {
  CComVariant converted;
  const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  *text = ToXml(converted.bstrVal);
  return S_OK;
}

bool HoldsValueInContent(xmlElementType type) {
  return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE || type == XML_PI_NODE;
}

bool TakesChildren(xmlElementType type) {
  return type == XML_ELEMENT_NODE || type == XML_DOCUMENT_NODE || type == XML_DOCUMENT_FRAG_NODE ||
         type == XML_ATTRIBUTE_NODE;
}

void CollectElements(xmlNodePtr parent, const std::string& name, std::vector<xmlNodePtr>* found) {
  for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QualifiedName(node) == name) found->push_back(node);
    CollectElements(node, name, found);
  }
}

xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
    if (QualifiedName(reinterpret_cast<xmlNodePtr>(attr)) == name) return attr;
  }
  return nullptr;
}

// The node kinds that answer more than IXMLDOMNode.
template <class Interface>
class DomCharacterDataBase : public DomNodeBase<Interface> {
 public:
  using DomNodeBase<Interface>::DomNodeBase;

  HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override { return GiveText(Data(), data); }
  HRESULT STDMETHODCALLTYPE put_data(BSTR data) override { return SetData(std::u16string(BstrView(data))); }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length == nullptr) return E_INVALIDARG;
    *length = static_cast<LONG>(Data().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE substringData(LONG offset, LONG count, BSTR* data) override {
    const std::u16string text = Data();
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
    return GiveText(std::u16string_view(text).substr(offset, count), data);
  }
  HRESULT STDMETHODCALLTYPE appendData(BSTR data) override { return SetData(Data().append(BstrView(data))); }
  HRESULT STDMETHODCALLTYPE insertData(LONG offset, BSTR data) override { return replaceData(offset, 0, data); }
  HRESULT STDMETHODCALLTYPE deleteData(LONG offset, LONG count) override { return replaceData(offset, count, nullptr); }
  HRESULT STDMETHODCALLTYPE replaceData(LONG offset, LONG count, BSTR data) override {
    std::u16string text = Data();
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
    return SetData(text.replace(offset, count, BstrView(data)));
  }

 protected:
  std::u16string Data() const { return FromXml(this->Node()->content); }
  HRESULT SetData(const std::u16string& text) {
    xmlNodeSetContent(this->Node(), BAD_CAST Utf16ToUtf8(text).c_str());
    return S_OK;
  }
};

template <class Interface>
class DomTextBase : public DomCharacterDataBase<Interface> {
 public:
  using DomCharacterDataBase<Interface>::DomCharacterDataBase;

  HRESULT STDMETHODCALLTYPE splitText(LONG offset, IXMLDOMText** rest) override {
    const std::u16string text = this->Data();
    if (offset < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
    xmlNodePtr node = this->Node();
    xmlNodePtr tail = node->type == XML_CDATA_SECTION_NODE
                          ? xmlNewCDataBlock(node->doc, nullptr, 0)
                          : xmlNewDocText(node->doc, nullptr);
    xmlNodeSetContent(tail, BAD_CAST Utf16ToUtf8(text.substr(offset)).c_str());
    this->Tree()->Adopt(tail);
    if (node->parent != nullptr) this->Tree()->Link(node->parent, tail, node->next);
    this->SetData(text.substr(0, offset));
    if (rest == nullptr) return S_OK;
    return this->Hand(tail, rest);
  }
};

class DomElement final : public ComObject<DomElement, Answers<IDispatch, IXMLDOMNode, IXMLDOMElement>,
                                          DomNodeBase<IXMLDOMElement>> {
 public:
  using ComObject::ComObject;

  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override { return GiveText(Utf8ToUtf16(QualifiedName(Node())), name); }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    xmlAttrPtr attr = FindAttribute(Node(), ToXml(name));
    if (attr == nullptr) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    return GiveVariantText(ContentOf(reinterpret_cast<xmlNodePtr>(attr)), value);
  }
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override {
    std::string text;
    HRESULT hr = VariantText(value, &text);
    if (FAILED(hr)) return hr;
    const std::string qualified = ToXml(name);
    if (xmlAttrPtr existing = FindAttribute(Node(), qualified)) {
      Tree()->ReplaceChildrenWithText(reinterpret_cast<xmlNodePtr>(existing), BAD_CAST text.c_str());
      return S_OK;
    }
    if (qualified.empty() || xmlValidateQName(BAD_CAST qualified.c_str(), 0) != 0) return E_FAIL;
    const size_t colon = qualified.find(':');
    xmlNsPtr ns = nullptr;
    if (colon != std::string::npos && qualified.compare(0, colon, "xmlns") != 0) {
      ns = xmlSearchNs(Node()->doc, Node(), BAD_CAST qualified.substr(0, colon).c_str());
    }
    const std::string local = ns == nullptr ? qualified : qualified.substr(colon + 1);
    const xmlAttrPtr made = ns == nullptr ? xmlNewProp(Node(), BAD_CAST local.c_str(), BAD_CAST text.c_str())
                                          : xmlNewNsProp(Node(), ns, BAD_CAST local.c_str(), BAD_CAST text.c_str());
    return made == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override {
    xmlAttrPtr attr = FindAttribute(Node(), ToXml(name));
    if (attr == nullptr) return S_FALSE;
    Tree()->Detach(reinterpret_cast<xmlNodePtr>(attr));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    if (attribute == nullptr) return E_INVALIDARG;
    return Hand(reinterpret_cast<xmlNodePtr>(FindAttribute(Node(), ToXml(name))), attribute);
  }
  HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override {
    if (replaced != nullptr) *replaced = nullptr;
    NodeCore* core = CoreOf(attribute);
    if (core == nullptr || core->Tree() != Tree() || core->Node()->type != XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    xmlNodePtr attr = core->Node();
    if (attr->parent == Node()) return S_OK;
    if (attr->parent != nullptr) return E_FAIL;
    xmlAttrPtr old = FindAttribute(Node(), QualifiedName(attr));
    if (old != nullptr) Tree()->Detach(reinterpret_cast<xmlNodePtr>(old));
    Tree()->LinkAttribute(Node(), reinterpret_cast<xmlAttrPtr>(attr));
    if (old == nullptr || replaced == nullptr) return S_OK;
    return Hand(reinterpret_cast<xmlNodePtr>(old), replaced);
  }
  HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override {
    if (removed != nullptr) *removed = nullptr;
    NodeCore* core = CoreOf(attribute);
    if (core == nullptr || core->Node()->type != XML_ATTRIBUTE_NODE || core->Node()->parent != Node()) {
      return E_INVALIDARG;
    }
    Tree()->Detach(core->Node());
    if (removed == nullptr) return S_OK;
    *removed = attribute;
    attribute->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) override {
    std::vector<xmlNodePtr> found;
    CollectElements(Node(), ToXml(name), &found);
    return MakeNodeList(Owner(), Tree(), std::move(found), elements);
  }
  HRESULT STDMETHODCALLTYPE normalize() override {
    for (xmlNodePtr node = Node()->children; node != nullptr; node = node->next) {
      while (node->type == XML_TEXT_NODE && node->next != nullptr && node->next->type == XML_TEXT_NODE) {
        xmlNodeAddContent(node, node->next->content);
        Tree()->Detach(node->next);
      }
    }
    return S_OK;
  }
};

class DomAttribute final : public ComObject<DomAttribute, Answers<IDispatch, IXMLDOMNode, IXMLDOMAttribute>,
                                            DomNodeBase<IXMLDOMAttribute>> {
 public:
  using ComObject::ComObject;

  HRESULT STDMETHODCALLTYPE get_name(BSTR* name) override { return GiveText(Utf8ToUtf16(QualifiedName(Node())), name); }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override { return GiveVariantText(ContentOf(Node()), value); }
  HRESULT STDMETHODCALLTYPE put_value(VARIANT value) override {
    std::string text;
    const HRESULT hr = VariantText(value, &text);
    if (FAILED(hr)) return hr;
    Tree()->ReplaceChildrenWithText(Node(), BAD_CAST text.c_str());
    return S_OK;
  }
};

class DomText final : public ComObject<DomText, Answers<IDispatch, IXMLDOMNode, IXMLDOMCharacterData, IXMLDOMText>,
                                       DomTextBase<IXMLDOMText>> {
 public:
  using ComObject::ComObject;
};

class DomCDataSection final
    : public ComObject<DomCDataSection,
                       Answers<IDispatch, IXMLDOMNode, IXMLDOMCharacterData, IXMLDOMText, IXMLDOMCDATASection>,
                       DomTextBase<IXMLDOMCDATASection>> {
 public:
  using ComObject::ComObject;
};

class DomComment final
    : public ComObject<DomComment, Answers<IDispatch, IXMLDOMNode, IXMLDOMCharacterData, IXMLDOMComment>,
                       DomCharacterDataBase<IXMLDOMComment>> {
 public:
  using ComObject::ComObject;
};

class DomProcessingInstruction final
    : public ComObject<DomProcessingInstruction, Answers<IDispatch, IXMLDOMNode, IXMLDOMProcessingInstruction>,
                       DomNodeBase<IXMLDOMProcessingInstruction>> {
 public:
  using ComObject::ComObject;

  HRESULT STDMETHODCALLTYPE get_target(BSTR* target) override { return GiveText(FromXml(Node()->name), target); }
  HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override { return GiveText(FromXml(Node()->content), data); }
  HRESULT STDMETHODCALLTYPE put_data(BSTR data) override {
    xmlNodeSetContent(Node(), BAD_CAST ToXml(data).c_str());
    return S_OK;
  }
};

class DomDocumentFragment final
    : public ComObject<DomDocumentFragment, Answers<IDispatch, IXMLDOMNode, IXMLDOMDocumentFragment>,
                       DomNodeBase<IXMLDOMDocumentFragment>> {
 public:
  using ComObject::ComObject;
};

// Document types, entity references and the other kinds the DOM only shows as nodes.
class DomPlainNode final
    : public ComObject<DomPlainNode, Answers<IDispatch, IXMLDOMNode>, DomNodeBase<IXMLDOMNode>> {
 public:
  using ComObject::ComObject;
};

// The object for a node that has none yet, by the node's kind.
IXMLDOMNode* NewNodeObject(xmlNodePtr node, DomDocumentObject* owner, const XmlTreePtr& tree) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return new DomElement(node, tree, owner);
    case XML_ATTRIBUTE_NODE: return new DomAttribute(node, tree, owner);
    case XML_TEXT_NODE: return new DomText(node, tree, owner);
    case XML_CDATA_SECTION_NODE: return new DomCDataSection(node, tree, owner);
    case XML_COMMENT_NODE: return new DomComment(node, tree, owner);
    case XML_PI_NODE: return new DomProcessingInstruction(node, tree, owner);
    case XML_DOCUMENT_FRAG_NODE: return new DomDocumentFragment(node, tree, owner);
    case XML_DOCUMENT_NODE: return new DomDocumentObject(*owner, tree);
    default: return new DomPlainNode(node, tree, owner);
  }
}

}  // namespace

NodeCore::NodeCore(xmlNodePtr node, XmlTreePtr tree, DomDocumentObject* owner)
    : m_node(node), m_tree(std::move(tree)), m_owner(owner) {
  if (m_owner != nullptr) m_owner->AddRef();
  m_node->_private = this;
}

NodeCore::~NodeCore() {
  if (m_node->_private == this) m_node->_private = nullptr;
  if (m_owner != nullptr) m_owner->Release();
}

void NodeCore::Rebind(xmlNodePtr node, XmlTreePtr tree) {
  if (m_node->_private == this) m_node->_private = nullptr;
  m_node = node;
  m_tree = std::move(tree);
  m_node->_private = this;
}

HRESULT WrapNode(xmlNodePtr node, DomDocumentObject* owner, const XmlTreePtr& tree, REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if (node == nullptr) return S_FALSE;
  IXMLDOMNode* found = nullptr;
  if (node->_private != nullptr) {
    found = static_cast<NodeCore*>(node->_private)->Self();
    found->AddRef();
  } else {
    found = NewNodeObject(node, owner, tree);
  }
  const HRESULT hr = found->QueryInterface(iid, object);
  found->Release();
  return hr;
}

NodeCore* CoreOf(IUnknown* object) { return object == nullptr ? nullptr : dynamic_cast<NodeCore*>(object); }

std::string QualifiedName(xmlNodePtr node) {
  std::string name = node->name == nullptr ? "" : reinterpret_cast<const char*>(node->name);
  const bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE;
  if (named && node->ns != nullptr && node->ns->prefix != nullptr) {
    name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  }
  return name;
}

HRESULT NodeCore::NodeName(BSTR* name) {
  switch (m_node->type) {
    case XML_TEXT_NODE: return GiveText(u"#text", name);
    case XML_CDATA_SECTION_NODE: return GiveText(u"#cdata-section", name);
    case XML_COMMENT_NODE: return GiveText(u"#comment", name);
    case XML_DOCUMENT_NODE: return GiveText(u"#document", name);
    case XML_DOCUMENT_FRAG_NODE: return GiveText(u"#document-fragment", name);
    default: return GiveText(Utf8ToUtf16(QualifiedName(m_node)), name);
  }
}

HRESULT NodeCore::NodeValue(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (m_node->type == XML_ATTRIBUTE_NODE) return GiveVariantText(ContentOf(m_node), value);
  if (HoldsValueInContent(m_node->type)) return GiveVariantText(FromXml(m_node->content), value);
  VariantInit(value);
  value->vt = VT_NULL;
  return S_FALSE;
}

HRESULT NodeCore::PutNodeValue(const VARIANT& value) {
  if (m_node->type != XML_ATTRIBUTE_NODE && !HoldsValueInContent(m_node->type)) return E_FAIL;
  std::string text;
  const HRESULT hr = VariantText(value, &text);
  if (FAILED(hr)) return hr;
  if (m_node->type == XML_ATTRIBUTE_NODE) {
    m_tree->ReplaceChildrenWithText(m_node, BAD_CAST text.c_str());
  } else {
    xmlNodeSetContent(m_node, BAD_CAST text.c_str());
  }
  return S_OK;
}

HRESULT NodeCore::NodeType(DOMNodeType* type) {
  if (type == nullptr) return E_INVALIDARG;
  switch (m_node->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
    case XML_ENTITY_DECL: *type = NODE_ENTITY; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
    case XML_DOCUMENT_FRAG_NODE: *type = NODE_DOCUMENT_FRAGMENT; break;
    case XML_NOTATION_NODE: *type = NODE_NOTATION; break;
    default: *type = NODE_INVALID; break;
  }
  return S_OK;
}

HRESULT NodeCore::NodeTypeString(BSTR* type) {
  DOMNodeType kind = NODE_INVALID;
  NodeType(&kind);
  static constexpr const char16_t* kNames[] = {
      u"",        u"element",  u"attribute", u"text",         u"cdatasection",     u"entityreference", u"entity",
      u"processinginstruction", u"comment", u"document", u"documenttype", u"documentfragment", u"notation"};
  return GiveText(kNames[kind], type);
}

HRESULT NodeCore::ParentNode(IXMLDOMNode** parent) {
  if (parent == nullptr) return E_INVALIDARG;
  const bool hasParent = m_node->type != XML_ATTRIBUTE_NODE && m_node->type != XML_DOCUMENT_NODE;
  return Hand(hasParent ? m_node->parent : nullptr, parent);
}

xmlNodePtr NodeCore::VisibleChildren() const {
  // An entity reference's children are the entity's own, shared by every reference; they are not shown.
  return m_node->type == XML_ENTITY_REF_NODE ? nullptr : m_node->children;
}

HRESULT NodeCore::ChildNodes(IXMLDOMNodeList** children) {
  std::vector<xmlNodePtr> nodes;
  for (xmlNodePtr child = VisibleChildren(); child != nullptr; child = child->next) nodes.push_back(child);
  return MakeNodeList(Owner(), m_tree, std::move(nodes), children);
}

HRESULT NodeCore::FirstChild(IXMLDOMNode** child) { return Hand(VisibleChildren(), child); }

HRESULT NodeCore::LastChild(IXMLDOMNode** child) { return Hand(VisibleChildren() == nullptr ? nullptr : m_node->last, child); }

HRESULT NodeCore::PreviousSibling(IXMLDOMNode** sibling) {
  return Hand(m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->prev, sibling);
}

HRESULT NodeCore::NextSibling(IXMLDOMNode** sibling) {
  return Hand(m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->next, sibling);
}

HRESULT NodeCore::Attributes(IXMLDOMNamedNodeMap** attributes) {
  if (attributes == nullptr) return E_INVALIDARG;
  *attributes = nullptr;
  if (m_node->type != XML_ELEMENT_NODE) return S_FALSE;
  CComQIPtr<IXMLDOMElement> element(Self());
  return MakeAttributeMap(element, attributes);
}

HRESULT NodeCore::CheckInsert(xmlNodePtr node, xmlNodePtr replaced) const {
  if (!TakesChildren(m_node->type)) return E_FAIL;
  for (xmlNodePtr ancestor = m_node; ancestor != nullptr; ancestor = ancestor->parent) {
    if (ancestor == node) return E_FAIL;
  }
  std::vector<xmlNodePtr> inserted;
  if (node->type == XML_DOCUMENT_FRAG_NODE) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) inserted.push_back(child);
  } else {
    inserted.push_back(node);
  }
  int elements = 0;
  for (xmlNodePtr each : inserted) {
    const xmlElementType type = each->type;
    if (type == XML_ATTRIBUTE_NODE || type == XML_DOCUMENT_NODE || type == XML_DTD_NODE || type == XML_ENTITY_DECL) {
      return E_FAIL;
    }
    if (m_node->type == XML_ATTRIBUTE_NODE && type != XML_TEXT_NODE && type != XML_ENTITY_REF_NODE) return E_FAIL;
    if (m_node->type == XML_DOCUMENT_NODE) {
      if (type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_ENTITY_REF_NODE) return E_FAIL;
      if (type == XML_ELEMENT_NODE) ++elements;
    }
  }
  if (elements > 0) {
    const xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(m_node));
    const bool rootStays = root != nullptr && root != node && root != replaced;
    if (elements > 1 || rootStays) return E_FAIL;
  }
  return S_OK;
}

HRESULT NodeCore::InsertChild(IXMLDOMNode* newChild, xmlNodePtr before, xmlNodePtr replaced, IXMLDOMNode** inserted) {
  if (inserted != nullptr) *inserted = nullptr;
  NodeCore* child = CoreOf(newChild);
  if (child == nullptr || child->Tree() != m_tree) return E_INVALIDARG;
  xmlNodePtr node = child->Node();
  const HRESULT hr = CheckInsert(node, replaced);
  if (FAILED(hr)) return hr;
  if (node->type == XML_DOCUMENT_FRAG_NODE) {
    while (node->children != nullptr) m_tree->Link(m_node, node->children, before);
  } else if (node != before) {
    m_tree->Link(m_node, node, before);
  }
  if (inserted != nullptr) {
    *inserted = newChild;
    newChild->AddRef();
  }
  return S_OK;
}

HRESULT NodeCore::InsertBefore(IXMLDOMNode* newChild, const VARIANT& refChild, IXMLDOMNode** inserted) {
  xmlNodePtr before = nullptr;
  if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
    if (refChild.punkVal != nullptr) {
      NodeCore* reference = CoreOf(refChild.punkVal);
      if (reference == nullptr || reference->Node()->parent != m_node ||
          reference->Node()->type == XML_ATTRIBUTE_NODE) {
        return E_INVALIDARG;
      }
      before = reference->Node();
    }
  } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL) {
    return E_INVALIDARG;
  }
  return InsertChild(newChild, before, nullptr, inserted);
}

HRESULT NodeCore::AppendChild(IXMLDOMNode* newChild, IXMLDOMNode** appended) {
  return InsertChild(newChild, nullptr, nullptr, appended);
}

HRESULT NodeCore::RemoveChild(IXMLDOMNode* child, IXMLDOMNode** removed) {
  if (removed != nullptr) *removed = nullptr;
  NodeCore* core = CoreOf(child);
  if (core == nullptr || core->Node()->parent != m_node || core->Node()->type == XML_ATTRIBUTE_NODE) {
    return E_INVALIDARG;
  }
  m_tree->Detach(core->Node());
  if (removed != nullptr) {
    *removed = child;
    child->AddRef();
  }
  return S_OK;
}

HRESULT NodeCore::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced) {
  if (replaced != nullptr) *replaced = nullptr;
  NodeCore* old = CoreOf(oldChild);
  if (old == nullptr || old->Node()->parent != m_node || old->Node()->type == XML_ATTRIBUTE_NODE) return E_INVALIDARG;
  if (CoreOf(newChild) != old) {
    const HRESULT hr = InsertChild(newChild, old->Node(), old->Node(), nullptr);
    if (FAILED(hr)) return hr;
    m_tree->Detach(old->Node());
  }
  if (replaced != nullptr) {
    *replaced = oldChild;
    oldChild->AddRef();
  }
  return S_OK;
}

HRESULT NodeCore::HasChildNodes(VARIANT_BOOL* has) {
  if (has == nullptr) return E_INVALIDARG;
  *has = VisibleChildren() != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
  return *has == VARIANT_TRUE ? S_OK : S_FALSE;
}

HRESULT NodeCore::OwnerDocument(IXMLDOMDocument** document) {
  if (document == nullptr) return E_INVALIDARG;
  *document = nullptr;
  if (m_node->type == XML_DOCUMENT_NODE) return S_FALSE;
  return Owner()->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document));
}

HRESULT NodeCore::CloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) {
  if (clone == nullptr) return E_INVALIDARG;
  *clone = nullptr;
  if (m_node->type == XML_DOCUMENT_NODE) {
    xmlDocPtr copy = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(m_node), deep != VARIANT_FALSE ? 1 : 0);
    if (copy == nullptr) return E_OUTOFMEMORY;
    ClearObjectLinks(reinterpret_cast<xmlNodePtr>(copy));
    *clone = new DomDocumentObject(*Owner(), std::make_shared<XmlTree>(copy));
    return S_OK;
  }
  xmlNodePtr copy = m_node->type == XML_ATTRIBUTE_NODE
                        ? reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(m_node)))
                        : xmlDocCopyNode(m_node, m_node->doc, deep != VARIANT_FALSE ? 1 : 2);
  if (copy == nullptr) return E_OUTOFMEMORY;
  ClearObjectLinks(copy);
  m_tree->Adopt(copy);
  return Hand(copy, clone);
}

HRESULT NodeCore::Text(BSTR* text) {
  if (HoldsValueInContent(m_node->type)) return GiveText(FromXml(m_node->content), text);
  if (m_node->type == XML_DTD_NODE) return GiveText(u"", text);
  return GiveText(ContentOf(m_node), text);
}

HRESULT NodeCore::PutText(BSTR text) {
  const std::string value = ToXml(text);
  if (HoldsValueInContent(m_node->type)) {
    xmlNodeSetContent(m_node, BAD_CAST value.c_str());
    return S_OK;
  }
  if (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE &&
      m_node->type != XML_DOCUMENT_FRAG_NODE) {
    return E_FAIL;
  }
  m_tree->ReplaceChildrenWithText(m_node, BAD_CAST value.c_str());
  return S_OK;
}

HRESULT NodeCore::NodeTypedValue(VARIANT* value) {
  const xmlElementType type = m_node->type;
  if (type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE || type == XML_DOCUMENT_NODE ||
      type == XML_DOCUMENT_FRAG_NODE) {
    return GiveVariantText(ContentOf(m_node), value);
  }
  return NodeValue(value);
}

HRESULT NodeCore::PutNodeTypedValue(const VARIANT& value) {
  CComVariant text;
  const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  return PutText(text.bstrVal);
}

HRESULT NodeCore::Xml(BSTR* xml) { return GiveText(NodeXml(m_node), xml); }

HRESULT NodeCore::SelectNodes(BSTR query, IXMLDOMNodeList** nodes) {
  if (nodes == nullptr) return E_INVALIDARG;
  *nodes = nullptr;
  std::vector<xmlNodePtr> found;
  const HRESULT hr = SelectXPathNodes(m_node, BstrView(query), Owner()->SelectionNamespaces(), &found);
  if (FAILED(hr)) return hr;
  return MakeNodeList(Owner(), m_tree, std::move(found), nodes);
}

HRESULT NodeCore::SelectSingleNode(BSTR query, IXMLDOMNode** node) {
  if (node == nullptr) return E_INVALIDARG;
  *node = nullptr;
  std::vector<xmlNodePtr> found;
  const HRESULT hr = SelectXPathNodes(m_node, BstrView(query), Owner()->SelectionNamespaces(), &found);
  if (FAILED(hr)) return hr;
  return Hand(found.empty() ? nullptr : found.front(), node);
}

HRESULT NodeCore::NamespaceUri(BSTR* uri) {
  const bool named = m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE;
  if (!named || m_node->ns == nullptr || m_node->ns->href == nullptr) return GiveNothing(uri);
  return GiveText(FromXml(m_node->ns->href), uri);
}

HRESULT NodeCore::Prefix(BSTR* prefix) {
  const bool named = m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE;
  if (!named || m_node->ns == nullptr || m_node->ns->prefix == nullptr) return GiveNothing(prefix);
  return GiveText(FromXml(m_node->ns->prefix), prefix);
}

HRESULT NodeCore::BaseName(BSTR* name) {
  const xmlElementType type = m_node->type;
  const bool named = type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE || type == XML_PI_NODE ||
                     type == XML_ENTITY_REF_NODE;
  if (!named) return GiveNothing(name);
  return GiveText(FromXml(m_node->name), name);
}
