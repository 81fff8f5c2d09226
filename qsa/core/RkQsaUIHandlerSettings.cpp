// How the album pages and the music shop change the page host's answers at run time: one named setting a call,
// a context menu, a key, a host flag or the double-click answer.
#include "platform/types/WideString.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// Each value stands for one member that QSA_SetIEHandler writes. The first two are masks changed
// bit by bit, the others are replaced whole.
enum class ETarget { kContextMenu, kHostFlag, kCtrlN, kBackspace, kDoubleClick };

struct THandlerSetting {
  LPCWSTR name;
  ETarget target;
  // The bit of a mask, or the double-click value.
  DWORD value;
};

// ShowContextMenu shifts its mask right by the menu id and returns the lowest bit, so a menu's
// value here must be 1 shifted left by its id. For the text selection menu, id 4, that is 0x10. A
// set bit gives S_FALSE, which leaves the menu to the browser; a clear bit gives S_OK, which tells
// it that the host has dealt with the menu.
constexpr THandlerSetting kSettings[] = {
    {u"context_menu_default", ETarget::kContextMenu, 0x1},
    {u"context_menu_image", ETarget::kContextMenu, 0x2},
    {u"context_menu_control", ETarget::kContextMenu, 0x4},
    {u"context_menu_table", ETarget::kContextMenu, 0x8},
    {u"context_menu_textselect", ETarget::kContextMenu, 0x10},
    {u"context_menu_anchor", ETarget::kContextMenu, 0x20},
    {u"context_menu_unknown", ETarget::kContextMenu, 0x40},
    {u"key_ctrl_n", ETarget::kCtrlN, 0},
    {u"key_backspace", ETarget::kBackspace, 0},
    {u"DOCHOSTUIFLAG_DIALOG", ETarget::kHostFlag, 0x1},
    {u"DOCHOSTUIFLAG_DISABLE_HELP_MENU", ETarget::kHostFlag, 0x2},
    {u"DOCHOSTUIFLAG_NO3DBORDER", ETarget::kHostFlag, 0x4},
    {u"DOCHOSTUIFLAG_SCROLL_NO", ETarget::kHostFlag, 0x8},
    {u"DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE", ETarget::kHostFlag, 0x10},
    {u"DOCHOSTUIFLAG_OPENNEWWIN", ETarget::kHostFlag, 0x20},
    {u"DOCHOSTUIFLAG_DISABLE_OFFSCREEN", ETarget::kHostFlag, 0x40},
    {u"DOCHOSTUIFLAG_FLAT_SCROLLBAR", ETarget::kHostFlag, 0x80},
    {u"DOCHOSTUIFLAG_DIV_BLOCKDEFAULT", ETarget::kHostFlag, 0x100},
    {u"DOCHOSTUIFLAG_ACTIVATE_CLIENTHIT_ONLY", ETarget::kHostFlag, 0x200},
    {u"DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY", ETarget::kHostFlag, 0x400},
    {u"DOCHOSTUIFLAG_CODEPAGELINKEDFONTS", ETarget::kHostFlag, 0x800},
    {u"DOCHOSTUIFLAG_URL_ENCODING_DISABLE_UTF8", ETarget::kHostFlag, 0x1000},
    {u"DOCHOSTUIFLAG_URL_ENCODING_ENABLE_UTF8", ETarget::kHostFlag, 0x2000},
    {u"DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE", ETarget::kHostFlag, 0x4000},
    {u"DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION", ETarget::kHostFlag, 0x10000},
    {u"DOCHOSTUIFLAG_IME_ENABLE_RECONVERSION", ETarget::kHostFlag, 0x20000},
    {u"DOCHOSTUIFLAG_THEME", ETarget::kHostFlag, 0x40000},
    {u"DOCHOSTUIFLAG_NOTHEME", ETarget::kHostFlag, 0x80000},
    {u"DOCHOSTUIFLAG_NOPICS", ETarget::kHostFlag, 0x100000},
    {u"DOCHOSTUIFLAG_NO3DOUTERBORDER", ETarget::kHostFlag, 0x200000},
    {u"DOCHOSTUIDBLCLK_DEFAULT", ETarget::kDoubleClick, 0},
    {u"DOCHOSTUIDBLCLK_SHOWPROPERTIES", ETarget::kDoubleClick, 1},
    {u"DOCHOSTUIDBLCLK_SHOWCODE", ETarget::kDoubleClick, 2},
};

// Compares without regard to case and returns a pointer into the constant table, so the caller has
// nothing to free. An unknown name gives null.
const THandlerSetting* FindSetting(LPCWSTR name) {
  for (const THandlerSetting& setting : kSettings) {
    if (lstrcmpiW(setting.name, name) == 0) return &setting;
  }
  return nullptr;
}

// Leaves the other bits as they are: mask 0x5 with bit 0x4 switched off becomes 0x1, and switched
// on again 0x5.
void SetBit(DWORD& mask, DWORD bit, bool on) { mask = on ? (mask | bit) : (mask & ~bit); }

LPCWSTR BoolText(bool value) { return value ? u"true" : u"false"; }

}  // namespace

// Changes only the stored answers. The browser sees a new value the next time it calls the method
// that reads it, such as GetHostInfo for the flags and the double-click value.
void CRkQsa::QSA_SetIEHandler(const WCHAR* what, bool status) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_SetIEHandler(this=0x%08lx, what='%s', status=%s)",
                            this, what != nullptr ? what : u"null", BoolText(status));
  if (what == nullptr || *what == 0) return;
  if (const THandlerSetting* setting = FindSetting(what)) {
    switch (setting->target) {
      case ETarget::kContextMenu:
        SetBit(m_IE_ShowContextMenu, setting->value, status);
        break;
      case ETarget::kHostFlag:
        SetBit(m_IE_HostInfoFlags, setting->value, status);
        break;
      case ETarget::kCtrlN:
        // True means that the key is left to the browser: KeyAnswer turns it into S_FALSE. False
        // makes TranslateAccelerator return S_OK, which swallows the key.
        m_IE_HandleCtrlN = status;
        break;
      case ETarget::kBackspace:
        m_IE_HandleBackspace = status;
        break;
      case ETarget::kDoubleClick:
        // The answer is a single value and not a mask, so the name alone selects it and status
        // plays no part. DOCHOSTUIDBLCLK_DEFAULT brings back 0.
        m_IE_DoubleClick = setting->value;
        break;
    }
  }
  // The state is logged after an unknown name too, so the log shows that such a call changed
  // nothing.
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_IE_ShowContextMenu = 0x%08lx", m_IE_ShowContextMenu);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_IE_HandleCtrlN     = %s", BoolText(m_IE_HandleCtrlN));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_IE_HandleBackspace = %s", BoolText(m_IE_HandleBackspace));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_IE_HostInfoFlags   = 0x%08lx", m_IE_HostInfoFlags);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_IE_DoubleClick     = 0x%08lx", m_IE_DoubleClick);
}
