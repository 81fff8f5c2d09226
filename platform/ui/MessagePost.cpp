#include "platform/ui/MessagePost.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTable.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// System messages whose parameters point at records of the sender.
bool CarriesPointers(UINT message) {
  switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

BOOL PostTo(const std::shared_ptr<platform::MessageQueue>& queue, HWND window, UINT message, WPARAM wParam,
            LPARAM lParam) {
  if (CarriesPointers(message)) return Fail(ERROR_MESSAGE_SYNC_ONLY);
  const DWORD error = queue->Post(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // namespace

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return PostTo(platform::MessageQueue::Current(), nullptr, message, wParam, lParam);
  if (window == HWND_BROADCAST) {
    if (CarriesPointers(message)) return Fail(ERROR_MESSAGE_SYNC_ONLY);
    for (HWND each : platform::WindowTable::Instance().Children(nullptr)) PostMessageW(each, message, wParam, lParam);
    return TRUE;
  }
  DWORD owner = 0;
  if (!platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { owner = r.threadId; })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  const auto queue = platform::MessageQueue::OfThread(owner);
  if (queue == nullptr || queue->IsClosed()) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return PostTo(queue, window, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto queue =
      threadId == GetCurrentThreadId() ? platform::MessageQueue::Current() : platform::MessageQueue::OfThread(threadId);
  if (queue == nullptr) return Fail(ERROR_INVALID_THREAD_ID);
  return PostTo(queue, nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { platform::MessageQueue::Current()->PostQuit(exitCode); }

namespace platform {

void WakeMessageWait(DWORD threadId) {
  if (auto queue = MessageQueue::OfThread(threadId)) queue->Wake();
}

}  // namespace platform
