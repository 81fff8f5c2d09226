// The host's product information and desired languages as the user data asks for them: asked anew of the call's
// callback, else of the host pointer, and released after the call.
#include <cstring>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "platform/com/ComPtr.h"
#include "qsa/core/RkQsa.h"

namespace {

template <class Callback>
CComPtr<Callback> AskHost(IUnknown* host, REFIID iid) {
  CComPtr<Callback> callback;
  if (host != nullptr) host->QueryInterface(iid, reinterpret_cast<void**>(&callback));
  return callback;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::GetProductInfo(TQsaProductInfo* record, IUnknown* callback) {
  if (record == nullptr) return E_INVALIDARG;
  std::memset(record, 0, sizeof *record);
  auto host = AskHost<IRkQsaCB_GetProductInfo>(callback != nullptr ? callback : m_pCallback,
                                               IID_IRkQsaCB_GetProductInfo);
  return host ? host->QSA_GetProductInfo(record) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetDesiredLanguage(TDesiredLanguageList* list, IUnknown* callback) {
  if (list == nullptr) return E_INVALIDARG;
  std::memset(list, 0, sizeof *list);
  auto host = AskHost<IRkQsaCB_GetDesiredLanguage>(callback != nullptr ? callback : m_pCallback,
                                                   IID_IRkQsaCB_GetDesiredLanguage);
  if (!host) return S_FALSE;
  const HRESULT hr = host->QSA_GetDesiredLanguage(list);
  if (FAILED(hr)) std::memset(list, 0, sizeof *list);
  return hr;
}
