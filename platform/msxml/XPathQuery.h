// XPath 1.0 selection for selectNodes and selectSingleNode, with the prefixes a document's SelectionNamespaces
// property declares.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/types/BaseTypes.h"

// One prefix a query may use and the namespace it stands for.
struct SelectionNamespace {
  std::string prefix;
  std::string uri;
};

// Reads a SelectionNamespaces text: blank-separated declarations xmlns:prefix='uri' or xmlns:prefix="uri" (a default
// xmlns='uri' is accepted and has no effect on queries). False for any other text.
bool ParseSelectionNamespaces(std::u16string_view text, std::vector<SelectionNamespace>* namespaces);

// The nodes that query selects from context, in document order. E_FAIL for a query that is not XPath, uses an
// undeclared prefix or does not give a node set.
HRESULT SelectXPathNodes(xmlNodePtr context, std::u16string_view query,
                         const std::vector<SelectionNamespace>& namespaces, std::vector<xmlNodePtr>* nodes);
