/*
 * Makes central objects for COM callers: CreateInstance gets a new object from CreateQSAInstanceW
 * and asks it for the interface wanted. Each factory counts its own references from 1 and deletes
 * itself at 0, while the lock count is shared by the process and reaches DllCanUnloadNow through
 * ServerLocks.
 */
#include "qsa/core/Factory.h"

#include "orvekqsa/OrvekQsaExports.h"

namespace {

// Changed only atomically, from any thread.
constinit std::atomic<LONG> g_serverLocks{0};

}  // namespace

HRESULT STDMETHODCALLTYPE CFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid == IID_IClassFactory || iid == IID_IUnknown) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CFactory::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG STDMETHODCALLTYPE CFactory::Release() {
  const LONG count = --m_refs;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  // A host must not find a stale pointer after a failure.
  if (object != nullptr) *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IRkQsa* created = CreateQSAInstanceW();
  if (created == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = created->QueryInterface(iid, object);
  // Gives up the reference from the creation, so after a successful query the caller's own is the
  // one that remains.
  created->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE CFactory::LockServer(BOOL lock) {
  if (lock != FALSE) {
    ++g_serverLocks;
  } else {
    --g_serverLocks;
  }
  return S_OK;
}

LONG CFactory::ServerLocks() { return g_serverLocks.load(); }
