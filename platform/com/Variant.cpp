#include "platform/com/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <strings.h>

#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"
#include "platform/types/WideString.h"

namespace {

bool IsScalarKind(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// A value on its way between two kinds: a whole number, a real number or a text.
struct Scalar {
  enum class Kind { Signed, Unsigned, Real, Text } kind = Kind::Signed;
  LONGLONG s = 0;
  ULONGLONG u = 0;
  double r = 0;
  std::u16string text;
};

// Reads the value of a scalar or text source; DISP_E_TYPEMISMATCH for null, interfaces and arrays.
HRESULT ReadScalar(const VARIANT& v, Scalar* out) {
  switch (v.vt) {
    case VT_EMPTY: out->s = 0; return S_OK;
    case VT_I1: out->s = v.cVal; return S_OK;
    case VT_UI1: out->s = v.bVal; return S_OK;
    case VT_I2: out->s = v.iVal; return S_OK;
    case VT_UI2: out->s = v.uiVal; return S_OK;
    case VT_I4: out->s = v.lVal; return S_OK;
    case VT_INT: out->s = v.intVal; return S_OK;
    case VT_UI4: out->s = v.ulVal; return S_OK;
    case VT_UINT: out->s = v.uintVal; return S_OK;
    case VT_I8: out->s = v.llVal; return S_OK;
    case VT_BOOL: out->s = v.boolVal == VARIANT_FALSE ? 0 : -1; return S_OK;
    case VT_UI8:
      out->kind = Scalar::Kind::Unsigned;
      out->u = v.ullVal;
      return S_OK;
    case VT_R8:
      out->kind = Scalar::Kind::Real;
      out->r = v.dblVal;
      return S_OK;
    case VT_R4:
      out->kind = Scalar::Kind::Real;
      out->r = v.fltVal;
      return S_OK;
    case VT_BSTR:
      out->kind = Scalar::Kind::Text;
      out->text.assign(BstrView(v.bstrVal));
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

std::string Trimmed(const std::u16string& text) {
  std::string narrow = Utf16ToUtf8(text);
  const size_t first = narrow.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return narrow.substr(first, narrow.find_last_not_of(" \t\r\n") - first + 1);
}

// A text as a number: a whole decimal number exactly, anything else through strtod.
HRESULT ParseNumber(const std::u16string& text, Scalar* out) {
  const std::string narrow = Trimmed(text);
  if (narrow.empty()) return DISP_E_TYPEMISMATCH;
  char* end = nullptr;
  errno = 0;
  if (narrow.find_first_of(".eE") == std::string::npos) {
    if (narrow[0] == '-') {
      out->kind = Scalar::Kind::Signed;
      out->s = std::strtoll(narrow.c_str(), &end, 10);
    } else {
      out->kind = Scalar::Kind::Unsigned;
      out->u = std::strtoull(narrow.c_str(), &end, 10);
    }
    if (*end != '\0') return DISP_E_TYPEMISMATCH;
    return errno == ERANGE ? DISP_E_OVERFLOW : S_OK;
  }
  out->kind = Scalar::Kind::Real;
  out->r = std::strtod(narrow.c_str(), &end);
  if (*end != '\0' || std::isnan(out->r)) return DISP_E_TYPEMISMATCH;
  return errno == ERANGE ? DISP_E_OVERFLOW : S_OK;
}

// The value as a whole number within [low, high]; real numbers round half to even, as automation rounds.
HRESULT ToWhole(const Scalar& value, long double low, long double high, long double* out) {
  long double number = 0;
  switch (value.kind) {
    case Scalar::Kind::Signed: number = static_cast<long double>(value.s); break;
    case Scalar::Kind::Unsigned: number = static_cast<long double>(value.u); break;
    case Scalar::Kind::Real: number = std::nearbyint(static_cast<long double>(value.r)); break;
    case Scalar::Kind::Text: return DISP_E_TYPEMISMATCH;
  }
  if (number < low || number > high) return DISP_E_OVERFLOW;
  *out = number;
  return S_OK;
}

template <class T>
HRESULT StoreWhole(const Scalar& value, T* target) {
  long double number = 0;
  const HRESULT hr = ToWhole(value, static_cast<long double>(std::numeric_limits<T>::min()),
                             static_cast<long double>(std::numeric_limits<T>::max()), &number);
  if (SUCCEEDED(hr)) *target = static_cast<T>(number);
  return hr;
}

std::u16string NumberText(const Scalar& value) {
  char buffer[64];
  switch (value.kind) {
    case Scalar::Kind::Signed: std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value.s)); break;
    case Scalar::Kind::Unsigned:
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value.u));
      break;
    case Scalar::Kind::Real: std::snprintf(buffer, sizeof buffer, "%.15G", value.r); break;
    case Scalar::Kind::Text: return value.text;
  }
  return Utf8ToUtf16(buffer);
}

