// Waiting on kernel objects that can be signalled, such as processes. Time-outs run on the real monotonic clock, as
// Sleep does, also while a test clock is set.
#pragma once

#include "platform/kernel/Handle.h"
#include "platform/types/BaseTypes.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// The access right every wait needs.
#define SYNCHRONIZE 0x00100000u

// WAIT_OBJECT_0 once the object is signalled, WAIT_TIMEOUT when the time passed first (INFINITE waits without end),
// WAIT_FAILED with the last error set (ERROR_INVALID_HANDLE for a handle that names nothing one can wait on).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

namespace platform {

// Base of the objects WaitForSingleObject accepts.
class WaitableObject : public KernelObject {
 public:
  // As WaitForSingleObject answers for this object.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace platform
