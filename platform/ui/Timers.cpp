#include "platform/ui/Timers.h"

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowTable.h"

namespace {

// The thread a window belongs to; false when it is gone.
bool OwnerOf(HWND window, DWORD* threadId) {
  return platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { *threadId = r.threadId; });
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure) {
  if (window != nullptr) {
    DWORD owner = 0;
    if (!OwnerOf(window, &owner)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (owner != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  if (!platform::MessageQueue::Current()->SetTimer(window, &id, interval, procedure)) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return 0;
  }
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<platform::MessageQueue> queue;
  if (window == nullptr) {
    queue = platform::MessageQueue::Current();
  } else {
    DWORD owner = 0;
    if (!OwnerOf(window, &owner)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = platform::MessageQueue::OfThread(owner);
  }
  if (queue == nullptr || !queue->KillTimer(window, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
