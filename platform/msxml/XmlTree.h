// The libxml2 document behind a DOM document, shared by every node object that points into it, together with the
// nodes detached from it (created but not inserted, or removed). Nodes are never freed while the tree lives, so a
// node object stays valid however the tree changes; everything goes with the last reference.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <unordered_set>

class XmlTree {
 public:
  // Takes over doc.
  explicit XmlTree(xmlDocPtr doc);
  ~XmlTree();
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  xmlDocPtr Doc() const { return m_doc; }
  xmlNodePtr DocNode() const { return reinterpret_cast<xmlNodePtr>(m_doc); }

  // Keeps a new, unattached node (or attribute) of this document until it is linked or the tree goes.
  void Adopt(xmlNodePtr node);
  // Unlinks node from its parent and keeps it as detached.
  void Detach(xmlNodePtr node);
  // Links the detached node below parent, in front of before (at the end when before is null). Unlike libxml2's
  // own functions this never merges adjacent text nodes, so every node object keeps its node.
  void Link(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before);
  // Adds the detached attribute to element's attributes, after the existing ones.
  void LinkAttribute(xmlNodePtr element, xmlAttrPtr attribute);
  // Replaces the children of an element or attribute by one text node (the old children are kept as detached).
  void ReplaceChildrenWithText(xmlNodePtr parent, const xmlChar* text);

 private:
  xmlDocPtr m_doc;
  std::unordered_set<xmlNodePtr> m_detached;
};

typedef std::shared_ptr<XmlTree> XmlTreePtr;

// Clears the node-object links (_private) of a subtree made by copying, so no copy points at another node's object.
void ClearObjectLinks(xmlNodePtr node);
