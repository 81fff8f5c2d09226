// The XML document the fuzz targets load into, set up as the component sets up the documents it loads answers into.
#pragma once

#include <cstdlib>

#include "platform/msxml/Msxml.h"

namespace fuzz {

inline CComPtr<IXMLDOMDocument2> PreparedDocument() {
  CComPtr<IXMLDOMDocument2> document;
  if (document.CoCreateInstance(u"Msxml2.DOMDocument.6.0") != S_OK) std::abort();
  document->setProperty(CComBSTR(u"ProhibitDTD"), CComVariant(false));
  document->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath"));
  document->put_async(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  document->put_preserveWhiteSpace(VARIANT_TRUE);
  return document;
}

}  // namespace fuzz
