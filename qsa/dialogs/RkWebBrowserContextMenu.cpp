// The IE host window's context menus: which kinds are shown, and the owner's own menu, alone or on top of the
// browser's page menu, with its items greyed and its commands answered by the owner.
#include "platform/mfc/CException.h"
#include "platform/system/Module.h"
#include "platform/types/LastError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/dialogs/RkWebBrowser.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kPageMenuLibrary[] = u"SHDOCLC.DLL";
constexpr UINT kPageMenuId = 24641;
// The longest exception text the log keeps of a failed menu.
constexpr int kMaxExceptionChars = 255;

// The context menu being shown; one at a time in the process, as the popup menu is modal. Only the user-interface
// thread that shows browser windows touches it, so no lock guards it.
struct ShownContextMenu {
  HMENU hostMenu = nullptr;
  WNDPROC previous = nullptr;
  CComPtr<IHTMLElement> element;
  CComPtr<IRkNotifyExtendedMenuEvents> events;
};
ShownContextMenu g_shownMenu;

// Holds the shown menu's state while the popup is up, so that an owner's exception out of the popup still lets go
// of the element and the menu interface.
class CShownMenuScope {
 public:
  CShownMenuScope(HMENU hostMenu, IHTMLElement* element, IUnknown* sink) {
    g_shownMenu.hostMenu = hostMenu;
    g_shownMenu.element = element;
    if (sink != nullptr) {
      sink->QueryInterface(IID_IRkNotifyExtendedMenuEvents, reinterpret_cast<void**>(&g_shownMenu.events));
    }
  }
  ~CShownMenuScope() { g_shownMenu = ShownContextMenu(); }
  CShownMenuScope(const CShownMenuScope&) = delete;
  CShownMenuScope& operator=(const CShownMenuScope&) = delete;
};

// The menu window procedure in place of the owner window's own while the popup is up; the window gets its own
// back on every way out, or the next menu would take this one for the window's own.
class CMenuWindowSubclass {
 public:
  CMenuWindowSubclass(HWND owner, WNDPROC procedure) : m_owner(owner) {
    g_shownMenu.previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  }
  ~CMenuWindowSubclass() {
    if (g_shownMenu.previous != nullptr) {
      SetWindowLongPtrW(m_owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_shownMenu.previous));
    }
  }
  CMenuWindowSubclass(const CMenuWindowSubclass&) = delete;
  CMenuWindowSubclass& operator=(const CMenuWindowSubclass&) = delete;

 private:
  HWND m_owner;
};

// The owner's menu bar loaded from its module, with the first submenu lent to the page menu while it is shown:
// the page menu gives it back before the bar goes, so neither destroys it twice.
class CHostMenu {
 public:
  CHostMenu(HMODULE module, UINT menuId)
      : m_bar(LoadMenuW(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(menuId)))),
        m_menu(m_bar == nullptr ? nullptr : GetSubMenu(m_bar, 0)) {}
  ~CHostMenu() {
    if (m_pageMenu != nullptr) RemoveMenu(m_pageMenu, 0, MF_BYPOSITION);
    if (m_bar != nullptr) DestroyMenu(m_bar);
  }
  CHostMenu(const CHostMenu&) = delete;
  CHostMenu& operator=(const CHostMenu&) = delete;

  // The submenu shown, or null when the menu or its first submenu is missing.
  HMENU Menu() const { return m_menu; }
  // Puts the submenu at the top of the page menu under the caption, with a separator after it.
  void LendTo(HMENU pageMenu, const WCHAR* caption) {
    InsertMenuW(pageMenu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(m_menu), caption);
    m_pageMenu = pageMenu;
    InsertMenuW(pageMenu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }

 private:
  HMENU m_bar;
  HMENU m_menu;
  HMENU m_pageMenu = nullptr;
};

bool LiesBelow(HMENU menu, HMENU popup) {
  if (menu == popup) return true;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const HMENU sub = GetSubMenu(menu, i);
    if (sub != nullptr && LiesBelow(sub, popup)) return true;
  }
  return false;
}

LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto popup = reinterpret_cast<HMENU>(wParam);
  if (message != WM_INITMENUPOPUP || !g_shownMenu.events || g_shownMenu.hostMenu == nullptr ||
      !LiesBelow(g_shownMenu.hostMenu, popup)) {
    return CallWindowProcW(g_shownMenu.previous, window, message, wParam, lParam);
  }
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    const HRESULT state = g_shownMenu.events->NotifyMenuItemState(GetMenuItemID(popup, i), g_shownMenu.element);
    EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | (state < 0 ? MF_GRAYED : MF_ENABLED));
  }
  return 0;
}

// The page menu of SHDOCLC.DLL's menu for one kind of context menu, with the page's encoding menu and the
// browser's menu extensions; unloaded with the library.
class CPageMenu {
 public:
  explicit CPageMenu(HMODULE library) : m_library(library) {}
  ~CPageMenu() {
    if (m_menu != nullptr) DestroyMenu(m_menu);
    if (m_library != nullptr) FreeLibrary(m_library);
  }
  CPageMenu(const CPageMenu&) = delete;
  CPageMenu& operator=(const CPageMenu&) = delete;

