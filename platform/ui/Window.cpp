#include "platform/ui/Window.h"

#include <map>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowRecord;
using platform::WindowTable;

// Where CW_USEDEFAULT puts a top-level overlapped window, and how large it makes it.
constexpr int kDefaultLeft = 0;
constexpr int kDefaultTop = 0;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

HWND Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

RECT PlaceOf(DWORD style, bool topLevel, int x, int y, int width, int height) {
  const bool overlapped = topLevel && !(style & WS_POPUP);
  if (x == CW_USEDEFAULT) {
    x = overlapped ? kDefaultLeft : 0;
    y = overlapped ? kDefaultTop : 0;
  }
  if (width == CW_USEDEFAULT) {
    width = overlapped ? kDefaultWidth : 0;
    height = overlapped ? kDefaultHeight : 0;
  }
  return RECT{x, y, x + width, y + height};
}

// Drops the queued messages and timers of the windows, in the queues of the threads they belong to.
void ForgetWindows(const std::vector<HWND>& windows) {
  std::map<DWORD, std::vector<HWND>> byThread;
  for (HWND window : windows) {
    WindowTable::Instance().With(window, [&](WindowRecord& r) { byThread[r.threadId].push_back(window); });
  }
  for (const auto& [threadId, list] : byThread) {
    if (auto queue = platform::MessageQueue::OfThread(threadId)) queue->Forget(list);
  }
}

void NotifyParent(HWND window, UINT event) {
  HWND parent = nullptr;
  LONG_PTR id = 0;
  WindowTable::Instance().With(window, [&](WindowRecord& r) {
    if ((r.style & WS_CHILD) && !(r.exStyle & WS_EX_NOPARENTNOTIFY)) parent = r.parent;
    id = r.id;
  });
  if (parent != nullptr) {
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(window));
  }
}

// Tells the new window where it is, as the first showing of a window does.
void ReportFirstPlacement(HWND window) {
  RECT rect{};
  WindowTable::Instance().With(window, [&](WindowRecord& r) { rect = r.rect; });
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  SendMessageW(window, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowTable& table = WindowTable::Instance();
  std::shared_ptr<const platform::WindowClassInfo> windowClass = table.FindClass(className);
  if (windowClass == nullptr) return Fail(ERROR_CANNOT_FIND_WND_CLASS);
  WindowRecord record;
  record.messageOnly = parent == HWND_MESSAGE;
  if (record.messageOnly) parent = nullptr;
  if (parent != nullptr && !table.Contains(parent)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  const bool child = (style & WS_CHILD) != 0;
  if (child && parent == nullptr && !record.messageOnly) return Fail(ERROR_TLW_WITH_WSCHILD);
  if (child) {
    record.parent = parent;
    record.id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parent != nullptr) {
    record.owner = table.Root(parent);
  }
  record.windowClass = windowClass;
  record.threadId = GetCurrentThreadId();
  record.rect = PlaceOf(style, record.parent == nullptr, x, y, width, height);
  record.style = style & ~WS_VISIBLE;
  record.exStyle = exStyle;
  record.procedure = windowClass->procedure;
  record.instance = instance;
  record.extraBytes.assign(static_cast<size_t>(windowClass->windowExtraBytes), 0);
  const RECT place = record.rect;
  // A thread that is ending takes no new windows: nothing would remove them.
  if (platform::MessageQueue::Current()->IsClosed()) return Fail(ERROR_INVALID_THREAD_ID);
  DWORD error = ERROR_SUCCESS;
  const HWND window = table.Insert(std::move(record), &error);
  if (window == nullptr) return Fail(error);

  CREATESTRUCTW create{param,
                       instance,
                       menu,
                       parent,
                       static_cast<int>(place.bottom - place.top),
                       static_cast<int>(place.right - place.left),
                       static_cast<int>(place.top),
                       static_cast<int>(place.left),
                       static_cast<LONG>(style),
                       windowName,
                       className,
                       exStyle};
  if (platform::CallCreationHooks(window, &create)) {
    table.Remove(window);
    return nullptr;
  }
  if (!SendMessageW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    table.Remove(window);
    return nullptr;
  }
  if (SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (!IsWindow(window)) return nullptr;
  ReportFirstPlacement(window);
  NotifyParent(window, WM_CREATE);
  if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
  return IsWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
  WindowTable& table = WindowTable::Instance();
  DWORD owner = 0;
  bool alreadyGoing = false;
  DWORD style = 0;
  if (!table.With(window, [&](WindowRecord& r) {
        owner = r.threadId;
        alreadyGoing = r.destroying;
        style = r.style;
      })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (owner != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (alreadyGoing) return TRUE;
  table.With(window, [](WindowRecord& r) { r.destroying = true; });

  NotifyParent(window, WM_DESTROY);
  if (style & WS_VISIBLE) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (HWND owned : table.OwnedWindows(window)) {
    bool ours = false;
    table.With(owned, [&](WindowRecord& r) { ours = r.threadId == owner; });
    if (ours) DestroyWindow(owned);
  }
  const std::vector<HWND> tree = table.Subtree(window);
  for (HWND member : tree) table.With(member, [](WindowRecord& r) { r.destroying = true; });
  for (HWND member : tree) SendMessageW(member, WM_DESTROY, 0, 0);
  ForgetWindows(tree);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    table.Remove(*it);
  }
  return TRUE;
}

BOOL IsWindow(HWND window) { return window != nullptr && WindowTable::Instance().Contains(window); }
