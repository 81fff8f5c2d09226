// SAFEARRAY: the automation array. The layer makes one-dimensional arrays (vectors) of bytes, numbers, truth values,
// BSTRs, interface pointers and VARIANTs; the array owns its elements and frees them when destroyed.
#pragma once

#include "platform/com/Variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

// The most bytes the elements of one array may take.
inline constexpr ULONGLONG kMaxSafeArrayBytes = 0x7FFFFFF0ull;

// count zeroed elements of kind type, the first at index lowerBound; null for an unsupported kind or no memory.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED (nothing freed) while it is locked. Null is S_OK.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Locks the array and gives the address of its first element; every access is ended by SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
// E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Bounds of dimension 1 (the only one); DISP_E_BADINDEX for any other dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
// A deep copy: BSTRs copied, interfaces AddRef'd, VARIANTs copied with VariantCopy.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
