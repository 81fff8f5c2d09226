// The base of the layer's COM objects: one thread-safe reference count, which starts at 1 (the creator's reference,
// so `new` hands out an owned object), QueryInterface over the interfaces the object lists, and deletion at the
// last Release. IUnknown identity is the first base interface; constructor arguments go to the bases (the layer's
// objects have one implementation base).
#pragma once

#include <tuple>
#include <utility>

#include "platform/com/InterfaceId.h"
#include "platform/types/Interlocked.h"

// The interfaces an object answers besides IUnknown, base interfaces included (IDispatch, IXMLDOMNode, ...).
template <class... Interfaces>
struct Answers {};

template <class Object, class AnswerList, class... Bases>
class ComObject;

template <class Object, class... Answered, class... Bases>
class ComObject<Object, Answers<Answered...>, Bases...> : public Bases... {
  using Identity = std::tuple_element_t<0, std::tuple<Bases...>>;

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    Object* self = static_cast<Object*>(this);
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<Identity*>(self));
    } else {
      (void)((iid == IidOf<Answered>() && (*object = static_cast<Answered*>(self)) != nullptr) || ...);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  template <class... Args>
  explicit ComObject(Args&&... args) : Bases(std::forward<Args>(args)...)... {}

 protected:
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  LONG m_references = 1;
};
