// The process's table of window classes and windows: what each HWND stands for (class, text, parent, owner, place,
// styles, owning thread, children in z order) and which window is in the foreground. It only keeps records; it
// never calls a window procedure, so its lock is never held while one runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/WindowTypes.h"

namespace platform {

// One registered window class; the record is shared by the windows of the class and never changes.
struct WindowClassInfo {
  ATOM atom = 0;
  std::u16string name;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  int classExtraBytes = 0;
  int windowExtraBytes = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // A menu named by number keeps the number as its pointer value; a named one points into menuNameText.
  LPCWSTR menuName = nullptr;
  std::u16string menuNameText;
};

struct WindowRecord {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClassInfo> windowClass;
  DWORD threadId = 0;
  // Null for top-level and message-only windows.
  HWND parent = nullptr;
  // The top-level window a top-level window belongs to, or null.
  HWND owner = nullptr;
  bool messageOnly = false;
  // Topmost first.
  std::vector<HWND> children;
  std::u16string text;
  // In the parent's client coordinates; top-level windows in screen coordinates. The layer draws no frames, so
  // the client area is the whole window.
  RECT rect{};
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extraBytes;
  // What WM_SETFONT and WM_SETICON gave the window; the window does not own them.
  HFONT font = nullptr;
  HICON smallIcon = nullptr;
  HICON bigIcon = nullptr;
  // Set once DestroyWindow has begun on it: it takes no new children and is not destroyed twice.
  bool destroying = false;
};

class WindowTable {
 public:
  static WindowTable& Instance();

  // The class's atom, or 0 with *error set (ERROR_CLASS_ALREADY_EXISTS).
  ATOM AddClass(WindowClassInfo info, DWORD* error);
  // By name (without regard to case) or by atom (MAKEINTATOM); null when none is registered.
  std::shared_ptr<const WindowClassInfo> FindClass(LPCWSTR nameOrAtom) const;
  // ERROR_SUCCESS, ERROR_CLASS_DOES_NOT_EXIST or ERROR_CLASS_HAS_WINDOWS.
  DWORD RemoveClass(LPCWSTR nameOrAtom);

  // Gives the record a new handle (never reused) and links it below its parent (children go below their siblings,
  // so they enumerate in creation order) or on top of the top-level or message-only windows. Null with *error set
  // when the parent is gone or being destroyed.
  HWND Insert(WindowRecord record, DWORD* error);
  // Unlinks and forgets the window and any window still below it; windows they owned lose their owner, and the
  // foreground is cleared if it was one of them.
  void Remove(HWND window);
  // Forgets every window of a thread that has ended, with the windows below them, without any message.
  void RemoveWindowsOfThread(DWORD threadId);

  // Calls visit(WindowRecord&) under the table's lock; false when no such window. visit must not call back into
  // the table or into a window procedure.
  template <class Visit>
  bool With(HWND window, Visit&& visit);
  bool Contains(HWND window) const;

  // In z order. Null lists the top-level windows, HWND_MESSAGE the message-only ones.
  std::vector<HWND> Children(HWND parent) const;
  // The window and all windows below it, each parent before its children.
  std::vector<HWND> Subtree(HWND root) const;
  // The top-level windows whose owner is this window.
  std::vector<HWND> OwnedWindows(HWND owner) const;
  bool IsDescendant(HWND ancestor, HWND window) const;
  // The top-level window above this one (itself when it is top-level); null when no such window.
  HWND Root(HWND window) const;

  // Moves the window below a new parent (null: top-level, HWND_MESSAGE: message-only), on top of its new
  // siblings. ERROR_SUCCESS, or ERROR_INVALID_WINDOW_HANDLE / ERROR_INVALID_PARAMETER (the new parent is the window
  // or below it).
  DWORD Reparent(HWND window, HWND newParent, HWND* oldParent);
  // Places the window among its siblings: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or after a sibling.
  void Restack(HWND window, HWND insertAfter);

  HWND Foreground() const;
  void SetForeground(HWND window);

 private:
  WindowTable() = default;
  WindowRecord* Find(HWND window);
  const WindowRecord* Find(HWND window) const;
  std::vector<HWND>* SiblingsOf(const WindowRecord& record);
  void Unlink(const WindowRecord& record);
  void RemoveLocked(const std::vector<HWND>& doomed);
  void SubtreeLocked(HWND root, std::vector<HWND>* out) const;
  const WindowClassInfo* FindClassLocked(LPCWSTR nameOrAtom) const;

  // Guards the classes, the window records, the top-level and message-only lists, the foreground window and the
  // handle and atom counters.
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<const WindowClassInfo>> classes_;
  ATOM nextAtom_ = 0xC000;
  std::unordered_map<HWND, WindowRecord> windows_;
  std::vector<HWND> topLevel_;
  std::vector<HWND> messageOnly_;
  HWND foreground_ = nullptr;
  // Handle values are never reused, so a stale handle never reaches a window made later.
  ULONG_PTR nextHandle_ = 0x20000;
};

template <class Visit>
bool WindowTable::With(HWND window, Visit&& visit) {
  std::lock_guard<std::mutex> hold(lock_);
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  visit(*record);
  return true;
}

}  // namespace platform
