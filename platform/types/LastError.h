// The calling thread's last Win32 error, as GetLastError and SetLastError keep it.
#pragma once

#include "platform/types/BaseTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
// Maps an errno value to the Win32 error Windows reports for the same failure.
DWORD Win32ErrorFromErrno(int err);
