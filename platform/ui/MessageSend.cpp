/*
 * Both entry points pack their arguments into a SendRequest for Send, which looks up the window's
 * thread and either calls the window procedure directly or delivers a shared SentMessage to the
 * other thread's queue. AwaitAnswer then alternates between handling messages sent to the caller
 * and blocking on the caller's own queue, until the message is done or failed or a limit ends the
 * wait. Failures travel back as an error code beside the answer; the entry points turn it into the
 * last error, while Broadcast drops it.
 */
#include "platform/ui/MessageSend.h"

#include <algorithm>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::MessageQueue;
using platform::SentMessage;

constexpr ULONGLONG kWithoutLimit = MessageQueue::kNoDeadline;
// How often a sender that cares whether the receiver hangs looks again, in milliseconds of the platform clock.
constexpr ULONGLONG kHungCheckMs = 50;

struct SendRequest {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT flags;
  // Counted anew for each window of a broadcast, so three silent windows at 200 ms can hold the
  // caller for about 600 ms.
  ULONGLONG timeout;
};

// Waits for another thread's answer, handling the messages sent to the caller meanwhile unless SMTO_BLOCK.
bool AwaitAnswer(MessageQueue* target, const std::shared_ptr<SentMessage>& sent, const SendRequest& request,
                 LRESULT* answer, DWORD* error) {
  const std::shared_ptr<MessageQueue>& self = sent->sender;
  const bool block = request.flags & SMTO_BLOCK;
  const bool watchHung = request.flags & (SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG);
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG deadline = request.timeout == kWithoutLimit ? kWithoutLimit : start + request.timeout;
  while (sent->state < SentMessage::kDone) {
    // Handling a message can take a while, so the state is read again before the thread blocks.
    if (!block && self->HandleSentMessages()) continue;
    const ULONGLONG now = GetTickCount64();
    const bool hung = watchHung && target->IsHung(now);
    const bool limitApplies = !(request.flags & SMTO_NOTIMEOUTIFNOTHUNG) || hung;
    if (((request.flags & SMTO_ABORTIFHUNG) && hung) || (limitApplies && now >= deadline)) {
      // Withdraw fails once the receiver has begun. If it is still running, the caller gives up,
      // and the shared SentMessage lets the receiver finish later; if it finished just now, its
      // outcome is used despite the limit.
      if (target->Withdraw(sent.get()) || sent->state < SentMessage::kDone) {
        *error = ERROR_TIMEOUT;
        return false;
      }
      break;
    }
    platform::WaitFor what;
    what.sent = !block;
    what.reply = sent.get();
    ULONGLONG waitUntil = limitApplies ? deadline : kWithoutLimit;
    // A thread becomes hung by time passing, which wakes nobody, so the wait is sliced: at tick
    // 1000 with deadline 1200 it ends by 1050 and IsHung is asked again.
    if (watchHung) waitUntil = std::min(waitUntil, now + kHungCheckMs);
    self->Wait(what, waitUntil);
  }
  if (sent->state != SentMessage::kDone) {
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  *answer = sent->result;
  return true;
}

bool Send(const SendRequest& request, LRESULT* answer, DWORD* error) {
  DWORD owner = 0;
  if (!platform::WindowTable::Instance().With(request.window, [&](platform::WindowRecord& r) { owner = r.threadId; })) {
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  // The caller's own window needs no queue, and the flags and timeout have no effect here: the
  // call lasts as long as the procedure does.
  if (owner == GetCurrentThreadId()) {
    if (platform::InvokeWindowProc(request.window, request.message, request.wParam, request.lParam, answer)) {
      return true;
    }
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  const std::shared_ptr<MessageQueue> target = MessageQueue::OfThread(owner);
  if (target == nullptr) {
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  if ((request.flags & SMTO_ABORTIFHUNG) && target->IsHung(GetTickCount64())) {
    *error = ERROR_TIMEOUT;
    return false;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->window = request.window;
  sent->message = request.message;
  sent->wParam = request.wParam;
  sent->lParam = request.lParam;
  sent->sender = MessageQueue::Current();
  // The thread may have ended since OfThread found its queue; the shared pointer keeps the queue
  // object valid, and Deliver reports the end.
  if (!target->Deliver(sent)) {
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return false;
  }
  return AwaitAnswer(target.get(), sent, request, answer, error);
}

// Sends the request to every top-level window in turn.
void Broadcast(SendRequest request) {
  for (HWND each : platform::WindowTable::Instance().Children(nullptr)) {
    request.window = each;
    LRESULT answer = 0;
    DWORD error = ERROR_SUCCESS;
    Send(request, &answer, &error);
  }
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    Broadcast(SendRequest{window, message, wParam, lParam, SMTO_NORMAL, kWithoutLimit});
    return 0;
  }
  LRESULT answer = 0;
  DWORD error = ERROR_SUCCESS;
  if (Send(SendRequest{window, message, wParam, lParam, SMTO_NORMAL, kWithoutLimit}, &answer, &error)) {
    return answer;
  }
  SetLastError(error);
  return 0;
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
  if (window == HWND_BROADCAST) {
    Broadcast(SendRequest{window, message, wParam, lParam, flags, timeout});
    if (result != nullptr) *result = 0;
    return 1;
  }
  LRESULT answer = 0;
  DWORD error = ERROR_SUCCESS;
  // On failure *result is left as it was.
  if (!Send(SendRequest{window, message, wParam, lParam, flags, timeout}, &answer, &error)) {
    SetLastError(error);
    return 0;
  }
  if (result != nullptr) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}
