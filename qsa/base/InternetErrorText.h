// The readable texts of error codes: the system's message table, and the Internet (WinINet) layer's.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The system's text for an error code as the system gives it, with its closing "\r\n"; empty for a code the system
// has no text for.
CString GetSystemErrorMessage(DWORD code);
// The message-table entry of the Internet library for the code, with its closing "\r\n"; null for a code it has no
// text for. The library is part of every process; its texts, once read, stay for the process.
LPCWSTR FindInternetErrorMessage(DWORD code);
// The entry without any "\r\n", or "WinINet error: <code>" for a code without an entry.
CString GetWinInetErrorText(DWORD code);
