// The library's C entry points for the host: handing over the host interface, creating the central object
// directly or through the class factory, and the usual COM library exports.
#include "orvekqsa/OrvekQsaExports.h"

#include <new>

#include "platform/mfc/CWinApp.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/core/Factory.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

#define ORVEK_EXPORT __attribute__((visibility("default")))

namespace {

COrvekQsaApp* App() { return dynamic_cast<COrvekQsaApp*>(AfxGetApp()); }

// The system's text of the last error, else the Internet layer's.
CString LastErrorText() {
  const DWORD error = GetLastError();
  const CString system = GetSystemErrorMessage(error);
  return system.IsEmpty() ? GetWinInetErrorText(error) : system;
}

HRESULT ReplacePendingHost(COrvekQsaApp& app, IUnknown* host) {
  if (host == app.m_pPendingHost) return S_OK;
  if (host != nullptr) host->AddRef();
  IUnknown* previous = app.m_pPendingHost;
  app.m_pPendingHost = host;
  if (previous != nullptr) previous->Release();
  return S_OK;
}

}  // namespace

extern "C" ORVEK_EXPORT HRESULT RKSetHost(IUnknown* host) {
  COrvekQsaApp* app = App();
  if (app == nullptr) return E_FAIL;
  try {
    return ReplacePendingHost(*app, host);
  } catch (...) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"LOG_WRITE_ERROR_2[File: %s, Line: %d]\n%s", u"qsa\\OrvekQsa", __LINE__,
              CString(u"RKSetHost") + LastErrorText());
    return E_FAIL;
  }
}

extern "C" ORVEK_EXPORT IRkQsa* CreateQSAInstanceW() {
  COrvekQsaApp* app = App();
  IUnknown* host = app != nullptr ? app->m_pPendingHost : nullptr;
  CRkQsa2* created = nullptr;
  try {
    created = new (std::nothrow) CRkQsa2(host);
  } catch (...) {
    created = nullptr;
  }
  if (app != nullptr && app->m_pPendingHost != nullptr) {
    app->m_pPendingHost->Release();
    app->m_pPendingHost = nullptr;
  }
  return created;
}

extern "C" ORVEK_EXPORT HRESULT DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  // A host must not find a stale pointer after a failure.
  if (object != nullptr) *object = nullptr;
  if (classId != IID_IClassFactory) return CLASS_E_CLASSNOTAVAILABLE;
  CFactory* factory = new (std::nothrow) CFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

extern "C" ORVEK_EXPORT HRESULT DllCanUnloadNow() {
  return CFactory::ServerLocks() == 0 && CRkQsa::GetInstanceCount() == 0 ? S_OK : S_FALSE;
}

// Nothing is registered: the host loads the library by its path.
extern "C" ORVEK_EXPORT HRESULT DllRegisterServer() { return S_OK; }

extern "C" ORVEK_EXPORT HRESULT DllUnregisterServer() { return DllRegisterServer(); }
