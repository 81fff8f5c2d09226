#include "platform/ui/PopupMenu.h"

#include <cstdio>
#include <mutex>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "platform/ui/MenuTable.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTree.h"

namespace {

// Popup menus below the shown one are opened to this depth.
constexpr int kMaxShownDepth = 32;

// Guards g_responder. It is copied out under the lock and called without it, so a responder may show a menu.
std::mutex g_responderLock;
platform::MenuResponder g_responder;

// Whether the thread shows a menu now: one at a time, as a modal menu loop allows.
thread_local bool t_menuShown = false;

// Marks the thread as showing a menu for its life; a nested menu (TPM_RECURSE) leaves the mark as it found it.
class ShownFlag {
 public:
  ShownFlag() : before_(t_menuShown) { t_menuShown = true; }
  ~ShownFlag() { t_menuShown = before_; }
  ShownFlag(const ShownFlag&) = delete;
  ShownFlag& operator=(const ShownFlag&) = delete;

 private:
  const bool before_;
};

// Lets the owner prepare the menu and each popup below it, as it would see them open one after the other.
void InitPopups(HWND owner, HMENU menu, UINT position, int depth) {
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
  if (depth >= kMaxShownDepth) return;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (const HMENU sub = GetSubMenu(menu, i)) InitPopups(owner, sub, static_cast<UINT>(i), depth + 1);
  }
}

std::vector<platform::ShownMenuItem> Snapshot(platform::MenuTable& table, HMENU menu, int depth) {
  std::vector<platform::ShownMenuItem> shown;
  const platform::MenuRecord* record = table.Find(menu);
  if (!record || depth > kMaxShownDepth) return shown;
  for (const platform::MenuItem& item : record->items) {
    platform::ShownMenuItem entry{item.id, item.text, item.type | item.state, {}};
    if (item.subMenu) {
      entry.flags |= MF_POPUP;
      entry.items = Snapshot(table, item.subMenu, depth + 1);
    }
    shown.push_back(std::move(entry));
  }
  return shown;
}

std::u16string WithoutMarks(const std::u16string& text) {
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    plain.push_back(text[i]);
  }
  return plain;
}

void Describe(const std::vector<platform::ShownMenuItem>& items, std::string* out) {
  for (const platform::ShownMenuItem& item : items) {
    if (!out->empty() && out->back() != '[') *out += " | ";
    if (item.IsSeparator()) {
      *out += "-";
      continue;
    }
    *out += Utf16ToUtf8(item.text) + (item.IsEnabled() ? "" : " (grayed)");
    if (item.IsPopup()) {
      *out += " [";
      Describe(item.items, out);
      *out += "]";
    } else {
      *out += "=" + std::to_string(item.id);
    }
  }
}

// Whether a user could choose the command: an enabled command item, reached through enabled popups only.
bool Offers(const std::vector<platform::ShownMenuItem>& items, UINT id) {
  for (const platform::ShownMenuItem& item : items) {
    if (!item.IsEnabled() || item.IsSeparator()) continue;
    if (item.IsPopup() ? Offers(item.items, id) : item.id == id) return true;
  }
  return false;
}

// The responder's choice, 0 when there is none or it names no command the user could choose.
UINT Choose(const platform::ShownMenu& shown) {
  platform::MenuResponder responder;
  {
    std::lock_guard<std::mutex> hold(g_responderLock);
    responder = g_responder;
  }
  if (!responder) {
    std::string items;
    Describe(shown.items, &items);
    std::fprintf(stderr, "[popup menu] at (%ld, %ld): %s -> no choice\n", static_cast<long>(shown.point.x),
                 static_cast<long>(shown.point.y), items.c_str());
    return 0;
  }
  const UINT answer = responder(shown);
  if (answer == 0) return 0;
  if (Offers(shown.items, answer)) return answer;
  std::fprintf(stderr, "[popup menu] the responder chose %u, which is no enabled command of the menu; no choice\n",
               answer);
  return 0;
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu)) return FALSE;
  if (!IsWindow(owner) || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_menuShown && !(flags & TPM_RECURSE)) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  const ShownFlag shownFlag;
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) InitPopups(owner, menu, 0, 0);
  platform::ShownMenu shown{owner, menu, flags, POINT{x, y}, {}};
  {
    platform::MenuTable& table = platform::MenuTable::Instance();
    auto hold = table.Hold();
    shown.items = Snapshot(table, menu, 0);
  }
  const UINT choice = Choose(shown);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(choice);
  if (choice != 0 && notify) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
  return TRUE;
}

namespace platform {

const ShownMenuItem* FindShownMenuItem(const std::vector<ShownMenuItem>& items, UINT id) {
  for (const ShownMenuItem& item : items) {
    if (!item.IsPopup() && !item.IsSeparator() && item.id == id) return &item;
    if (const ShownMenuItem* below = FindShownMenuItem(item.items, id)) return below;
  }
  return nullptr;
}

const ShownMenuItem* FindShownMenuItem(const std::vector<ShownMenuItem>& items, const std::u16string& text) {
  for (const ShownMenuItem& item : items) {
    if (!item.IsSeparator() && WithoutMarks(item.text) == text) return &item;
    if (const ShownMenuItem* below = FindShownMenuItem(item.items, text)) return below;
  }
  return nullptr;
}

MenuResponder SetMenuResponder(MenuResponder responder) {
  std::lock_guard<std::mutex> hold(g_responderLock);
  std::swap(g_responder, responder);
  return responder;
}

}  // namespace platform
