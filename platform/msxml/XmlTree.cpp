#include "platform/msxml/XmlTree.h"

namespace {

void FreeDetached(xmlNodePtr node) {
  if (node->type == XML_ATTRIBUTE_NODE) {
    xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
  } else {
    xmlFreeNode(node);
  }
}

}  // namespace

XmlTree::XmlTree(xmlDocPtr doc) : m_doc(doc) {}

XmlTree::~XmlTree() {
  // Detached nodes first: freeing a node reads its document.
  for (xmlNodePtr node : m_detached) FreeDetached(node);
  xmlFreeDoc(m_doc);
}

void XmlTree::Adopt(xmlNodePtr node) { m_detached.insert(node); }

void XmlTree::Detach(xmlNodePtr node) {
  if (node->parent == nullptr && node->prev == nullptr && node->next == nullptr) return;
  xmlUnlinkNode(node);
  m_detached.insert(node);
}

void XmlTree::Link(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before) {
  Detach(node);
  m_detached.erase(node);
  node->parent = parent;
  node->doc = m_doc;
  if (before == nullptr) {
    node->prev = parent->last;
    node->next = nullptr;
    if (parent->last != nullptr) parent->last->next = node;
    parent->last = node;
    if (parent->children == nullptr) parent->children = node;
  } else {
    node->prev = before->prev;
    node->next = before;
    if (before->prev != nullptr) {
      before->prev->next = node;
    } else {
      parent->children = node;
    }
    before->prev = node;
  }
}

void XmlTree::LinkAttribute(xmlNodePtr element, xmlAttrPtr attribute) {
  xmlNodePtr node = reinterpret_cast<xmlNodePtr>(attribute);
  Detach(node);
  m_detached.erase(node);
  attribute->parent = element;
  attribute->next = nullptr;
  attribute->prev = nullptr;
  if (element->properties == nullptr) {
    element->properties = attribute;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next != nullptr) last = last->next;
  last->next = attribute;
  attribute->prev = last;
}

void XmlTree::ReplaceChildrenWithText(xmlNodePtr parent, const xmlChar* text) {
  while (parent->children != nullptr) Detach(parent->children);
  xmlNodePtr child = xmlNewDocText(m_doc, text);
  Adopt(child);
  Link(parent, child, nullptr);
}

void ClearObjectLinks(xmlNodePtr node) {
  for (; node != nullptr; node = node->next) {
    node->_private = nullptr;
    if (node->type == XML_ENTITY_REF_NODE) continue;
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        attr->_private = nullptr;
        ClearObjectLinks(attr->children);
      }
    }
    ClearObjectLinks(node->children);
  }
}
