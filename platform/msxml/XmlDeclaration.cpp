#include "platform/msxml/XmlDeclaration.h"

#include <cstring>

std::string PseudoAttribute(std::string_view text, std::string_view name) {
  size_t at = 0;
  while ((at = text.find(name, at)) != std::string_view::npos) {
    const bool startsWord = at == 0 || std::strchr(" \t\r\n", text[at - 1]) != nullptr;
    size_t next = at + name.size();
    at = next;
    if (!startsWord) continue;
    while (next < text.size() && std::strchr(" \t\r\n", text[next]) != nullptr) ++next;
    if (next >= text.size() || text[next] != '=') continue;
    ++next;
    while (next < text.size() && std::strchr(" \t\r\n", text[next]) != nullptr) ++next;
    if (next >= text.size() || (text[next] != '"' && text[next] != '\'')) continue;
    const size_t close = text.find(text[next], next + 1);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(next + 1, close - next - 1));
  }
  return {};
}

xmlNodePtr DeclarationOf(xmlDocPtr doc) {
  for (xmlNodePtr child = doc->children; child != nullptr; child = child->next) {
    if (child->type == XML_PI_NODE && xmlStrcmp(child->name, BAD_CAST "xml") == 0) return child;
  }
  return nullptr;
}

void InsertDeclaration(xmlDocPtr doc, const std::string& version, const std::string& encoding,
                       const std::string& standalone) {
  std::string text = "version=\"" + (version.empty() ? std::string("1.0") : version) + "\"";
  if (!encoding.empty()) text += " encoding=\"" + encoding + "\"";
  if (!standalone.empty()) text += " standalone=\"" + standalone + "\"";
  xmlNodePtr declaration = xmlNewDocPI(doc, BAD_CAST "xml", BAD_CAST text.c_str());
  if (doc->children == nullptr) {
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), declaration);
  } else {
    xmlAddPrevSibling(doc->children, declaration);
  }
}
