// The layer's side of IDispatch (the interface comes from the public header, shared with the host): the kinds of a
// late-bound call, its interface id for the smart pointers and the slots of an object called only early-bound.
#pragma once

#include "orvekqsa/Dispatch.h"
#include "platform/com/InterfaceId.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

template <>
struct InterfaceId<IDispatch> {
  static constexpr const IID& value = IID_IDispatch;
};

// The four IDispatch slots of an object that is only called early-bound: no type information, no names.
template <class Interface>
class DispatchWithoutTypeInfo : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};
