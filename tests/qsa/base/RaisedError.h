// What a test reads of the component's raised error: the HRESULT of the error a call threw.
#pragma once

#include "platform/mfc/CException.h"
#include "qsa/base/RkQsaException.h"

namespace qsatest {

// The HRESULT of the component error that call raised, E_UNEXPECTED for another class-library exception; S_OK
// when it raised none. The exception is deleted.
template <class Call>
HRESULT Raised(Call call) {
  try {
    call();
  } catch (CException* error) {
    const auto* qsaError = dynamic_cast<CRkQsaException*>(error);
    const HRESULT hr = qsaError != nullptr ? qsaError->m_hr : E_UNEXPECTED;
    error->Delete();
    return hr;
  }
  return S_OK;
}

}  // namespace qsatest
