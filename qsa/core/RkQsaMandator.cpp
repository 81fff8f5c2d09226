// Where the central object's mandator comes from: the host's product name, read with one parser, or the mandator
// the host impersonates; and the album service's visible name that follows from it.
#include <iterator>

#include "platform/com/ComPtr.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The album service's visible name when setting uservisname names none.
constexpr UINT IDS_USER_VISIBLE_NAME = 48;

}  // namespace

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

void CRkQsa::GetUserVisibleName(CString& name, bool fromMandator) {
  if (fromMandator) {
    CString mandator;
    GetImpersonatedMandator(mandator);
    if (!mandator.IsEmpty()) {
      name = GetRegisteredMandatorName(mandator);
      return;
    }
  }
  CString fallback;
  fallback.LoadString(IDS_USER_VISIBLE_NAME);
  name = ReadSettingString(u"qsa", u"uservisname", fallback);
}

void CRkQsa::GetImpersonatedMandator(CString& mandator) {
  mandator.Empty();
  CComPtr<IRkQsaCB_Impersonation> host;
  if (m_pCallback != nullptr &&
      SUCCEEDED(m_pCallback->QueryInterface(IID_IRkQsaCB_Impersonation, reinterpret_cast<void**>(&host)))) {
    WCHAR buffer[kMandatorTextChars] = {};
    if (SUCCEEDED(host->QSA_GetImpersonatedMandator(buffer))) {
      buffer[kMandatorTextChars - 1] = 0;
      mandator = buffer;
    }
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsa::GetImpersonatedMandator() -> '%s'", mandator.GetString());
}
