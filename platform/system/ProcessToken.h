// The access token of the calling process, as far as the component asks it: whether it is elevated, which on
// Linux means running as the superuser (effective user id 0).
#pragma once

#include "platform/types/BaseTypes.h"

#define TOKEN_QUERY 0x0008u

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenElevationType = 18, TokenElevation = 20 };

struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};

// Only the current process (its pseudo handle); other handles fail with ERROR_INVALID_HANDLE. The token is a
// handle for CloseHandle and keeps the effective user of the moment it was opened.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// Only TokenElevation; other classes fail with ERROR_INVALID_PARAMETER, a buffer smaller than the record with
// ERROR_INSUFFICIENT_BUFFER (*returnLength says the size needed).
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                         DWORD informationLength, PDWORD returnLength);
