// Menus: menu bars and popup menus as handles to item lists of the process, built in code or loaded from a
// module's menu templates. Nothing is drawn; a popup menu that is shown goes to the menu responder (PopupMenu.h).
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// Item kinds and states, as AppendMenuW and its relatives take them and GetMenuState answers them.
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_RIGHTJUSTIFY 0x00004000u
// The last item of a level in a menu template.
#define MF_END 0x00000080u

// MENUITEMINFOW's fMask: which fields a call reads or fills.
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

// fType and fState values.
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000u
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

struct HBITMAP__;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP__* hbmpChecked;
  HBITMAP__* hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP__* hbmpItem;
};
typedef MENUITEMINFOW* LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

// A menu template as a module keeps it (RT_MENU): this header, then the items of the top level, each its MF_* flags
// (16 bits; MF_END on the last item of a level), its command id (16 bits, left out for MF_POPUP) and its text
// (terminated UTF-16); a popup item's own items follow it directly.
struct MENUITEMTEMPLATEHEADER {
  WORD versionNumber;
  WORD offset;
};

// Menus live until DestroyMenu; every call on a destroyed or unknown handle fails with ERROR_INVALID_MENU_HANDLE.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the popup menus of its items.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// The menu template `name` of the module's resources (RT_MENU), made into a menu bar; null with the resource
// error of FindResourceW, or ERROR_INVALID_DATA for a template that is not whole.
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
// The same from a template in memory; the template must be whole (a header and items up to the last MF_END).
HMENU LoadMenuIndirectW(const void* menuTemplate);
// The bytes of a template are limited to this; a longer walk is a template that is not whole.
inline constexpr size_t kMaxMenuTemplateBytes = 65536;

// -1 with ERROR_INVALID_MENU_HANDLE.
int GetMenuItemCount(HMENU menu);
// The command id of the item at the position; -1 (as UINT) for a popup item or no item there.
UINT GetMenuItemID(HMENU menu, int position);
// The popup menu of the item at the position; null when that item has none.
HMENU GetSubMenu(HMENU menu, int position);
// The item's text, at most maxCount - 1 characters and a terminator; without a buffer its length. 0 for an unknown
// item or a separator.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
// The item's MF_* state and kind; for a popup item the count of its items in the high byte. -1 (as UINT) with
// ERROR_MENU_ITEM_NOT_FOUND. An item named by command is looked for in the popup menus too, depth first.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// flags: MF_STRING (text), MF_SEPARATOR or MF_POPUP (newItem is then the popup menu, which the item takes over),
// with MF_GRAYED, MF_DISABLED, MF_CHECKED and the break flags.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR newItem, LPCWSTR text);
// Before the item at position (MF_BYPOSITION; -1 or past the end appends) or the one with that command.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// Replaces kind, text, id and states of the item (a popup it had is destroyed when the new item has another one
// or none, as Windows does).
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCWSTR text);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// Takes the item out; its popup menu stays and can be used again.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out and destroys its popup menu.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// MF_ENABLED, MF_GRAYED or MF_DISABLED; answers the state before (those bits), -1 (as UINT) for no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// MF_CHECKED or MF_UNCHECKED; answers MF_CHECKED or MF_UNCHECKED before, -1 (as DWORD) for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);

namespace platform {

// The menu bar of a template that fills exactly `size` bytes (at most kMaxMenuTemplateBytes); null with
// ERROR_INVALID_DATA otherwise.
HMENU ReadMenuTemplate(const void* bytes, size_t size);

}  // namespace platform
