#include "platform/ui/WindowTree.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowRecord;
using platform::WindowTable;

// The longest chain of owners GA_ROOTOWNER follows; SetWindowLongPtrW could make owners refer to each other.
constexpr size_t kMaxOwnerChain = 1000;

HWND Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The list a window lies in: its parent's children, the top-level or the message-only windows.
std::vector<HWND> SiblingsOf(HWND window, bool* found) {
  HWND parent = nullptr;
  bool messageOnly = false;
  *found = WindowTable::Instance().With(window, [&](WindowRecord& r) {
    parent = r.parent;
    messageOnly = r.messageOnly;
  });
  return WindowTable::Instance().Children(messageOnly ? HWND_MESSAGE : parent);
}

bool Matches(HWND window, LPCWSTR className, LPCWSTR windowName) {
  bool matches = false;
  WindowTable::Instance().With(window, [&](WindowRecord& r) {
    const bool classMatches =
        className == nullptr ||
        (IS_INTRESOURCE(className) ? r.windowClass->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                                   : lstrcmpiW(r.windowClass->name.c_str(), className) == 0);
    matches = classMatches && (windowName == nullptr || lstrcmpiW(r.text.c_str(), windowName) == 0);
  });
  return matches;
}

HWND FindAmong(const std::vector<HWND>& windows, HWND after, LPCWSTR className, LPCWSTR windowName) {
  auto it = windows.begin();
  if (after != nullptr) {
    it = std::find(windows.begin(), windows.end(), after);
    if (it == windows.end()) return nullptr;
    ++it;
  }
  for (; it != windows.end(); ++it) {
    if (Matches(*it, className, windowName)) return *it;
  }
  return nullptr;
}

HWND OwnerOf(HWND window) {
  HWND owner = nullptr;
  WindowTable::Instance().With(window, [&](WindowRecord& r) { owner = r.owner; });
  return owner;
}

}  // namespace

HWND GetParent(HWND window) {
  HWND related = nullptr;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) {
        if (r.style & WS_CHILD) {
          related = r.parent;
        } else if (r.style & WS_POPUP) {
          related = r.owner;
        }
      })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  return related;
}

HWND SetParent(HWND child, HWND newParent) {
  HWND oldParent = nullptr;
  const DWORD error = WindowTable::Instance().Reparent(child, newParent, &oldParent);
  return error == ERROR_SUCCESS ? oldParent : Fail(error);
}

BOOL IsChild(HWND parent, HWND window) {
  return parent != nullptr && WindowTable::Instance().IsDescendant(parent, window) ? TRUE : FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
  WindowTable& table = WindowTable::Instance();
  if (!table.Contains(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (relation == GW_OWNER) return OwnerOf(window);
  if (relation == GW_CHILD) {
    const std::vector<HWND> children = table.Children(window);
    return children.empty() ? nullptr : children.front();
  }
  bool found = false;
  const std::vector<HWND> siblings = SiblingsOf(window, &found);
  const auto self = std::find(siblings.begin(), siblings.end(), window);
  if (!found || self == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return self + 1 == siblings.end() ? nullptr : *(self + 1);
    case GW_HWNDPREV:
      return self == siblings.begin() ? nullptr : *(self - 1);
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

HWND GetAncestor(HWND window, UINT relation) {
  WindowTable& table = WindowTable::Instance();
  HWND parent = nullptr;
  if (!table.With(window, [&](WindowRecord& r) { parent = r.parent; })) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  switch (relation) {
    case GA_PARENT:
      return parent;
    case GA_ROOT:
      return table.Root(window);
    case GA_ROOTOWNER: {
      HWND root = table.Root(window);
      for (size_t step = 0; step < kMaxOwnerChain; ++step) {
        const HWND owner = OwnerOf(root);
        if (owner == nullptr || owner == root) break;
        root = table.Root(owner);
      }
      return root;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindAmong(WindowTable::Instance().Children(nullptr), nullptr, className, windowName);
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  WindowTable& table = WindowTable::Instance();
  if (parent != nullptr && parent != HWND_MESSAGE && !table.Contains(parent)) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  std::vector<HWND> candidates = table.Children(parent);
  if (parent == nullptr && childAfter == nullptr) {
    const std::vector<HWND> messageOnly = table.Children(HWND_MESSAGE);
    candidates.insert(candidates.end(), messageOnly.begin(), messageOnly.end());
  }
  return FindAmong(candidates, childAfter, className, windowName);
}

HWND GetDlgItem(HWND dialog, int id) {
  WindowTable& table = WindowTable::Instance();
  if (!table.Contains(dialog)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  for (HWND child : table.Children(dialog)) {
    bool same = false;
    table.With(child, [&](WindowRecord& r) { same = r.id == static_cast<LONG_PTR>(id); });
    if (same) return child;
  }
  return Fail(ERROR_CONTROL_ID_NOT_FOUND);
}

int GetDlgCtrlID(HWND window) {
  int id = 0;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) {
        if (r.style & WS_CHILD) id = static_cast<int>(r.id);
      })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return id;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  DWORD threadId = 0;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) { threadId = r.threadId; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId != nullptr) *processId = GetCurrentProcessId();
  return threadId;
}
