// The class-factory interface of the library's COM way to the central service object.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

struct IClassFactory : public IUnknown {
  // outer must be null: the object cannot be aggregated.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Non-zero keeps the library loaded, zero lets it go again.
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

// {00000001-0000-0000-C000-000000000046}; also the one class id DllGetClassObject serves.
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
