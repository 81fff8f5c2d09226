#include "platform/com/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The descriptor handed out, preceded by the element kind it was made for.
struct ArrayBlock {
  VARTYPE type;
  SAFEARRAY array;
};

ArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<BYTE*>(array) - offsetof(ArrayBlock, array));
}

ULONG ElementSize(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

USHORT FeaturesOf(VARTYPE type) {
  switch (type) {
    case VT_BSTR:
      return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
      return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
      return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
      return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
      return FADF_HAVEVARTYPE;
  }
}

// Releases what the elements own and zeroes them.
void ClearElements(SAFEARRAY* array) {
  const ULONG count = array->rgsabound[0].cElements;
  if (array->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(array->pvData);
    for (ULONG i = 0; i < count; ++i) SysFreeString(items[i]);
  } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* items = static_cast<IUnknown**>(array->pvData);
    for (ULONG i = 0; i < count; ++i) {
      if (items[i] != nullptr) items[i]->Release();
    }
  } else if (array->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(array->pvData);
    for (ULONG i = 0; i < count; ++i) VariantClear(&items[i]);
  }
  std::memset(array->pvData, 0, static_cast<size_t>(count) * array->cbElements);
}

// Copies the elements of source into the zeroed elements of target (same kind and count).
HRESULT CopyElements(SAFEARRAY* source, SAFEARRAY* target) {
  const ULONG count = source->rgsabound[0].cElements;
  if (source->fFeatures & FADF_BSTR) {
    auto* from = static_cast<BSTR*>(source->pvData);
    auto* to = static_cast<BSTR*>(target->pvData);
    for (ULONG i = 0; i < count; ++i) {
      if (from[i] == nullptr) continue;
      to[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(from[i]), SysStringByteLen(from[i]));
      if (to[i] == nullptr) return E_OUTOFMEMORY;
    }
  } else if (source->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* from = static_cast<IUnknown**>(source->pvData);
    auto* to = static_cast<IUnknown**>(target->pvData);
    for (ULONG i = 0; i < count; ++i) {
      to[i] = from[i];
      if (to[i] != nullptr) to[i]->AddRef();
    }
  } else if (source->fFeatures & FADF_VARIANT) {
    auto* from = static_cast<VARIANT*>(source->pvData);
    auto* to = static_cast<VARIANT*>(target->pvData);
    for (ULONG i = 0; i < count; ++i) {
      const HRESULT hr = VariantCopy(&to[i], &from[i]);
      if (FAILED(hr)) return hr;
    }
  } else {
    std::memcpy(target->pvData, source->pvData, static_cast<size_t>(count) * source->cbElements);
  }
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
  const ULONG size = ElementSize(type);
  if (size == 0 || static_cast<ULONGLONG>(count) * size > kMaxSafeArrayBytes) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (block == nullptr) return nullptr;
  // One byte more than needed keeps an empty array's data pointer valid.
  block->array.pvData = std::calloc(static_cast<size_t>(count) * size + 1, 1);
  if (block->array.pvData == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->type = type;
  block->array.cDims = 1;
  block->array.fFeatures = FeaturesOf(type);
  block->array.cbElements = size;
  block->array.rgsabound[0].cElements = count;
  block->array.rgsabound[0].lLbound = lowerBound;
  if (type == VT_VARIANT) {
    auto* items = static_cast<VARIANT*>(block->array.pvData);
    for (ULONG i = 0; i < count; ++i) VariantInit(&items[i]);
  }
  return &block->array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(array);
  std::free(array->pvData);
  std::free(BlockOf(array));
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(array->rgsabound[0].lLbound + static_cast<LONGLONG>(array->rgsabound[0].cElements) - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (array == nullptr || type == nullptr) return E_INVALIDARG;
  *type = BlockOf(array)->type;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (array == nullptr || copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  SAFEARRAY* result =
      SafeArrayCreateVector(BlockOf(array)->type, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
  if (result == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = CopyElements(array, result);
  if (FAILED(hr)) {
    SafeArrayDestroy(result);
    return hr;
  }
  *copy = result;
  return S_OK;
}
