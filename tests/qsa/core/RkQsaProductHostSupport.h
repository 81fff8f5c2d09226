// A host for the mandator and service-record tests: it offers its product information with a product name the
// test sets, and counts its references so a test sees each callback released after the call.
#pragma once

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "platform/types/ErrorCodes.h"

namespace rkqsatest {

class ProductHost : public IRkQsaCB_GetProductInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_NOINTERFACE;
    *object = nullptr;
    if (iid == IID_IUnknown || (iid == IID_IRkQsaCB_GetProductInfo && offersProduct)) *object = this;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE QSA_GetProductInfo(TQsaProductInfo* product) override {
    std::memset(product, 0, sizeof *product);
    productName.copy(product->productName, std::size(product->productName) - 1);
    return answer;
  }

  std::u16string productName = u"prod";
  bool offersProduct = true;
  HRESULT answer = S_OK;
  std::atomic<LONG> refs{0};
};

}  // namespace rkqsatest
