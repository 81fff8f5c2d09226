/*
 * Drives the browser window of a web dialog and turns what happens there into messages posted to
 * the dialog. Create places the window over a frame; once the window reports back through
 * NotifyCreate, the start address is navigated to, so SetUrl and SetMimeTypes have to run before
 * that. Later events check each address against the close list, and Close blanks the page and
 * posts a delayed end. The object counts its own references, beginning with one for its maker, and
 * the last Release deletes it.
 */
#include "qsa/dialogs/RkWebBrowserController.h"

#include "platform/types/Interlocked.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/BrowserEmulation.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// What the close sequence waits before the dialog ends, so the blank page settles.
constexpr LPARAM kCloseDelayMs = 4000;
// All four window-style flags of the browser window: both scroll bars and the two extra styles.
constexpr DWORD kBrowserStyleFlags = 0x00F00000;

}  // namespace

RkWebBrowserController::RkWebBrowserController() {
  SetScriptDebuggerOptions(ReadSettingInt(u"ie", u"show_messages", 0) == 0);
  AddCloseUrl(kCloseUrl);
}

RkWebBrowserController::~RkWebBrowserController() {
  // The filter is unregistered while m_browserWindow still holds the window; that member is
  // released only after this body has run.
  if (m_mimeFilterWanted && m_browserWindow->IsRegistered()) m_browserWindow->Unregister();
  m_pResultDocument.Release();
  m_pBrowser.Release();
}

HRESULT STDMETHODCALLTYPE RkWebBrowserController::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  *object = nullptr;
  if (iid == IID_IRkNotifyEvents) {
    *object = static_cast<IRkNotifyEvents*>(this);
  } else if (iid == IID_IRkNotifyMimeEvents) {
    *object = static_cast<IRkNotifyMimeEvents*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE RkWebBrowserController::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE RkWebBrowserController::Release() {
  // The count is kept in a local because the object may already be deleted when the value is
  // returned.
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL RkWebBrowserController::Create(HWND frame, const CString& title, DWORD flags) {
  m_title = title;
  m_creationFlags = flags;
  m_pDialog = frame != nullptr ? CWnd::FromHandle(::GetParent(frame)) : nullptr;
  if (m_pDialog == nullptr || frame == nullptr) return FALSE;
  RECT rect{};
  ::GetWindowRect(frame, &rect);
  // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
  // area. With the client origin at (100, 80), a frame from (110, 100) to (510, 400) becomes (10,
  // 20) to (410, 320).
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (POINT& corner : corners) ::ScreenToClient(m_pDialog->GetSafeHwnd(), &corner);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return SUCCEEDED(m_browserWindow->Create(this, m_pDialog->GetSafeHwnd(), &rect, m_title.GetString(),
                                          m_creationFlags | kBrowserStyleFlags));
}

void RkWebBrowserController::Navigate(const CString& address) {
  if (m_mimeFilterWanted) RegisterMimeFilter();
  m_browserWindow->Navigate(address.GetString());
}

void RkWebBrowserController::RegisterMimeFilter() {
  if (m_browserWindow->IsRegistered()) return;
  // A failed registration is only logged: the page still loads, but no result document comes from
  // the filter.
  if (const HRESULT hr = m_browserWindow->Register(m_mimeTypes, m_protocols); FAILED(hr)) {
    LogPrintf(g_pBasicLog, 3, u"RkWebBrowserController::Navigate: no XML result filter (HRESULT = 0x%08lx)\n", hr);
  }
}

void RkWebBrowserController::SetMimeTypes(const CString& mimeTypes, const CString& protocols) {
  if (mimeTypes.IsEmpty() && protocols.IsEmpty()) return;
  if (!mimeTypes.IsEmpty()) m_mimeTypes = mimeTypes;
  if (!protocols.IsEmpty()) m_protocols = protocols;
  m_mimeFilterWanted = TRUE;
}

IXMLDOMDocument* RkWebBrowserController::GetResultDocument() const {
  IXMLDOMDocument* document = m_pResultDocument;
  if (document != nullptr) document->AddRef();
  return document;
}

void RkWebBrowserController::AddCloseUrl(const CString& address) {
  // The newline goes between entries only, as IsUrlInList splits the list there.
  if (m_closeUrls.IsEmpty()) {
    m_closeUrls = address;
  } else {
    m_closeUrls += u"\n";
    m_closeUrls += address;
  }
}

BOOL RkWebBrowserController::IsCloseUrl(const CString& address) const { return IsUrlInList(address, m_closeUrls); }

BOOL RkWebBrowserController::CheckCloseUrl(const CString& address) {
  // The result is also kept in m_closeReached, which stops RememberUrl from replacing the current
  // address. The hidden mode looks at m_currentUrl and ignores the argument.
  m_closeReached = m_mode == WEBDLG_MODE_HIDDEN ? !m_currentUrl.IsEmpty() : IsCloseUrl(address);
  return m_closeReached;
}

void RkWebBrowserController::Close() {
  if (m_closing) return;
  // Set before the calls below, because the blank page's own completion event can lead back into
  // Close.
  m_closing = TRUE;
  if (m_pBrowser) m_pBrowser->Stop();
  m_browserWindow->NavigateBlank();
  PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, kCloseDelayMs);
}

void RkWebBrowserController::PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const {
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    ::PostMessageW(m_pDialog->GetSafeHwnd(), message, wParam, lParam);
  }
}
