// The fixed table of 136 languages and locales (English name, code language-country, Windows LCID) and its lookups
// for language choice lists, request headers and elements, and names such as de_DE. A lookup that finds nothing
// gives an empty text or 0.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The number of rows of the table.
inline constexpr UINT kLanguageCount = 136;

// The code or the English name of the row at index; empty beyond the last row.
CString GetLanguageCodeByIndex(UINT index);
CString GetLanguageNameByIndex(UINT index);
// The code of the first row with that LCID.
CString GetLanguageCodeByLcid(LCID lcid);
// The country part of the LCID's code (its only part when it has one), upper or lower case.
CString GetLcidCountryPart(LCID lcid, BOOL upperCase);
// The language part of the LCID's code, lower or upper case.
CString GetLcidLanguagePart(LCID lcid, BOOL lowerCase);
// The LCID of the first row whose code equals code without regard to the case of ASCII letters; 0 for none.
LCID GetLcidForLanguageCode(const CString& code);
