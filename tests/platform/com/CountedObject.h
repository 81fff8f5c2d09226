// A COM object for tests that counts its references and tells when it is gone, answering IUnknown and IDispatch.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

class CountedObject final
    : public ComObject<CountedObject, Answers<IDispatch>, DispatchWithoutTypeInfo<IDispatch>> {
 public:
  explicit CountedObject(bool* gone) : m_gone(gone) {}
  // The current count, read by adding and dropping one reference.
  ULONG References() {
    AddRef();
    return Release();
  }

 private:
  ~CountedObject() override { *m_gone = true; }
  bool* m_gone;
};
