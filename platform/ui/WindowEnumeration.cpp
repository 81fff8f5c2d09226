#include "platform/ui/WindowEnumeration.h"

#include <vector>

#include "platform/ui/WindowTable.h"

BOOL EnumChildWindows(HWND parent, WNDENUMPROC visit, LPARAM param) {
  if (visit == nullptr) return FALSE;
  platform::WindowTable& table = platform::WindowTable::Instance();
  std::vector<HWND> windows;
  if (parent == nullptr) {
    windows = table.Children(nullptr);
  } else {
    windows = table.Subtree(parent);
    if (!windows.empty()) windows.erase(windows.begin());
  }
  bool visited = false;
  for (HWND window : windows) {
    if (!table.Contains(window)) continue;
    visited = true;
    if (!visit(window, param)) return FALSE;
  }
  return visited ? TRUE : FALSE;
}
