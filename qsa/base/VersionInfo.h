// The version record of a module file read for the component: string values of its first translation, the
// product's version and name, its language and the short country code of that language. An empty module path means
// the host program's file. Anything missing gives an empty text or 0.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The longest value query ("\StringFileInfo\<lang><cp>\<name>") that is asked.
inline constexpr int kMaxVersionQueryLength = 127;

CString GetVersionInfoString(const CString& modulePath, const CString& valueName);
// ProductVersion without blanks and with "," turned into ".": "2, 9, 36, 798" gives "2.9.36.798".
CString GetProductVersion(const CString& modulePath);
CString GetProductName(const CString& modulePath);
// The language id of the first translation.
LANGID GetVersionInfoLanguage(const CString& modulePath);
// "D", "US", "UK", "F", "NL", "I", "JP", "PL", "ES" or "SKAN" for the languages that have one.
CStringA GetCountryCodeFromModule(const CString& modulePath);