  bool Loaded() const { return m_library != nullptr; }
  // The submenu of the kind, or null when the menu, the submenu or the encoding menu cannot be had.
  HMENU Build(DWORD kind, IOleCommandTarget* commands) {
    m_menu = LoadMenuW(m_library, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kPageMenuId)));
    HMENU page = m_menu == nullptr ? nullptr : GetSubMenu(m_menu, static_cast<int>(kind));
    if (page == nullptr) return nullptr;
    CComVariant encodings;
    if (FAILED(commands->Exec(&CGID_ShellDocView, SHDVID_GETMIMECSETMENU, 0, nullptr, &encodings)) ||
        encodings.vt != VT_I8) {
      return nullptr;
    }
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_SUBMENU;
    item.hSubMenu = reinterpret_cast<HMENU>(static_cast<intptr_t>(encodings.llVal));
    SetMenuItemInfoW(page, 1, TRUE, &item);
    CComVariant menu;
    menu.vt = VT_I8;
    menu.llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(page));
    CComVariant position(2);
    commands->Exec(&CGID_ShellDocView, SHDVID_ADDMENUEXTENSIONS, 0, &menu, &position);
    return page;
  }

 private:
  HMODULE m_library;
  HMENU m_menu = nullptr;
};

}  // namespace

HRESULT STDMETHODCALLTYPE CRkWebBrowser::ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                                         IDispatch* element) {
  if ((m_ContextMenuMask & (1u << (id & 31))) == 0) return S_OK;
  if (!m_extendedMenuSet) return S_FALSE;
  CComPtr<IOleCommandTarget> commands;
  CComPtr<IOleWindow> oleWindow;
  HWND owner = nullptr;
  if (commandTarget == nullptr ||
      FAILED(commandTarget->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&commands))) ||
      FAILED(commandTarget->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow))) ||
      FAILED(oleWindow->GetWindow(&owner))) {
    return S_FALSE;
  }
  HRESULT result = S_FALSE;
  try {
    CComPtr<IHTMLElement> htmlElement;
    if (element != nullptr) element->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&htmlElement));
    CPageMenu pageMenu(LoadLibraryW(kPageMenuLibrary));
    if (pageMenu.Loaded()) {
      const HMENU page = pageMenu.Build(id, commands);
      if (page != nullptr) result = ShowCombinedMenu(owner, htmlElement, point, page);
    } else {
      LogPrintf(g_pBasicLog, 3, u"CRkWebBrowser::ShowContextMenu: %s not loaded (error %lu)", kPageMenuLibrary,
                GetLastError());
      if ((m_CreateFlags & RKWB_HOST_MENU_ONLY) != 0) result = ShowCombinedMenu(owner, htmlElement, point, nullptr);
    }
  } catch (CException* raised) {
    raised->ReportError();
    WCHAR message[kMaxExceptionChars + 1] = {};
    raised->GetErrorMessage(message, kMaxExceptionChars + 1);
    LogLongText(u"" __FILE__, __LINE__, CString(message));
    raised->Delete();
  }
  return result < 0 ? S_FALSE : result;
}

HRESULT CRkWebBrowser::ShowCombinedMenu(HWND owner, IHTMLElement* element, const POINT* point, HMENU pageMenu) {
  if (point == nullptr || element == nullptr) return S_FALSE;
  CHostMenu hostMenu(m_extendedMenu.module, m_extendedMenu.menuId);
  if (hostMenu.Menu() == nullptr) return S_FALSE;
  if (pageMenu != nullptr) {
    WCHAR caption[kExtendedMenuCaptionChars] = {};
    memcpy(caption, m_extendedMenu.caption, sizeof(caption));
    caption[kExtendedMenuCaptionChars - 1] = 0;
    hostMenu.LendTo(pageMenu, caption);
  }
  const CShownMenuScope shownMenu(hostMenu.Menu(), element, m_pNotify);
  UINT command = 0;
  {
    const CMenuWindowSubclass subclass(owner, &MenuWindowProc);
    const HMENU shown = (m_CreateFlags & RKWB_HOST_MENU_ONLY) != 0 || pageMenu == nullptr ? hostMenu.Menu() : pageMenu;
    command = static_cast<UINT>(
        TrackPopupMenu(shown, TPM_RETURNCMD | TPM_RIGHTBUTTON, point->x, point->y, 0, owner, nullptr));
  }
  if (command == 0 || GetMenuState(hostMenu.Menu(), command, MF_BYCOMMAND) == static_cast<UINT>(-1) ||
      !g_shownMenu.element || !g_shownMenu.events) {
    return S_FALSE;
  }
  return g_shownMenu.events->NotifyMenuCommand(command, g_shownMenu.element);
}
