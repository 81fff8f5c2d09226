/*
 * Stores all menus of the process by handle and finds items in them, by position or by a
 * depth-first search for a command id. Callers hold the table's lock across a lookup and the use
 * of its result, because a place points into a record and is good only until that record or its
 * item list changes.
 */
#include "platform/ui/MenuTable.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform {
namespace {

// Popup menus nest no deeper than this; a menu that holds itself somewhere below is cut off there.
constexpr int kMaxMenuDepth = 32;

}  // namespace

MenuTable& MenuTable::Instance() {
  static MenuTable* const table = new MenuTable;  // outlives the static objects whose destructors destroy menus
  return *table;
}

HMENU MenuTable::Add(bool popup) {
  const auto handle = reinterpret_cast<HMENU>(nextHandle_);
  nextHandle_ += 4;
  // Indexing creates the empty record; the first handle is 0x20000, the next 0x20004.
  menus_[handle].popup = popup;
  return handle;
}

MenuRecord* MenuTable::Find(HMENU menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

void MenuTable::Destroy(HMENU menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return;
  std::vector<MenuItem> items = std::move(it->second.items);
  // The record goes before its popups are visited, so a menu that contains itself is not found a
  // second time and the recursion ends.
  menus_.erase(it);
  for (const MenuItem& item : items) {
    if (item.subMenu) Destroy(item.subMenu);
  }
}

std::optional<MenuItemPlace> MenuTable::Locate(HMENU menu, UINT item, UINT flags) {
  MenuRecord* record = Find(menu);
  if (!record) return std::nullopt;
  std::optional<MenuItemPlace> place;
  if (flags & MF_BYPOSITION) {
    if (item < record->items.size()) place = MenuItemPlace{menu, record, item};
  } else {
    place = LocateCommand(menu, item, 0);
  }
  if (!place) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return place;
}

std::optional<MenuItemPlace> MenuTable::LocateCommand(HMENU menu, UINT id, int depth) {
  // Searches the map directly instead of through Find, so a popup destroyed elsewhere is skipped
  // without setting the invalid-handle error.
  auto it = menus_.find(menu);
  if (it == menus_.end() || depth > kMaxMenuDepth) return std::nullopt;
  MenuRecord& record = it->second;
  for (size_t i = 0; i < record.items.size(); ++i) {
    const MenuItem& item = record.items[i];
    // Popup items never match by id; their contents are searched before the items that follow
    // them.
    if (!item.subMenu && item.id == id) return MenuItemPlace{menu, &record, i};
    if (item.subMenu) {
      if (auto below = LocateCommand(item.subMenu, id, depth + 1)) return below;
    }
  }
  return std::nullopt;
}

}  // namespace platform
