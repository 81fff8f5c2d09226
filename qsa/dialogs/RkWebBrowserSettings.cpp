// The IE host window's settings: host flags, context-menu kinds and browser features by name, read from section ie.
#include "platform/inet/FeatureControls.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/BrowserEmulation.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/StringSplit.h"
#include "qsa/dialogs/RkWebBrowser.h"

namespace {

struct NamedValue {
  WCHAR name[64];
  DWORD value;
};

// The host flags a window hands out, by the names the settings use.
constexpr NamedValue kUIFlagNames[] = {
    {u"DIALOG", 0x1},
    {u"DISABLE_HELP_MENU", 0x2},
    {u"NO3DBORDER", 0x4},
    {u"SCROLL_NO", 0x8},
    {u"DISABLE_SCRIPT_INACTIVE", 0x10},
    {u"OPENNEWWIN", 0x20},
    {u"DISABLE_OFFSCREEN", 0x40},
    {u"FLAT_SCROLLBAR", 0x80},
    {u"DIV_BLOCKDEFAULT", 0x100},
    {u"ACTIVATE_CLIENTHIT_ONLY", 0x200},
    {u"OVERRIDEBEHAVIORFACTORY", 0x400},
    {u"CODEPAGELINKEDFONTS", 0x800},
    {u"URL_ENCODING_DISABLE_UTF8", 0x1000},
    {u"URL_ENCODING_ENABLE_UTF8", 0x2000},
    {u"ENABLE_FORMS_AUTOCOMPLETE", 0x4000},
    {u"ENABLE_INPLACE_NAVIGATION", 0x10000},
    {u"IME_ENABLE_RECONVERSION", 0x20000},
    {u"THEME", 0x40000},
    {u"NOTHEME", 0x80000},
    {u"NOPICS", 0x100000},
    {u"NO3DOUTERBORDER", 0x200000},
    {u"DISABLE_EDIT_NS_FIXUP", 0x400000},
    {u"LOCAL_MACHINE_ACCESS_CHECK", 0x800000},
    {u"DISABLE_UNTRUSTEDPROTOCOL", 0x1000000},
    {u"HOST_NAVIGATE", 0x2000000},
    {u"ENABLE_REDIRECT_NOTIFICATION", 0x4000000},
    {u"USE_WINDOWLESS_SELECTCONTROL", 0x8000000},
    {u"USE_WINDOWED_SELECTCONTROL", 0x10000000},
    {u"ENABLE_ACTIVEX_INACTIVATE_MODE", 0x20000000},
    {u"DPI_AWARE", 0x40000000},
    {u"", 0},
};

// The context-menu kinds, each valued by the id the browser gives ShowContextMenu.
constexpr NamedValue kContextMenuNames[] = {
    {u"CONTEXT_MENU_DEFAULT", CONTEXT_MENU_DEFAULT},   {u"CONTEXT_MENU_IMAGE", CONTEXT_MENU_IMAGE},
    {u"CONTEXT_MENU_CONTROL", CONTEXT_MENU_CONTROL},   {u"CONTEXT_MENU_TABLE", CONTEXT_MENU_TABLE},
    {u"CONTEXT_MENU_TEXTSELECT", CONTEXT_MENU_TEXTSELECT}, {u"CONTEXT_MENU_ANCHOR", CONTEXT_MENU_ANCHOR},
    {u"CONTEXT_MENU_UNKNOWN", CONTEXT_MENU_UNKNOWN},   {u"", 0},
};

// The browser features a window may switch for the process, valued by their feature ids.
constexpr NamedValue kFeatureNames[] = {
    {u"FEATURE_OBJECT_CACHING", 0},
    {u"FEATURE_ZONE_ELEVATION", 1},
    {u"FEATURE_MIME_HANDLING", 2},
    {u"FEATURE_MIME_SNIFFING", 3},
    {u"FEATURE_WINDOW_RESTRICTIONS", 4},
    {u"FEATURE_WEBOC_POPUPMANAGEMENT", 5},
    {u"FEATURE_BEHAVIORS", 6},
    {u"FEATURE_DISABLE_MK_PROTOCOL", 7},
    {u"FEATURE_LOCALMACHINE_LOCKDOWN", 8},
    {u"FEATURE_SECURITYBAND", 9},
    {u"FEATURE_RESTRICT_ACTIVEXINSTALL", 10},
    {u"FEATURE_VALIDATE_NAVIGATE_URL", 11},
    {u"FEATURE_RESTRICT_FILEDOWNLOAD", 12},
    {u"FEATURE_ADDON_MANAGEMENT", 13},
    {u"FEATURE_PROTOCOL_LOCKDOWN", 14},
    {u"FEATURE_HTTP_USERNAME_PASSWORD_DISABLE", 15},
    {u"FEATURE_SAFE_BINDTOOBJECT", 16},
    {u"FEATURE_UNC_SAVEDFILECHECK", 17},
    {u"FEATURE_GET_URL_DOM_FILEPATH_UNENCODED", 18},
    {u"FEATURE_DISABLE_NAVIGATION_SOUNDS", 21},
    {u"FEATURE_DISABLE_LEGACY_COMPRESSION", 22},
    {u"FEATURE_FORCE_ADDR_AND_STATUS", 23},
    {u"FEATURE_XMLHTTP", 24},
    {u"FEATURE_DISABLE_TELNET_PROTOCOL", 25},
    {u"FEATURE_FEEDS", 26},
    {u"FEATURE_BLOCK_INPUT_PROMPTS", 27},
    {u"FEATURE_ENTRY_COUNT", 28},
    {u"FEATURE_TABBED_BROWSING", 19},
    {u"FEATURE_SSLUX", 20},
    {u"", 0},
};

constexpr WCHAR kSection[] = u"ie";
constexpr WCHAR kDefaultUIFlags[] = u"OPENNEWWIN|ENABLE_FORMS_AUTOCOMPLETE|ENABLE_REDIRECT_NOTIFICATION";
constexpr WCHAR kDefaultContextMenus[] = u"CONTEXT_MENU_ANCHOR|CONTEXT_MENU_TEXTSELECT";

const NamedValue* FindName(const NamedValue* table, LPCWSTR name) {
  for (; table->name[0] != 0; ++table) {
    if (_wcsicmp(table->name, name) == 0) return table;
  }
  return nullptr;
}

// The names of a '|'-list, trimmed; an empty one matches no table entry.
void SplitNames(const CString& list, CStringArray& names) { SplitString(names, list.GetString(), TRUE, u"|"); }

}  // namespace

