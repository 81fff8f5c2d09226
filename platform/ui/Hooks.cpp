#include "platform/ui/Hooks.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowMessages.h"

namespace {

struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC procedure;
  DWORD threadId;
};

// Every thread's hooks, newest first. Hooks run only on their own thread; the table is shared so that one place
// hands out the handles and forgets the hooks of threads that end.
class HookTable {
 public:
  static HookTable& Instance();

  HHOOK Add(int kind, HOOKPROC procedure, DWORD threadId) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto handle = reinterpret_cast<HHOOK>(nextHandle_);
    nextHandle_ += 4;
    hooks_.insert(hooks_.begin(), Hook{handle, kind, procedure, threadId});
    return handle;
  }

  bool Remove(HHOOK handle, DWORD threadId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find_if(hooks_.begin(), hooks_.end(),
                           [&](const Hook& h) { return h.handle == handle && h.threadId == threadId; });
    if (it == hooks_.end()) return false;
    hooks_.erase(it);
    return true;
  }

  void RemoveThread(DWORD threadId) {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(hooks_, [&](const Hook& h) { return h.threadId == threadId; });
  }

  // The thread's hooks of one kind, newest first: a copy, so that a hook that unhooks itself or others does not
  // disturb the walk.
  std::vector<Hook> Chain(int kind, DWORD threadId) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Hook> chain;
    for (const Hook& h : hooks_) {
      if (h.kind == kind && h.threadId == threadId) chain.push_back(h);
    }
    return chain;
  }

  std::optional<Hook> Find(HHOOK handle, DWORD threadId) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Hook& h : hooks_) {
      if (h.handle == handle && h.threadId == threadId) return h;
    }
    return std::nullopt;
  }

 private:
  // Guards hooks_ and nextHandle_.
  std::mutex lock_;
  std::vector<Hook> hooks_;
  // Hook handles are never reused.
  ULONG_PTR nextHandle_ = 0x10000;
};

// Constant-initialised, so that it outlives every object of the libraries above, whose destructors may still
// unhook while the process ends.
constinit HookTable g_hookTable;

HookTable& HookTable::Instance() { return g_hookTable; }

// Made on a thread's first hook; forgets the thread's hooks when the thread ends.
struct ThreadHooksOwner {
  ~ThreadHooksOwner() { HookTable::Instance().RemoveThread(threadId); }
  DWORD threadId = GetCurrentThreadId();
};

LRESULT CallFrom(const std::vector<Hook>& chain, size_t index, int code, WPARAM wParam, LPARAM lParam) {
  return index < chain.size() ? chain[index].procedure(code, wParam, lParam) : 0;
}

LRESULT CallChain(int kind, int code, WPARAM wParam, LPARAM lParam) {
  return CallFrom(HookTable::Instance().Chain(kind, GetCurrentThreadId()), 0, code, wParam, lParam);
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

}  // namespace

HHOOK SetWindowsHookExW(int hookId, HOOKPROC procedure, HINSTANCE /*module*/, DWORD threadId) {
  if ((hookId != WH_CBT && hookId != WH_KEYBOARD && hookId != WH_GETMESSAGE) || procedure == nullptr ||
      (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  thread_local ThreadHooksOwner owner;
  return HookTable::Instance().Add(hookId, procedure, owner.threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  if (!HookTable::Instance().Remove(hook, GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const DWORD thread = GetCurrentThreadId();
  const std::optional<Hook> self = HookTable::Instance().Find(hook, thread);
  if (!self) return 0;
  const std::vector<Hook> chain = HookTable::Instance().Chain(self->kind, thread);
  auto it = std::find_if(chain.begin(), chain.end(), [&](const Hook& h) { return h.handle == hook; });
  return CallFrom(chain, static_cast<size_t>(it - chain.begin()) + 1, code, wParam, lParam);
}

namespace platform {

bool CallCreationHooks(HWND window, LPCREATESTRUCTW create) {
  CBT_CREATEWNDW record{create, nullptr};
  return CallChain(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&record)) != 0;
}

bool PassKeyMessage(const MSG& message) {
  if (!IsKeyMessage(message.message)) return true;
  NoteKeyEvent(static_cast<int>(message.wParam), message.lParam,
               message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN);
  return CallChain(WH_KEYBOARD, HC_ACTION, message.wParam, message.lParam) == 0;
}

void PassRetrievedMessage(MSG* message) {
  CallChain(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(message));
}

}  // namespace platform
