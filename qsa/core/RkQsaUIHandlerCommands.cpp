// The central object as the page host's command target: whether the browser shows its script-error dialog and
// whether the scripts run on, and whether the page's messages are shown. Settings of section ie decide.
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"

namespace {

constexpr WCHAR kSection[] = u"ie";

bool IeSetting(LPCWSTR key, int defaultValue) { return ReadSettingInt(kSection, key, defaultValue) != 0; }

VARIANT_BOOL AsVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// E_FAIL lets the browser show its own dialog; otherwise out says whether the scripts run on.
HRESULT AnswerScriptError(VARIANT* out) {
  if (IeSetting(u"show_script_error", 0)) return E_FAIL;
  if (out != nullptr) {
    VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = AsVariantBool(IeSetting(u"running_scripts", 1));
  }
  return S_OK;
}

// Only the out value's boolean is set; its type stays as the browser gave it.
HRESULT AnswerMessage(VARIANT* out) {
  if (out != nullptr) out->boolVal = AsVariantBool(IeSetting(u"show_messages", 0));
  return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkQsa::Exec(const GUID*, DWORD command, DWORD, VARIANT*, VARIANT* out) {
  switch (command) {
    case OLECMDID_SHOWSCRIPTERROR:
      return AnswerScriptError(out);
    case OLECMDID_SHOWMESSAGE:
      return AnswerMessage(out);
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}
