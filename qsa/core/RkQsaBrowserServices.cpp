// The browser window the central object makes for the host: its creation and end, the MIME filter the host
// registers on it, its context menus and the services page it shows.
#include <cstring>
#include <new>
#include <utility>

#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaBrowserServicesSink.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// The context-menu kinds a host may switch on, each with the flag bits that switch it on.
struct ContextMenuKind {
  LPCWSTR name;
  DWORD bits;
};
constexpr ContextMenuKind kContextMenuKinds[] = {
    {u"CONTEXT_MENU_DEFAULT", 0x10},      {u"CONTEXT_MENU_IMAGE", 0x20},      {u"CONTEXT_MENU_CONTROL", 0x40},
    {u"CONTEXT_MENU_TABLE", 0x20 | 0x40}, {u"CONTEXT_MENU_TEXTSELECT", 0x80}, {u"CONTEXT_MENU_ANCHOR", 0x100},
    {u"CONTEXT_MENU_UNKNOWN", 0},
};
// The flag bits that name at least one kind.
constexpr DWORD kContextMenuBits = 0xFF0;
constexpr DWORD kExtendedMenuInfoSize = sizeof(TExtendedMenuInfo);

// Closes a host-facing operation's scope line with its answer.
HRESULT Answer(C_BasicLog_ScopeLog& scope, HRESULT hr) {
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::CreateBrowser(IUnknown* callback, HWND parent, const RECT* rect, const WCHAR* name,
                                                DWORD flags) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                            u"CRkQsa::CreateBrowser(this=0x%08lx, callback=0x%08lx, parent=0x%08lx, flags=0x%08lx)",
                            this, callback, parent, flags);
  if (callback == nullptr || parent == nullptr || rect == nullptr) return Answer(scope, E_INVALIDARG);
  // One browser at a time: one left from before goes first, so that it is not lost.
  DestroyBrowser();
  callback->AddRef();
  if (m_pHostBrowserCallback != nullptr) m_pHostBrowserCallback->Release();
  m_pHostBrowserCallback = callback;
  if (m_pBrowserSink == nullptr) m_pBrowserSink = new (std::nothrow) CRkQsaBrowserServicesSink(*this);
  m_pHostBrowser = CRkWebBrowser::New().Detach();
  if (m_pHostBrowser == nullptr || m_pBrowserSink == nullptr) return Answer(scope, E_FAIL);
  const HRESULT hr = m_pHostBrowser->Create(m_pBrowserSink, parent, rect, name, flags);
  return Answer(scope, hr);
}

HRESULT STDMETHODCALLTYPE CRkQsa::DestroyBrowser() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::DestroyBrowser(this=0x%08lx)", this);
  if (m_pHostBrowser != nullptr) {
    CRkWebBrowser* browser = std::exchange(m_pHostBrowser, nullptr);
    // The registration holds the window's class factory, so it must end first for the last release to come; the
    // window closes now, even while a filter of it still holds the object.
    if (browser->IsRegistered()) browser->Unregister();
    if (browser->GetSafeHwnd() != nullptr) browser->DestroyWindow();
    browser->Release();
  }
  if (m_pHostBrowserControl != nullptr) std::exchange(m_pHostBrowserControl, nullptr)->Release();
  return Answer(scope, S_OK);
}

void CRkQsa::ReleaseBrowserSink() {
  if (m_pBrowserSink == nullptr) return;
  m_pBrowserSink->Detach();
  std::exchange(m_pBrowserSink, nullptr)->Release();
}

HRESULT STDMETHODCALLTYPE CRkQsa::ShowServicesPage(const WCHAR* page) {
  const CString shown = page == nullptr ? CString(u"(null)") : RedactSecrets(page);
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::ShowServicesPage(this=0x%08lx, page=%s)", this,
                            shown.GetString());
  if (page == nullptr) return Answer(scope, E_INVALIDARG);
  if (m_pHostBrowser == nullptr) return Answer(scope, E_FAIL);
  if (page[0] != 0) return Answer(scope, m_pHostBrowser->Navigate(page));
  CString path;
  if (!FindServicesStartPage(path)) return Answer(scope, E_FAIL);
  return Answer(scope, m_pHostBrowser->Navigate(path));
}

HRESULT STDMETHODCALLTYPE CRkQsa::UnregisterMimeFilter() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::UnregisterMimeFilter(this=0x%08lx)", this);
  if (m_pHostBrowser == nullptr) return Answer(scope, E_FAIL);
  return Answer(scope, m_pHostBrowser->Unregister());
}

HRESULT STDMETHODCALLTYPE CRkQsa::RegisterMimeFilter(const WCHAR* mimeTypes, const WCHAR* nameSpaces) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                            u"CRkQsa::RegisterMimeFilter(this=0x%08lx, mimeTypes=%s, nameSpaces=%s)", this,
                            mimeTypes == nullptr ? u"(null)" : mimeTypes, nameSpaces == nullptr ? u"(null)" : nameSpaces);
  if (mimeTypes == nullptr || nameSpaces == nullptr || m_pHostBrowser == nullptr) return Answer(scope, E_FAIL);
  return Answer(scope, m_pHostBrowser->Register(mimeTypes, nameSpaces));
}

HRESULT STDMETHODCALLTYPE CRkQsa::RegisterDefaultMimeFilter() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::RegisterDefaultMimeFilter(this=0x%08lx)", this);
  if (m_pHostBrowser == nullptr) return Answer(scope, E_FAIL);
  return Answer(scope, m_pHostBrowser->RegisterDefault());
}

HRESULT STDMETHODCALLTYPE CRkQsa::SetContextMenuFlags(void* reserved, DWORD flags) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::SetContextMenuFlags(this=0x%08lx, flags=0x%08lx)", this,
                            flags);
  if (m_pHostBrowser == nullptr || reserved == nullptr || (flags & kContextMenuBits) == 0) {
    return Answer(scope, E_FAIL);
  }
  for (const ContextMenuKind& kind : kContextMenuKinds) m_pHostBrowser->SetContextMenuFlag(kind.name, false);
  for (const ContextMenuKind& kind : kContextMenuKinds) {
    if ((flags & kind.bits) != 0) m_pHostBrowser->SetContextMenuFlag(kind.name, true);
  }
  return Answer(scope, S_OK);
}

HRESULT STDMETHODCALLTYPE CRkQsa::SetExtendedContextMenu(void* reserved, const TExtendedMenuInfo* menu) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::SetExtendedContextMenu(this=0x%08lx, menu=0x%08lx)", this,
                            menu);
  if (m_pHostBrowser == nullptr || reserved == nullptr || menu == nullptr) return Answer(scope, E_FAIL);
  // The size field is read alone first: a shorter record must not be read past its end.
  DWORD size = 0;
  std::memcpy(&size, menu, sizeof size);
  if (size != kExtendedMenuInfoSize) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa::SetExtendedContextMenu: a menu record of %lu bytes is refused", size);
    return Answer(scope, E_FAIL);
  }
  TExtendedMenuInfo copy;
  std::memcpy(&copy, menu, sizeof copy);
  // The caption is the host's text of at most its field; an unterminated one ends there.
  copy.caption[kExtendedMenuCaptionChars - 1] = 0;
  return Answer(scope, m_pHostBrowser->SetExtendedContextMenu(&copy) != 0 ? S_OK : E_FAIL);
}
