// The ATL smart types the component holds COM values in: CComPtr<T> and CComQIPtr<T> (one interface reference),
// CComBSTR (one BSTR) and CComVariant (one VARIANT), each freeing what it holds when it goes.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/Bstr.h"
#include "platform/com/ClassTable.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceId.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* pointer) : p(pointer) {
    if (p != nullptr) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  ~CComPtr() { Release(); }
  CComPtr& operator=(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    Release();
    p = pointer;
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Release();
      p = std::exchange(other.p, nullptr);
    }
    return *this;
  }

  operator T*() const { return p; }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  // The address to receive a new reference; what the pointer held before is released first.
  T** operator&() {
    Release();
    return &p;
  }
  bool operator!() const { return p == nullptr; }

  void Release() {
    T* old = std::exchange(p, nullptr);
    if (old != nullptr) old->Release();
  }
  // Takes over a reference without adding one.
  void Attach(T* pointer) {
    Release();
    p = pointer;
  }
  // Gives up the reference to the caller.
  T* Detach() { return std::exchange(p, nullptr); }
  HRESULT CopyTo(T** target) const {
    if (target == nullptr) return E_POINTER;
    *target = p;
    if (p != nullptr) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** target) const {
    if (target == nullptr) return E_POINTER;
    *target = nullptr;
    if (p == nullptr) return E_POINTER;
    return p->QueryInterface(IidOf<Q>(), reinterpret_cast<void**>(target));
  }
  bool IsEqualObject(IUnknown* other) const {
    if (p == nullptr || other == nullptr) return p == nullptr && other == nullptr;
    CComPtr<IUnknown> mine;
    CComPtr<IUnknown> theirs;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine.p));
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs.p));
    return mine.p == theirs.p;
  }
  HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) {
    Release();
    return ::CoCreateInstance(clsid, outer, context, IidOf<T>(), reinterpret_cast<void**>(&p));
  }
  HRESULT CoCreateInstance(LPCOLESTR progId, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) {
    CLSID clsid;
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) {
      Release();
      return hr;
    }
    return CoCreateInstance(clsid, outer, context);
  }

  T* p = nullptr;
};

// A CComPtr that asks any other interface pointer for T when given one.
template <class T>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() = default;
  CComQIPtr(const CComQIPtr& other) : CComPtr<T>(other.p) {}
  template <class U>
  CComQIPtr(U* other) {
    Assign(other);
  }
  template <class U>
  CComQIPtr(const CComPtr<U>& other) {
    Assign(other.p);
  }
  CComQIPtr& operator=(const CComQIPtr& other) {
    CComPtr<T>::operator=(other.p);
    return *this;
  }
  template <class U>
  CComQIPtr& operator=(U* other) {
    CComPtr<T>::Release();
    Assign(other);
    return *this;
  }

 private:
  template <class U>
  void Assign(U* other) {
    if constexpr (std::is_base_of_v<T, U>) {
      CComPtr<T>::operator=(static_cast<T*>(other));
    } else if (other != nullptr) {
      other->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&this->p));
    }
  }
};

