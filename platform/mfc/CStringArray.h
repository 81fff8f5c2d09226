// The class library's array of wide strings, with the members of CArray.
#pragma once

#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"

class CStringArray : public CArray<CString> {};
