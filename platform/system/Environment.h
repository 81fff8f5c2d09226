// Environment-variable expansion as Windows does it. The variables are the process environment's, except TEMP and
// TMP: a Windows program finds its temporary folder there, and a Linux value of them would be a Linux path, so both
// name the temporary folder GetTempPathW gives (without its trailing "\").
#pragma once

#include "platform/types/BaseTypes.h"

// Replaces each %NAME% of source by the variable's value, matching names without regard to case; a name that is not
// defined stays as written, "%" and all. Returns the characters of the result with its terminator; when that is more
// than size the destination is left alone and the size it needs is returned. 0 with ERROR_INVALID_PARAMETER for a
// null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
