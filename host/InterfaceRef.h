// One reference to an interface of the component, released when the holder goes.
#pragma once

#include <utility>

#include "HostResult.h"
#include "orvekqsa/Unknown.h"

namespace qsahost {

template <class T>
class InterfaceRef {
 public:
  // Takes over a reference the caller already holds.
  explicit InterfaceRef(T* pointer = nullptr) : m_pointer(pointer) {}
  ~InterfaceRef() {
    if (m_pointer != nullptr) m_pointer->Release();
  }
  InterfaceRef(InterfaceRef&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
  InterfaceRef(const InterfaceRef&) = delete;
  InterfaceRef& operator=(const InterfaceRef&) = delete;

  // The object's interface iid; throws HostError naming what when the object does not offer it.
  static InterfaceRef Query(IUnknown* object, REFIID iid, const char* what) {
    void* part = nullptr;
    CheckResult(object->QueryInterface(iid, &part), std::string("asking the central object for ") + what);
    return InterfaceRef(static_cast<T*>(part));
  }

  T* operator->() const { return m_pointer; }
  T* Get() const { return m_pointer; }

 private:
  T* m_pointer;
};

}  // namespace qsahost
