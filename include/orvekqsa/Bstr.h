// BSTR: the automation string, a NUL-terminated UTF-16 text preceded by its length in bytes, so it may hold NULs.
// A null BSTR is the empty string.
#pragma once

#include "orvekqsa/BaseTypes.h"

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
