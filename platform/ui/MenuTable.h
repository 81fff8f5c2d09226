// The process's menus: each handle's item list, kept in one table so that a popup item can refer to another menu
// and a search by command can walk into it. The menu calls of Menu.h and PopupMenu.h work on it under its lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Menu.h"

namespace platform {

struct MenuItem {
  // MFT_* bits: separator, bitmap, owner-drawn, breaks, radio check, right justification.
  UINT type = MFT_STRING;
  // MFS_* bits: grayed, disabled, checked, highlighted, default.
  UINT state = MFS_ENABLED;
  UINT id = 0;
  HMENU subMenu = nullptr;
  std::u16string text;
  ULONG_PTR data = 0;
};

struct MenuRecord {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Where an item lives: its menu and its index there.
struct MenuItemPlace {
  HMENU menu;
  MenuRecord* record;
  size_t index;
  MenuItem& Item() const { return record->items[index]; }
};

class MenuTable {
 public:
  static MenuTable& Instance();

  // Held by every caller of the functions below.
  std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(lock_); }

  HMENU Add(bool popup);
  // Null for a handle that is no menu (ERROR_INVALID_MENU_HANDLE is set).
  MenuRecord* Find(HMENU menu);
  // Forgets the menu and, depth first, the menus of its popup items.
  void Destroy(HMENU menu);
  // The item at the position (MF_BYPOSITION in flags), or the first with that command id in the menu or below it,
  // depth first. Nothing (ERROR_MENU_ITEM_NOT_FOUND) when there is none.
  std::optional<MenuItemPlace> Locate(HMENU menu, UINT item, UINT flags);

 private:
  std::optional<MenuItemPlace> LocateCommand(HMENU menu, UINT id, int depth);

  // Guards menus_ and nextHandle_.
  std::mutex lock_;
  std::unordered_map<HMENU, MenuRecord> menus_;
  // Menu handles are never reused, so a stale one stays invalid.
  ULONG_PTR nextHandle_ = 0x20000;
};

}  // namespace platform
