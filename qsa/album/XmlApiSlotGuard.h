// The guard around every slot body of the album client: the host's call is logged as a scope (entry with the object,
// exit with the result at the debug level, or at the error level when it failed), and nothing raised inside reaches
// the host: the component's exception gives its own failure, out of memory E_OUTOFMEMORY, anything else E_FAIL.
#pragma once

#include "platform/types/BaseTypes.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogScopeLog.h"

template <class Body>
HRESULT RunGuardedSlot(const void* object, const char* operation, LPCWSTR file, int line, Body body) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkXmlApi::%S (this=0x%p)", operation, object);
  HRESULT hr = E_FAIL;
  try {
    hr = body();
  } catch (...) {
    TCatchSite site{file, line};
    site.library = TCaughtRule{E_FAIL, ECaughtLog::kText};
    site.component = ECaughtLog::kText;
    site.outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kNothing};
    hr = CaughtExceptionResult(site);
    if (SUCCEEDED(hr)) hr = E_FAIL;
  }
  scope.SetExitText(FAILED(hr) ? LOG_ERR : LOG_DEBUG, u"CRkXmlApi::%S returns 0x%08lx", operation, hr);
  return hr;
}
