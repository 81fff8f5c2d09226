// The readable text of an Internet (WinINet) error code, from the Internet layer's message table.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The message-table entry of the Internet layer for the code, with its closing "\r\n"; null for a code it has no
// text for. The layer is linked into the process, so its table is always there.
LPCWSTR FindInternetErrorMessage(DWORD code);
// The entry without any "\r\n", or "WinINet error: <code>" for a code without an entry.
CString GetWinInetErrorText(DWORD code);
