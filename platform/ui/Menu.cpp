/*
 * Implements the menu calls as short transactions on the shared MenuTable. A call takes the
 * table's lock, resolves a handle and a position or command id to a place, then reads or changes
 * the item there. New contents are built in a separate MenuItem and stored only once they prove
 * valid, so a failed call leaves the menu's items as they were. The helpers that build and insert
 * items rely on the caller's lock, and because the mutex is not recursive, a call that forwards to
 * another must not hold it.
 */
#include "platform/ui/Menu.h"

#include <algorithm>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MenuTable.h"

using platform::MenuItem;
using platform::MenuItemPlace;
using platform::MenuRecord;
using platform::MenuTable;

namespace {

// These two masks split one flags word into kind and state. Bits that only steer a call, such as
// MF_BYPOSITION and MF_POPUP, are in neither and so are not stored in an item.
constexpr UINT kTypeFlags = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK |
                            MFT_RADIOCHECK | MF_RIGHTJUSTIFY;
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kNoItem = static_cast<UINT>(-1);

// The item that AppendMenuW and its relatives describe with flags, new item and text; false with
// ERROR_INVALID_MENU_HANDLE for a popup that is no menu.
bool ItemOf(MenuTable& table, UINT flags, UINT_PTR newItem, LPCWSTR text, MenuItem* item) {
  item->type = flags & kTypeFlags;
  item->state = flags & kStateFlags;
  item->subMenu = nullptr;
  item->id = 0;
  if (flags & MF_POPUP) {
    // With MF_POPUP the newItem value is a menu handle rather than a command id, and the item's id
    // stays 0.
    item->subMenu = reinterpret_cast<HMENU>(newItem);
    if (!table.Find(item->subMenu)) return false;
  } else {
    item->id = static_cast<UINT>(newItem);
  }
  // For separators, bitmaps and owner-drawn items the text argument is not read as a string.
  const bool hasText = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text;
  item->text = hasText ? text : u"";
  return true;
}

// Expects the table's lock to be held, as InsertMenuW and InsertMenuItemW do.
BOOL InsertItem(HMENU menu, UINT position, UINT flags, MenuItem item) {
  MenuTable& table = MenuTable::Instance();
  MenuRecord* record = table.Find(menu);
  if (!record) return FALSE;
  MenuRecord* target = record;
  size_t index = record->items.size();
  if (flags & MF_BYPOSITION) {
    // Positions past the end are cut to the item count: 7 in a menu of three items becomes 3.
    // kNoItem is the largest UINT, so it appends as well.
    index = std::min<size_t>(position, record->items.size());
  } else if (position != kNoItem) {
    const std::optional<MenuItemPlace> place = table.Locate(menu, position, flags);
    if (!place) return FALSE;
    // A command may be found in a popup further down; the new item then goes into that popup, not
    // into the menu the caller named.
    target = place->record;
    index = place->index;
  }
  target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
  return TRUE;
}

// Takes the item out; its popup menu is destroyed too when `destroy` holds.
BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroy) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, position, flags);
  if (!place) return FALSE;
  // The handle is copied first because erasing the item ends the life of what Item() refers to.
  const HMENU subMenu = place->Item().subMenu;
  place->record->items.erase(place->record->items.begin() + static_cast<ptrdiff_t>(place->index));
  // Destroy removes records from the table, so the place is not used after this point.
  if (destroy && subMenu) table.Destroy(subMenu);
  return TRUE;
}

HMENU NewMenu(bool popup) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  return table.Add(popup);
}

bool ValidInfo(LPCMENUITEMINFOW info) {
  // The size must match exactly; it is the caller's statement of which structure layout it passes.
  if (info && info->cbSize == sizeof(MENUITEMINFOW)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Copies what the mask names from info into the item; false with ERROR_INVALID_MENU_HANDLE for a popup that is no
// menu.
bool ApplyInfo(MenuTable& table, LPCMENUITEMINFOW info, MenuItem* item) {
  // The popup is checked before any field is written, so a refusal leaves the item unchanged. A
  // null hSubMenu is accepted and leaves the item without a popup.
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !table.Find(info->hSubMenu)) return false;
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) item->type = info->fType & kTypeFlags;
  if (info->fMask & MIIM_STATE) item->state = info->fState & kStateFlags;
  if (info->fMask & MIIM_ID) item->id = info->wID;
  if (info->fMask & MIIM_SUBMENU) item->subMenu = info->hSubMenu;
  if (info->fMask & MIIM_DATA) item->data = info->dwItemData;
  // MIIM_TYPE carries text only for kinds that have it, judged by the type just stored above;
  // MIIM_FTYPE alone never touches the text.
  const bool textGiven = (info->fMask & MIIM_STRING) ||
                         ((info->fMask & MIIM_TYPE) && !(item->type & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)));
  if (textGiven) item->text = info->dwTypeData ? info->dwTypeData : u"";
  // This comes last so that a separator ends up without text even when MIIM_STRING supplied some.
  if (item->type & MF_SEPARATOR) item->text.clear();
  return true;
}

