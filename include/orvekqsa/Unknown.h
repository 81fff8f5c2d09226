// The root of every interface of the host boundary: a vtable that begins with QueryInterface, AddRef and Release, in
// that order, so a host built elsewhere calls the same slots.
#pragma once

#include "orvekqsa/BaseTypes.h"

struct IUnknown {
  // S_OK with a new reference in *object, or E_NOINTERFACE with *object set to null.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
