// The class factory of the library's COM way to the central object: each instance it makes is the object
// CreateQSAInstanceW makes. The process-wide server lock count it keeps decides with the live objects whether the
// library may be unloaded.
#pragma once

#include <atomic>

#include "orvekqsa/ClassFactory.h"
#include "platform/com/Unknown.h"

class CFactory : public IClassFactory {
 public:
  CFactory() = default;
  CFactory(const CFactory&) = delete;
  CFactory& operator=(const CFactory&) = delete;

  // IClassFactory and IUnknown give the factory; a null out pointer gives E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Deletes the factory at 0.
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  // The server locks held in the process.
  static LONG ServerLocks();

 protected:
  virtual ~CFactory() = default;

 private:
  std::atomic<LONG> m_refs{1};
};