// Copies the text into a caller's buffer of `room` characters with its terminator; answers the characters copied.
UINT CopyText(const std::u16string& text, LPWSTR buffer, UINT room) {
  if (!buffer || room == 0) return 0;
  // One place is kept for the terminator: "Open file" with room for 5 yields "Open" and answers 4.
  // Room 0 has returned above, as room - 1 would wrap to the largest UINT.
  const UINT count = std::min<UINT>(static_cast<UINT>(text.size()), room - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
  return count;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  // Find is asked first for its error code, since Destroy passes over an unknown handle silently.
  if (!table.Find(menu)) return FALSE;
  table.Destroy(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  return table.Find(menu) != nullptr;
}

int GetMenuItemCount(HMENU menu) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const MenuRecord* record = table.Find(menu);
  return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  // A negative position becomes a very large UINT and fails the range check in Locate.
  const std::optional<MenuItemPlace> place = table.Locate(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return place && !place->Item().subMenu ? place->Item().id : kNoItem;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return place ? place->Item().subMenu : nullptr;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, flags);
  if (!place) return 0;
  const std::u16string& text = place->Item().text;
  if (!buffer) return static_cast<int>(text.size());
  // A maxCount of zero or less becomes room 0; cast directly, a negative one would pass for a huge
  // buffer.
  return static_cast<int>(CopyText(text, buffer, maxCount > 0 ? static_cast<UINT>(maxCount) : 0));
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, flags);
  if (!place) return kNoItem;
  const MenuItem& found = place->Item();
  const UINT bits = found.type | found.state;
  if (!found.subMenu) return bits;
  const MenuRecord* sub = table.Find(found.subMenu);
  const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
  // A popup's answer has flags in the low byte and the item count in the next: a checked popup
  // with 5 items gives 0x10 + 0x08 + 0x500 = 0x518. The count is kept to 8 bits, so 260 items read
  // as 4.
  return ((bits | MF_POPUP) & 0xFFu) | (count & 0xFFu) << 8;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR newItem, LPCWSTR text) {
  // The lock is left to InsertMenuW. kNoItem with MF_BYPOSITION is cut there to the end of the
  // list.
  return InsertMenuW(menu, kNoItem, flags | MF_BYPOSITION, newItem, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR text) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  MenuItem item;
  if (!ItemOf(table, flags, newItem, text, &item)) return FALSE;
  return InsertItem(menu, position, flags, std::move(item));
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FALSE;
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  MenuItem made;
  if (!ApplyInfo(table, info, &made)) return FALSE;
  return InsertItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, std::move(made));
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR text) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  // The same flags word says how to find the old item and what the new one is.
  const std::optional<MenuItemPlace> place = table.Locate(menu, position, flags);
  if (!place) return FALSE;
  MenuItem replacement;
  if (!ItemOf(table, flags, newItem, text, &replacement)) return FALSE;
  const HMENU old = place->Item().subMenu;
  // The flags and text describe no application data, so the old item's value is carried over.
  replacement.data = place->Item().data;
  place->Item() = std::move(replacement);
  // The old popup goes only after the item has let go of it, and stays when the new item names the
  // same menu.
  if (old && old != place->Item().subMenu) table.Destroy(old);
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FALSE;
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!place) return FALSE;
  const MenuItem& found = place->Item();
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = found.type;
  if (info->fMask & MIIM_STATE) info->fState = found.state;
  if (info->fMask & MIIM_ID) info->wID = found.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = found.subMenu;
  if (info->fMask & MIIM_DATA) info->dwItemData = found.data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch is the buffer's room on entry and a length on return, so the copy must use it before the
    // next line overwrites it. For "Open file", room 5 returns 4; a null buffer or room 0 returns
    // the full 9, and the caller then needs room for 10.
    const UINT copied = CopyText(found.text, info->dwTypeData, info->cch);
    info->cch = info->dwTypeData && info->cch ? copied : static_cast<UINT>(found.text.size());
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) return FALSE;
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!place) return FALSE;
  // Working on a copy keeps the fields the mask leaves out and drops all changes if ApplyInfo
  // refuses the popup.
  MenuItem changed = place->Item();
  if (!ApplyInfo(table, info, &changed)) return FALSE;
  place->Item() = std::move(changed);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, false); }

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, true); }

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  // The enable argument also carries MF_BYPOSITION or MF_BYCOMMAND for the search.
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, enable);
  if (!place) return static_cast<BOOL>(kNoItem);
  UINT& state = place->Item().state;
  const UINT before = state & (MF_GRAYED | MF_DISABLED);
  // Only the two enabling bits are replaced: a grayed and checked item (0x9) given MF_ENABLED
  // becomes 0x8, and the call answers 0x1.
  state = (state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(before);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  MenuTable& table = MenuTable::Instance();
  auto hold = table.Hold();
  const std::optional<MenuItemPlace> place = table.Locate(menu, item, check);
  if (!place) return static_cast<DWORD>(-1);
  UINT& state = place->Item().state;
  const UINT before = state & MF_CHECKED;
  // Only the check bit changes, so a grayed item stays grayed.
  state = (state & ~MF_CHECKED) | (check & MF_CHECKED);
  return before;
}