void CRkWebBrowser::ApplySettings() {
  CString uiFlags = ReadSettingString(kSection, u"EnableUIFlags", kDefaultUIFlags);
  if (ReadSettingInt(kSection, u"EnableDPIAWARE", 0) != 0) uiFlags += u"|DPI_AWARE";
  CStringArray flagNames;
  SplitNames(uiFlags, flagNames);
  for (INT_PTR i = 0; i < flagNames.GetSize(); ++i) {
    if (const NamedValue* flag = FindName(kUIFlagNames, flagNames[i].GetString())) m_UIFlags |= flag->value;
  }
  CStringArray menuNames;
  SplitNames(ReadSettingString(kSection, u"EnableCMFlags", kDefaultContextMenus), menuNames);
  for (INT_PTR i = 0; i < menuNames.GetSize(); ++i) SetContextMenuFlag(menuNames[i].GetString(), true);
  CStringArray featureNames;
  SplitNames(ReadSettingString(kSection, u"FeatureFlags", u""), featureNames);
  for (INT_PTR i = 0; i < featureNames.GetSize(); ++i) {
    // '~' anywhere switches the feature off.
    CString name = featureNames[i];
    const bool on = name.Remove(u'~') == 0;
    if (const NamedValue* feature = FindName(kFeatureNames, name.GetString())) {
      CoInternetSetFeatureEnabled(static_cast<INTERNETFEATURELIST>(feature->value), SET_FEATURE_ON_PROCESS, on);
    }
  }
  ApplyBrowserEmulation();
}

void CRkWebBrowser::SetContextMenuFlag(LPCWSTR name, bool on) {
  const NamedValue* kind = name == nullptr ? nullptr : FindName(kContextMenuNames, name);
  if (kind == nullptr) return;
  const DWORD bit = 1u << (kind->value & 31);
  m_ContextMenuMask = on ? (m_ContextMenuMask | bit) : (m_ContextMenuMask & ~bit);
}
