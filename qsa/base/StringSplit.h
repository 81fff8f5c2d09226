// Cutting a text into the tokens between delimiter characters.
#pragma once

#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"

// Empties out, then appends the maximal runs of characters of text that are not in delimiters, in text order, so
// adjacent delimiters give no empty token. With trim each token loses its leading and trailing white space (a token
// of blanks then stays as an empty string). text may be a string-resource id; null or empty text gives no tokens,
// null or empty delimiters the whole text as one token.
void SplitString(CStringArray& out, LPCWSTR text, BOOL trim, LPCWSTR delimiters);
