/*
 * Turns a request body into a tree of plain XmlElement values that does not depend on libxml2's
 * document, and reads ids from text. Parsing goes from cheap checks to dear ones: size,
 * well-formedness, declarations, then the copy under limits on depth and element count, and last
 * the frame around the single request. Each refusal is a ServiceFault, so a caller gets a complete
 * request or an exception. Lookups in the tree answer null for what is absent, and their pointers
 * lead into the element asked.
 */
#include "localservice/XmlRequest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>

#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // A text of blanks alone would otherwise reach substr with npos, which throws.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

class TreeReader {
 public:
  // The root has depth 0. One reader serves the whole recursion, so m_elements counts across the
  // tree while depth follows a single branch.
  XmlElement Read(const xmlNode* node, int depth) {
    if (depth > kMaxRequestDepth || ++m_elements > kMaxRequestElements) throw ServiceFault(kBadDocumentStructure);
    XmlElement element;
    element.name = Chars(node->name);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      // The string is allocated by libxml2 and must go back through xmlFree; it may be null, which
      // Chars turns into an empty string.
      const std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlNodeListGetString(node->doc, attribute->children, 1),
                                                             xmlFree);
      element.attributes.emplace_back(Chars(attribute->name), Chars(value.get()));
    }
    std::string text;
    // Text is joined across child elements and trimmed once at the end: " x" before a child and "y
    // " after it give "xy".
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        element.children.push_back(Read(child, depth + 1));
      } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
        text += Chars(child->content);
      } else if (child->type == XML_ENTITY_REF_NODE) {
        // The parse options do not substitute entities, so a reference can remain as a node; it is
        // refused, not silently dropped from the text.
        throw ServiceFault(kBadDocumentStructure);
      }
    }
    element.text = Trimmed(text);
    return element;
  }

 private:
  size_t m_elements = 0;
};

}  // namespace

const XmlElement* XmlElement::Child(std::string_view childName) const {
  for (const XmlElement& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

// The pointers lead into children and dangle once that vector changes or goes.
std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& child : children) {
    if (child.name == childName) found.push_back(&child);
  }
  return found;
}

const std::string* XmlElement::Attribute(std::string_view attributeName) const {
  for (const auto& [name, value] : attributes) {
    if (name == attributeName) return &value;
  }
  return nullptr;
}

const std::string* XmlElement::ChildText(std::string_view childName) const {
  const XmlElement* child = Child(childName);
  return child ? &child->text : nullptr;
}

XmlRequest ParseXmlRequest(std::string_view body) {
  // The size limit has to stay within int, to which the size is cast below.
  if (body.empty() || body.size() > kMaxRequestBytes) throw ServiceFault(kUnreadableDocument);
  const std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  if (!document) throw ServiceFault(kUnreadableDocument);
  // The protocol's documents name an outside DTD and declare nothing themselves; declarations could only serve to
  // blow entities up.
  if (document->intSubset && document->intSubset->children) throw ServiceFault(kBadDocumentStructure);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (!root || Chars(root->name) != "zem") throw ServiceFault(kBadDocumentStructure);
  XmlElement zem = TreeReader().Read(root, 0);
  const XmlElement* request = zem.Child("request");
  // Child finds only the first match, so the count is what refuses a second request.
  if (!request || zem.Children("request").size() != 1) throw ServiceFault(kBadDocumentStructure);
  const std::string* id = request->Attribute("id");
  const std::string* version = request->Attribute("version");
  if (!id || !version) throw ServiceFault(kBadDocumentStructure);
  int number = 0;
  const auto [end, error] = std::from_chars(id->data(), id->data() + id->size(), number);
  // "7" passes; "7x" leaves end before the x, and "0" and "-3" fail the last test.
  if (error != std::errc() || end != id->data() + id->size() || number <= 0) throw ServiceFault(kBadDocumentStructure);
  // The pointers lead into zem, which ends with this function, so the result needs copies.
  return XmlRequest{number, *version, *request};
}

uint32_t ParseId(const std::string* text) {
  uint32_t value = 0;
  // Ten digits are enough for the largest value, 4294967295. 4294967296 is as long and passes
  // here, but from_chars reports it as out of range; a minus sign fails there too, as the type is
  // unsigned.
  if (!text || text->empty() || text->size() > 10) throw ServiceFault(kParameterError);
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) throw ServiceFault(kParameterError);
  return value;
}

}  // namespace localservice