HRESULT ToText(const VARIANT& source, const Scalar& value, USHORT flags, VARIANT* result) {
  std::u16string text;
  if (source.vt == VT_BOOL) {
    const bool truth = source.boolVal != VARIANT_FALSE;
    if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
      text = truth ? u"True" : u"False";
    } else {
      text = truth ? u"-1" : u"0";
    }
  } else if (source.vt != VT_EMPTY) {
    text = NumberText(value);
  }
  result->bstrVal = BstrFromView(text);
  return result->bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT ToBool(const Scalar& value, VARIANT* result) {
  bool truth = false;
  if (value.kind == Scalar::Kind::Text) {
    const std::string narrow = Trimmed(value.text);
    if (strcasecmp(narrow.c_str(), "true") == 0) {
      truth = true;
    } else if (strcasecmp(narrow.c_str(), "false") != 0) {
      Scalar number;
      const HRESULT hr = ParseNumber(value.text, &number);
      if (FAILED(hr)) return hr;
      truth = number.s != 0 || number.u != 0 || number.r != 0;
    }
  } else {
    truth = value.s != 0 || value.u != 0 || value.r != 0;
  }
  result->boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToNumber(const Scalar& source, VARTYPE type, VARIANT* result) {
  Scalar value = source;
  if (value.kind == Scalar::Kind::Text) {
    const HRESULT hr = ParseNumber(source.text, &value);
    if (FAILED(hr)) return hr;
  }
  switch (type) {
    case VT_I1: return StoreWhole(value, &result->cVal);
    case VT_UI1: return StoreWhole(value, &result->bVal);
    case VT_I2: return StoreWhole(value, &result->iVal);
    case VT_UI2: return StoreWhole(value, &result->uiVal);
    case VT_I4: return StoreWhole(value, &result->lVal);
    case VT_INT: return StoreWhole(value, &result->intVal);
    case VT_UI4: return StoreWhole(value, &result->ulVal);
    case VT_UINT: return StoreWhole(value, &result->uintVal);
    case VT_I8: return StoreWhole(value, &result->llVal);
    case VT_UI8: return StoreWhole(value, &result->ullVal);
    case VT_R8:
      result->dblVal = value.kind == Scalar::Kind::Real       ? value.r
                       : value.kind == Scalar::Kind::Unsigned ? static_cast<double>(value.u)
                                                              : static_cast<double>(value.s);
      return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// An interface value as the other interface kind, by QueryInterface.
HRESULT ToInterface(const VARIANT& source, VARTYPE type, VARIANT* result) {
  if (source.punkVal == nullptr) {
    result->punkVal = nullptr;
    return S_OK;
  }
  void* out = nullptr;
  const HRESULT hr = source.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &out);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  result->punkVal = static_cast<IUnknown*>(out);
  return S_OK;
}

HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE type, VARIANT* result) {
  if (type == VT_EMPTY) return S_OK;
  const bool sourceIsInterface = source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH;
  if (type == VT_UNKNOWN || type == VT_DISPATCH) {
    return sourceIsInterface ? ToInterface(source, type, result) : DISP_E_TYPEMISMATCH;
  }
  Scalar value;
  const HRESULT hr = ReadScalar(source, &value);
  if (FAILED(hr)) return hr;
  if (type == VT_BSTR) return ToText(source, value, flags, result);
  if (type == VT_BOOL) return ToBool(value, result);
  return ToNumber(value, type, result);
}

}  // namespace

void VariantInit(VARIANT* value) {
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (value->vt & VT_BYREF) {
    VariantInit(value);
    return S_OK;
  }
  if (value->vt & VT_ARRAY) {
    const HRESULT hr = SafeArrayDestroy(value->parray);
    if (FAILED(hr)) return hr;
  } else if (value->vt == VT_BSTR) {
    SysFreeString(value->bstrVal);
  } else if (value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) {
    if (value->punkVal != nullptr) value->punkVal->Release();
  } else if (!IsScalarKind(value->vt)) {
    return DISP_E_BADVARTYPE;
  }
  VariantInit(value);
  value->llVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (dest == source) return S_OK;
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal), SysStringByteLen(source->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if (source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) {
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
    } else if (!IsScalarKind(source->vt)) {
      return DISP_E_BADVARTYPE;
    }
  }
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE type) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (source->vt == type) return VariantCopy(dest, source);
  if (source->vt == VT_NULL || type == VT_NULL) return DISP_E_TYPEMISMATCH;
  if ((source->vt | type) & (VT_ARRAY | VT_BYREF)) return DISP_E_TYPEMISMATCH;
  VARIANT result;
  VariantInit(&result);
  result.llVal = 0;
  result.vt = type;
  HRESULT hr = Convert(*source, flags, type, &result);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID, USHORT flags, VARTYPE type) {
  return VariantChangeType(dest, source, flags, type);
}
