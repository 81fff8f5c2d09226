// Where the central object's mandator comes from: the host's product name, read with one parser.
#include <iterator>

#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

void CRkQsa::SplitProductName(const CString& text, CString& productId, CString& mandator, CString& partner) {
  productId.Empty();
  mandator.Empty();
  partner.Empty();
  CString* part = &productId;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c == u'*') {
      part = &mandator;
    } else if (c == u'#') {
      part = &partner;
    } else {
      *part += c;
    }
  }
}

CString CRkQsa::GetMandatorFromProductName(const CString& productName) {
  CString productId, mandator, partner;
  SplitProductName(productName, productId, mandator, partner);
  return mandator;
}

CString* STDMETHODCALLTYPE CRkQsa::GetMandator(CString* out, IUnknown* callback) {
  CString mandator;
  try {
    TQsaProductInfo product;
    GetProductInfo(&product, callback);
    product.productName[std::size(product.productName) - 1] = 0;
    mandator = GetMandatorFromProductName(CString(product.productName));
  } catch (CException* error) {
    error->Delete();
    mandator.Empty();
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsa::GetMandator() -> '%s'", static_cast<LPCWSTR>(mandator));
  if (out != nullptr) *out = mandator;
  return out;
}
