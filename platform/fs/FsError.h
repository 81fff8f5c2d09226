// The Win32 error Windows reports for a failed file-system call on a mapped path.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

namespace platform {

// As Win32ErrorFromErrno, except that a missing name whose folder is missing too is ERROR_PATH_NOT_FOUND.
DWORD FileErrorFromErrno(int err, const std::string& linuxPath);

}  // namespace platform
