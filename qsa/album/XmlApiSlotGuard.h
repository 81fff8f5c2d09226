// The guard around every slot body of the album client, so that nothing raised inside reaches the host: the
// component's exception gives its own failure, out of memory E_OUTOFMEMORY, anything else E_FAIL.
#pragma once

#include "platform/types/BaseTypes.h"
#include "qsa/transport/ExceptionResult.h"

template <class Body>
HRESULT RunGuardedSlot(LPCWSTR file, int line, Body body) {
  try {
    return body();
  } catch (...) {
    TCatchSite site{file, line};
    site.library = TCaughtRule{E_FAIL, ECaughtLog::kText};
    site.component = ECaughtLog::kText;
    site.outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kNothing};
    const HRESULT hr = CaughtExceptionResult(site);
    return FAILED(hr) ? hr : E_FAIL;
  }
}
