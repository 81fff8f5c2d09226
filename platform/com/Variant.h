// The life-cycle functions of VARIANT (its kinds and record come from the public header, shared with the host) and the
// type conversions of VariantChangeType.
#pragma once

#include "orvekqsa/Variant.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

// Flags of VariantChangeType: VARIANT_ALPHABOOL makes a VT_BOOL "True"/"False" instead of "-1"/"0".
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

#define V_VT(v) ((v)->vt)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_R8(v) ((v)->dblVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)

// Sets the kind to VT_EMPTY without looking at the old content.
void VariantInit(VARIANT* value);
// Frees what the value owns (BSTR, interface reference, array) and leaves VT_EMPTY; a by-reference value owns
// nothing. DISP_E_BADVARTYPE (value untouched) for a kind this layer does not know.
HRESULT VariantClear(VARIANT* value);
// Clears dest, then makes it a deep copy of source (new BSTR, AddRef'd interface, copied array); dest may be source.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Converts source into kind type, into dest (which may be source). Supported: between VT_EMPTY, the integer kinds,
// VT_R8, VT_BOOL and VT_BSTR; VT_NULL only to itself; interfaces and arrays only to their own kind.
// DISP_E_TYPEMISMATCH for an impossible conversion, DISP_E_OVERFLOW for a number out of range; dest untouched then.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE type);
// The same; the locale is ignored: numbers and truth values are written and read the invariant way.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID locale, USHORT flags, VARTYPE type);
