/*
 * Turns a libxml2 subtree back into HTML text by a depth-first walk. Write emits one node and
 * WriteChildren emits what lies inside an element; they call each other down the tree and append
 * to one shared UTF-8 string. The two public functions differ in where they enter the walk, and
 * convert to UTF-16 once at the end.
 */
#include "platform/browser/MarkupWriter.h"

#include <array>
#include <string_view>

#include "platform/types/WideString.h"

namespace platform::browser {

namespace {

constexpr std::array<std::string_view, 14> kVoidElements = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                                             "input", "link", "meta", "param", "source", "track",
                                                             "wbr"};

bool NameIn(const xmlNode* node, std::string_view a, std::string_view b) {
  const std::string_view name = node->name == nullptr ? "" : reinterpret_cast<const char*>(node->name);
  return name == a || name == b;
}

bool IsVoid(const xmlNode* element) {
  const std::string_view name = element->name == nullptr ? "" : reinterpret_cast<const char*>(element->name);
  for (std::string_view known : kVoidElements) {
    if (known == name) return true;
  }
  return false;
}

// Works byte by byte, which suits UTF-8 because the bytes of a multibyte character never equal an
// ASCII one. In text a<"b" becomes a&lt;"b", in an attribute a<&quot;b&quot;.
void AppendEscaped(std::string& out, const xmlChar* text, bool inAttribute) {
  if (text == nullptr) return;
  for (const char* c = reinterpret_cast<const char*>(text); *c != '\0'; ++c) {
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += inAttribute ? "<" : "&lt;"; break;
      case '>': out += inAttribute ? ">" : "&gt;"; break;
      case '"': out += inAttribute ? "&quot;" : "\""; break;
      default: out += *c;
    }
  }
}

void Write(const xmlNode* node, std::string& out);

void WriteChildren(const xmlNode* element, std::string& out) {
  // Script and style text is not decoded for entities when HTML is parsed, so escaping it here
  // would change the code: a && b would become a &amp;&amp; b.
  const bool raw = NameIn(element, "script", "style");
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (raw && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)) {
      if (child->content != nullptr) out += reinterpret_cast<const char*>(child->content);
      continue;
    }
    Write(child, out);
  }
}

void Write(const xmlNode* node, std::string& out) {
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      AppendEscaped(out, node->content, false);
      return;
    case XML_COMMENT_NODE:
      out += "<!--";
      if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
      out += "-->";
      return;
    case XML_ELEMENT_NODE:
      break;
    // Other node types, such as processing instructions, add nothing to the markup.
    default:
      return;
  }
  out += '<';
  out += reinterpret_cast<const char*>(node->name);
  for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    out += ' ';
    out += reinterpret_cast<const char*>(attribute->name);
    out += "=\"";
    // The value is a list of child nodes; this joins them into a new string, with entities
    // replaced, that must be freed. An attribute without a value gives null and is written as
    // name="".
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    AppendEscaped(out, value, true);
    xmlFree(value);
    out += '"';
  }
  out += '>';
  // Returning here skips the children as well as the end tag.
  if (IsVoid(node)) return;
  WriteChildren(node, out);
  out += "</";
  out += reinterpret_cast<const char*>(node->name);
  out += '>';
}

}  // namespace

std::u16string InnerMarkup(const xmlNode* element) {
  std::string out;
  if (element != nullptr) WriteChildren(element, out);
  return Utf8ToUtf16(out);
}

std::u16string OuterMarkup(const xmlNode* node) {
  std::string out;
  if (node != nullptr) Write(node, out);
  return Utf8ToUtf16(out);
}

}  // namespace platform::browser
