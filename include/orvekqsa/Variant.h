// VARIANT: the automation value of one of the VT_ kinds below, as addresses, flags and answers cross the browser
// interfaces.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Bstr.h"
#include "orvekqsa/Unknown.h"

// Incomplete types are enough here, because VARIANT holds only pointers to them.
struct IDispatch;
struct SAFEARRAY;

typedef USHORT VARTYPE;
typedef SHORT VARIANT_BOOL;
typedef LONG SCODE;
// Days since 1899-12-30 00:00, the time of day as the fraction.
typedef double DATE;

// True is -1, all 16 bits set, so test a flag against VARIANT_FALSE; comparing it with 1 fails.
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  // Modifier bits are ORed onto a base kind: VT_ARRAY | VT_UI1 is 0x2011, and masking with
  // VT_TYPEMASK gives back 0x11, VT_UI1.
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// vt tells which union member is valid, and the two must be set together. Plain assignment copies
// a pointer member without duplicating the string or adding a reference.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    VARIANT* pvarVal;
    PVOID byref;
  };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

static_assert(sizeof(VARTYPE) == 2 && sizeof(VARIANT_BOOL) == 2);
// Four 2-byte words put the union at offset 8, where separately built callers expect the value.
static_assert(offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8);
