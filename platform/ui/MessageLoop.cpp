#include "platform/ui/MessageLoop.h"

#include <algorithm>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::MessageFilter;
using platform::MessageQueue;

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// Fills the filter; false with the last error set when the filter window is not one of the thread's.
bool MakeFilter(HWND window, UINT first, UINT last, UINT flags, MessageFilter* filter) {
  filter->window = window;
  filter->first = first;
  filter->last = last;
  if (const UINT kinds = flags >> 16; kinds != 0) {
    filter->posted = (kinds & (QS_POSTMESSAGE | QS_INPUT)) != 0;
    filter->timers = (kinds & QS_TIMER) != 0;
    filter->sent = (kinds & QS_SENDMESSAGE) != 0;
  }
  if (window == nullptr || window == kThreadMessagesOnly) return true;
  DWORD owner = 0;
  if (!platform::WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { owner = r.threadId; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (owner != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return false;
  }
  filter->windows = platform::WindowTable::Instance().Subtree(window);
  return true;
}

// The character a key gives, or 0 for a key that gives none.
WCHAR CharacterOf(UINT key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (key >= 'A' && key <= 'Z') {
    if (control) return static_cast<WCHAR>(key - 'A' + 1);
    const bool upper = shift != ((GetKeyState(VK_CAPITAL) & 1) != 0);
    return static_cast<WCHAR>(upper ? key : key - 'A' + 'a');
  }
  if (key >= '0' && key <= '9') {
    static constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";
    return shift ? kShiftedDigits[key - '0'] : static_cast<WCHAR>(key);
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<WCHAR>(u'0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

// Takes the first message the filter accepts out of the queue, past the key messages a keyboard hook drops, as the
// message hooks leave it.
bool Take(MessageQueue& queue, const MessageFilter& filter, MSG* message, ULONGLONG* nextTimer) {
  while (queue.Retrieve(filter, true, message, nextTimer)) {
    if (platform::PassKeyMessage(*message)) {
      platform::PassRetrievedMessage(message);
      return true;
    }
  }
  return false;
}

}  // namespace

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags) {
  MessageFilter filter;
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!MakeFilter(window, first, last, removeFlags, &filter)) return FALSE;
  const auto queue = MessageQueue::Current();
  if (filter.sent) queue->HandleSentMessages();
  if ((removeFlags & PM_REMOVE) != 0) return Take(*queue, filter, message, nullptr) ? TRUE : FALSE;
  return queue->Retrieve(filter, false, message, nullptr) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
  MessageFilter filter;
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!MakeFilter(window, first, last, 0, &filter)) return -1;
  const auto queue = MessageQueue::Current();
  platform::WaitFor what;
  what.posted = true;
  what.sent = true;
  for (;;) {
    queue->HandleSentMessages();
    ULONGLONG nextTimer = MessageQueue::kNoDeadline;
    if (Take(*queue, filter, message, &nextTimer)) return message->message == WM_QUIT ? 0 : 1;
    if (queue->IsClosed()) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return -1;
    }
    queue->Wait(what, nextTimer);
  }
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  const UINT kind = message->message;
  if (kind != WM_KEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYDOWN && kind != WM_SYSKEYUP) return FALSE;
  const WCHAR character = kind == WM_KEYUP || kind == WM_SYSKEYUP ? 0 : CharacterOf(static_cast<UINT>(message->wParam));
  if (character != 0) {
    const UINT charMessage = kind == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    MessageQueue::Current()->Post(
        MSG{message->hwnd, charMessage, character, message->lParam, message->time, message->pt}, true);
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr) return 0;
  const auto queue = MessageQueue::Current();
  if (message->message == WM_TIMER && message->lParam != 0) {
    const auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    if (queue->IsTimerProcedure(message->hwnd, message->wParam, procedure)) {
      procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
      return 0;
    }
  }
  if (message->hwnd == nullptr) return 0;
  DWORD owner = 0;
  if (!platform::WindowTable::Instance().With(message->hwnd, [&](platform::WindowRecord& r) { owner = r.threadId; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (owner != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  LRESULT result = 0;
  platform::InvokeWindowProc(message->hwnd, message->message, message->wParam, message->lParam, &result);
  return result;
}

BOOL WaitMessage() {
  const auto queue = MessageQueue::Current();
  platform::WaitFor what;
  what.posted = true;
  what.sent = true;
  for (;;) {
    queue->HandleSentMessages();
    ULONGLONG nextTimer = MessageQueue::kNoDeadline;
    if (queue->HasUnseen(&nextTimer)) return TRUE;
    if (queue->IsClosed()) return FALSE;
    queue->Wait(what, nextTimer);
  }
}

namespace platform {

PumpResult PumpMessagesWhile(const std::function<bool()>& keepWaiting, DWORD timeout) {
  const ULONGLONG deadline = timeout == INFINITE ? MessageQueue::kNoDeadline : GetTickCount64() + timeout;
  const auto queue = MessageQueue::Current();
  const MessageFilter everything;
  WaitFor what;
  what.posted = true;
  what.sent = true;
  what.wake = true;
  what.poll = true;
  for (;;) {
    if (!keepWaiting()) return PumpResult::kConditionMet;
    queue->HandleSentMessages();
    MSG message{};
    ULONGLONG nextTimer = MessageQueue::kNoDeadline;
    if (Take(*queue, everything, &message, &nextTimer)) {
      if (message.message == WM_QUIT) {
        queue->PostQuit(static_cast<int>(message.wParam));
        return PumpResult::kQuit;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (GetTickCount64() >= deadline && keepWaiting()) return PumpResult::kTimedOut;
      continue;
    }
    if (!keepWaiting()) return PumpResult::kConditionMet;
    if (GetTickCount64() >= deadline) return PumpResult::kTimedOut;
    if (queue->IsClosed()) return PumpResult::kQuit;
    queue->Wait(what, std::min(deadline, nextTimer));
  }
}

}  // namespace platform