// Owner of one BSTR in m_str (null is the empty string).
class CComBSTR {
 public:
  CComBSTR() = default;
  CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
  CComBSTR(int length, LPCOLESTR text) : m_str(SysAllocStringLen(text, static_cast<UINT>(length))) {}
  CComBSTR(std::u16string_view text) : m_str(BstrFromView(text)) {}
  CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
  CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
  ~CComBSTR() { SysFreeString(m_str); }
  CComBSTR& operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) Attach(other.Copy());
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) Attach(std::exchange(other.m_str, nullptr));
    return *this;
  }
  CComBSTR& operator=(LPCOLESTR text) {
    Attach(SysAllocString(text));
    return *this;
  }

  operator BSTR() const { return m_str; }
  // The address to receive a new BSTR; the one held before is freed first.
  BSTR* operator&() {
    Empty();
    return &m_str;
  }
  bool operator!() const { return m_str == nullptr; }
  bool operator==(const CComBSTR& other) const { return BstrView(m_str) == BstrView(other.m_str); }
  bool operator==(LPCOLESTR text) const { return BstrView(m_str) == std::u16string_view(text == nullptr ? u"" : text); }

  unsigned int Length() const { return SysStringLen(m_str); }
  unsigned int ByteLength() const { return SysStringByteLen(m_str); }
  void Empty() {
    SysFreeString(m_str);
    m_str = nullptr;
  }
  void Attach(BSTR text) {
    if (text == m_str) return;
    SysFreeString(m_str);
    m_str = text;
  }
  BSTR Detach() { return std::exchange(m_str, nullptr); }
  // A new BSTR with the same characters (null for null).
  BSTR Copy() const {
    return m_str == nullptr ? nullptr
                            : SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), SysStringByteLen(m_str));
  }
  HRESULT CopyTo(BSTR* target) const {
    if (target == nullptr) return E_POINTER;
    *target = Copy();
    return (*target == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT Append(std::u16string_view text) {
    std::u16string joined(BstrView(m_str));
    joined.append(text);
    BSTR result = BstrFromView(joined);
    if (result == nullptr) return E_OUTOFMEMORY;
    Attach(result);
    return S_OK;
  }
  HRESULT Append(LPCOLESTR text) { return Append(std::u16string_view(text == nullptr ? u"" : text)); }
  HRESULT Append(const CComBSTR& other) { return Append(BstrView(other.m_str)); }
  HRESULT Append(OLECHAR c) { return Append(std::u16string_view(&c, 1)); }
  CComBSTR& operator+=(const CComBSTR& other) {
    Append(other);
    return *this;
  }
  CComBSTR& operator+=(LPCOLESTR text) {
    Append(text);
    return *this;
  }

  BSTR m_str = nullptr;
};

// Owner of one VARIANT, cleared with VariantClear when it goes.
class CComVariant : public VARIANT {
 public:
  CComVariant() { Init(); }
  CComVariant(const VARIANT& other) {
    Init();
    VariantCopy(this, &other);
  }
  CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
  CComVariant(CComVariant&& other) noexcept {
    Init();
    static_cast<VARIANT&>(*this) = other;
    other.Init();
  }
  CComVariant(LPCOLESTR text) {
    Init(VT_BSTR);
    bstrVal = SysAllocString(text);
  }
  CComVariant(const CComBSTR& text) {
    Init(VT_BSTR);
    bstrVal = text.Copy();
  }
  CComVariant(bool value) {
    Init(VT_BOOL);
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(BYTE value) {
    Init(VT_UI1);
    bVal = value;
  }
  CComVariant(SHORT value) {
    Init(VT_I2);
    iVal = value;
  }
  CComVariant(int value) {
    Init(VT_I4);
    lVal = value;
  }
  CComVariant(unsigned int value) {
    Init(VT_UI4);
    ulVal = value;
  }
  CComVariant(LONGLONG value) {
    Init(VT_I8);
    llVal = value;
  }
  CComVariant(ULONGLONG value) {
    Init(VT_UI8);
    ullVal = value;
  }
  CComVariant(double value) {
    Init(VT_R8);
    dblVal = value;
  }
  CComVariant(IDispatch* value) {
    Init(VT_DISPATCH);
    pdispVal = value;
    if (value != nullptr) value->AddRef();
  }
  CComVariant(IUnknown* value) {
    Init(VT_UNKNOWN);
    punkVal = value;
    if (value != nullptr) value->AddRef();
  }
  ~CComVariant() { VariantClear(this); }
  CComVariant& operator=(const CComVariant& other) {
    VariantCopy(this, &other);
    return *this;
  }
  CComVariant& operator=(CComVariant&& other) noexcept {
    if (this != std::addressof(other)) {
      VariantClear(this);
      static_cast<VARIANT&>(*this) = other;
      other.Init();
    }
    return *this;
  }
  CComVariant& operator=(const VARIANT& other) {
    VariantCopy(this, &other);
    return *this;
  }

  HRESULT Clear() { return VariantClear(this); }
  HRESULT Copy(const VARIANT* source) { return VariantCopy(this, source); }
  // Takes over *source (left VT_EMPTY) after clearing this value.
  HRESULT Attach(VARIANT* source) {
    if (source == nullptr) return E_INVALIDARG;
    const HRESULT hr = VariantClear(this);
    if (FAILED(hr)) return hr;
    static_cast<VARIANT&>(*this) = *source;
    VariantInit(source);
    return S_OK;
  }
  // Hands this value over to *target (cleared first) and leaves this one VT_EMPTY.
  HRESULT Detach(VARIANT* target) {
    if (target == nullptr) return E_POINTER;
    const HRESULT hr = VariantClear(target);
    if (FAILED(hr)) return hr;
    *target = *this;
    Init();
    return S_OK;
  }
  HRESULT CopyTo(BSTR* target) const {
    if (target == nullptr) return E_POINTER;
    if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    *target = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstrVal), SysStringByteLen(bstrVal));
    return S_OK;
  }
  // Converts this value (or *source into this value) to kind type.
  HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) {
    return VariantChangeType(this, source == nullptr ? this : source, 0, type);
  }

 private:
  void Init(VARTYPE type = VT_EMPTY) {
    VariantInit(this);
    llVal = 0;
    vt = type;
  }
};
