// Showing popup menus. The layer has no screen: a menu that is shown goes to one menu responder that the host or a
// test sets; it sees the menu's items with their states, as its owner left them, and answers with the command the
// user would choose, or 0 to close the menu without a choice. Without a responder the menu is written to stderr
// and closed without a choice. A menu never blocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
#define TPM_RECURSE 0x0001u

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

// Shows the popup menu at the point (screen coordinates) for the owner window, which must be one of the calling
// thread's. Unless TPM_NONOTIFY is given, the owner is first sent WM_INITMENUPOPUP (wParam the menu, lParam
// MAKELPARAM(position, FALSE)) for the menu and then for each popup menu below it, depth first, so that it can
// set their items' states before the responder sees them. With TPM_RETURNCMD the answer is the chosen command (0
// for none); without it a choice is posted to the owner as WM_COMMAND (wParam the command) and the answer is TRUE.
// 0 with ERROR_INVALID_MENU_HANDLE, ERROR_INVALID_WINDOW_HANDLE (owner) or ERROR_POPUP_ALREADY_ACTIVE (a menu of
// the thread is already shown and TPM_RECURSE is not given).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);

namespace platform {

// One item of a shown menu as the responder sees it: MF_* kind and state bits as GetMenuState answers them
// (without the item count of a popup), and the items of its popup menu.
struct ShownMenuItem {
  UINT id = 0;
  std::u16string text;
  UINT flags = 0;
  std::vector<ShownMenuItem> items;

  bool IsPopup() const { return (flags & MF_POPUP) != 0; }
  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool IsEnabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
  bool IsChecked() const { return (flags & MF_CHECKED) != 0; }
};

struct ShownMenu {
  HWND owner = nullptr;
  HMENU menu = nullptr;
  UINT flags = 0;
  POINT point{};
  std::vector<ShownMenuItem> items;
};

// The first item with the command id, or whose text (without '&' marks) is `text`, searched depth first; null
// when there is none.
const ShownMenuItem* FindShownMenuItem(const std::vector<ShownMenuItem>& items, UINT id);
const ShownMenuItem* FindShownMenuItem(const std::vector<ShownMenuItem>& items, const std::u16string& text);

using MenuResponder = std::function<UINT(const ShownMenu& menu)>;

// Installs the responder of every later menu and returns the one it replaces; an empty function restores the
// default. An answer that names no enabled command item of the menu (reached through enabled popups) is reported
// on stderr and taken as no choice.
MenuResponder SetMenuResponder(MenuResponder responder);

}  // namespace platform
