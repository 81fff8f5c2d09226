#include "platform/msxml/XPathQuery.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <memory>

#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

void IgnoreXPathError(void*, xmlErrorPtr) {}

bool IsBlank(char c) { return std::strchr(" \t\r\n", c) != nullptr && c != '\0'; }

}  // namespace

bool ParseSelectionNamespaces(std::u16string_view text, std::vector<SelectionNamespace>* namespaces) {
  const std::string narrow = Utf16ToUtf8(text);
  std::vector<SelectionNamespace> parsed;
  size_t at = 0;
  while (true) {
    while (at < narrow.size() && IsBlank(narrow[at])) ++at;
    if (at == narrow.size()) break;
    if (narrow.compare(at, 5, "xmlns") != 0) return false;
    at += 5;
    std::string prefix;
    if (at < narrow.size() && narrow[at] == ':') {
      const size_t equals = narrow.find('=', at);
      if (equals == std::string::npos) return false;
      prefix = narrow.substr(at + 1, equals - at - 1);
      if (prefix.empty() || xmlValidateNCName(BAD_CAST prefix.c_str(), 0) != 0) return false;
      at = equals;
    }
    if (at >= narrow.size() || narrow[at] != '=') return false;
    ++at;
    if (at >= narrow.size() || (narrow[at] != '\'' && narrow[at] != '"')) return false;
    const size_t close = narrow.find(narrow[at], at + 1);
    if (close == std::string::npos) return false;
    const std::string uri = narrow.substr(at + 1, close - at - 1);
    at = close + 1;
    if (at < narrow.size() && !IsBlank(narrow[at])) return false;
    if (!prefix.empty()) parsed.push_back({prefix, uri});
  }
  *namespaces = std::move(parsed);
  return true;
}

HRESULT SelectXPathNodes(xmlNodePtr context, std::u16string_view query,
                         const std::vector<SelectionNamespace>& namespaces, std::vector<xmlNodePtr>* nodes) {
  nodes->clear();
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> xpath(xmlXPathNewContext(context->doc),
                                                                        xmlXPathFreeContext);
  if (!xpath) return E_OUTOFMEMORY;
  xpath->error = IgnoreXPathError;
  xpath->node = context;
  for (const SelectionNamespace& ns : namespaces) {
    xmlXPathRegisterNs(xpath.get(), BAD_CAST ns.prefix.c_str(), BAD_CAST ns.uri.c_str());
  }
  const std::string expression = Utf16ToUtf8(query);
  if (expression.find('\0') != std::string::npos) return E_FAIL;
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
      xmlXPathEvalExpression(BAD_CAST expression.c_str(), xpath.get()), xmlXPathFreeObject);
  if (!result || result->type != XPATH_NODESET) return E_FAIL;
  const xmlNodeSetPtr set = result->nodesetval;
  for (int i = 0; set != nullptr && i < set->nodeNr; ++i) {
    // Namespace nodes are copies made for the query and have no place in the tree.
    if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes->push_back(set->nodeTab[i]);
  }
  return S_OK;
}
