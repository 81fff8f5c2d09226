// Identity of the calling process and thread: ids, the pseudo handles that name them, and the user they run as.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

DWORD GetCurrentProcessId();
// The kernel's thread id, unique among the running threads of the machine.
DWORD GetCurrentThreadId();
// Pseudo handles: they always name the caller, need not be closed, and closing them does nothing.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// The login name of the process's user. *size counts WCHARs with the terminator: on entry the room, on success the
// characters written, on ERROR_INSUFFICIENT_BUFFER the room needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

namespace platform {

// The login name of the process's user ("user" when the system knows none), as GetUserNameW answers it.
std::u16string CurrentUserName();

}  // namespace platform
