#include "qsa/transport/XmlHelperError.h"

#include "qsa/base/RkQsaException.h"

const WCHAR kXmlHelperSource[] = u"xmlhelper.cpp";

void ThrowXmlError(int line, HRESULT hr) {
  throw new CRkQsaException(kXmlHelperSource, line, hr, IDS_XML_FUNCTION_ERROR);
}
