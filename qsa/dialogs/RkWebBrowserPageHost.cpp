// The IE host window as page host of its documents: host facts, keys, script errors and page messages, and the
// owner's context menu record.
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkWebBrowser.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kSection[] = u"ie";
constexpr UINT kKeyN = 78;

void SetBool(VARIANT* out, bool value) {
  if (out == nullptr) return;
  VariantClear(out);
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

int CRkWebBrowser::SetExtendedContextMenu(const TExtendedMenuInfo* menu) {
  if (menu == nullptr) return 0;
  // The size comes first and says how much of the record there is: nothing past it is read before it is checked.
  DWORD size = 0;
  memcpy(&size, menu, sizeof(size));
  if (size != sizeof(TExtendedMenuInfo)) {
    LogPrintf(g_pBasicLog, 3, u"CRkWebBrowser::SetExtendedContextMenu: record of %lu bytes refused", size);
    return 0;
  }
  TExtendedMenuInfo copy;
  memcpy(&copy, menu, sizeof(copy));
  if (copy.module == nullptr || copy.menuId == 0) {
    LogPrintf(g_pBasicLog, 3, u"CRkWebBrowser::SetExtendedContextMenu: record without module or menu refused");
    return 0;
  }
  copy.caption[kExtendedMenuCaptionChars - 1] = 0;
  m_extendedMenu = copy;
  m_extendedMenuSet = true;
  return 1;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->cbSize = 28;
  info->dwFlags = m_UIFlags;
  info->dwDoubleClick = m_DoubleClick;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::HideUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::UpdateUI() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::ResizeBorder(const RECT*, IUnknown*, BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::GetOptionKeyPath(WCHAR**, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::GetDropTarget(IUnknown*, IUnknown**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRkWebBrowser::TranslateUrl(DWORD, WCHAR*, WCHAR**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkWebBrowser::GetExternal(IDispatch** external) {
  if (external != nullptr) *external = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::FilterDataObject(IUnknown*, IUnknown** filtered) {
  if (filtered != nullptr) *filtered = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::TranslateAccelerator(MSG* message, const GUID*, DWORD) {
  if (message == nullptr || message->message != WM_KEYDOWN) return S_FALSE;
  if (message->wParam == kKeyN && GetKeyState(VK_CONTROL) < 0) return m_HandleCtrlN ? S_FALSE : S_OK;
  if (message->wParam == VK_BACK) return m_HandleBackspace ? S_FALSE : S_OK;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::ShowMessage(HWND, WCHAR*, WCHAR*, DWORD, WCHAR*, DWORD, LRESULT*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::ShowHelp(HWND, WCHAR*, UINT, DWORD, POINT, IDispatch*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkWebBrowser::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkWebBrowser::Exec(const GUID* group, DWORD commandId, DWORD, VARIANT*, VARIANT* out) {
  if (group == nullptr || *group != CGID_DocHostCommandHandler) return S_OK;
  switch (commandId) {
    case OLECMDID_SHOWSCRIPTERROR:
      if (ReadSettingInt(kSection, u"show_script_error", 0) != 0) return OLECMDERR_E_NOTSUPPORTED;
      SetBool(out, ReadSettingInt(kSection, u"running_scripts", 1) != 0);
      return S_OK;
    case OLECMDID_SHOWMESSAGE: {
      const int byDefault = (m_CreateFlags & RKWB_NO_BLANK_FIRST_MESSAGES) != 0 ? 1 : 0;
      const bool shown = ReadSettingInt(kSection, u"show_messages", byDefault) != 0;
      SetBool(out, shown);
      return shown ? OLECMDERR_E_NOTSUPPORTED : S_OK;
    }
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}
