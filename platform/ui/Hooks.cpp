#include "platform/ui/Hooks.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC procedure;
};

// The calling thread's WH_CBT hooks, newest first.
thread_local std::vector<Hook> t_hooks;

// Hook handles are never reused.
std::atomic<ULONG_PTR> g_nextHook{0x10000};

LRESULT CallFrom(size_t index, int code, WPARAM wParam, LPARAM lParam) {
  // A copy, so that a hook that unhooks itself or others does not disturb the walk.
  const std::vector<Hook> chain = t_hooks;
  return index < chain.size() ? chain[index].procedure(code, wParam, lParam) : 0;
}

}  // namespace

HHOOK SetWindowsHookExW(int hookId, HOOKPROC procedure, HINSTANCE /*module*/, DWORD threadId) {
  if (hookId != WH_CBT || procedure == nullptr || (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto handle = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
  t_hooks.insert(t_hooks.begin(), Hook{handle, procedure});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(t_hooks.begin(), t_hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == t_hooks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto it = std::find_if(t_hooks.begin(), t_hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == t_hooks.end()) return 0;
  return CallFrom(static_cast<size_t>(it - t_hooks.begin()) + 1, code, wParam, lParam);
}

namespace platform {

bool CallCreationHooks(HWND window, LPCREATESTRUCTW create) {
  if (t_hooks.empty()) return false;
  CBT_CREATEWNDW record{create, nullptr};
  return CallFrom(0, HCBT_CREATEWND, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&record)) != 0;
}

}  // namespace platform
