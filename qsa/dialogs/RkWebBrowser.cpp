/*
 * Wraps the WebBrowser control in a child window and passes its events on to an owner's
 * notification interface. Create stores the owner's sink, the flags and the name, and the
 * WM_CREATE it triggers builds a host window with the control inside. Events arrive at CEventSink,
 * which hands them to the browser object or straight to the owner through Sink. Navigate clears
 * the last navigation error for a real page, and OnNavigateError records a new one. On WM_DESTROY
 * the owner is told and its sink dropped; the window's own reference goes in PostNcDestroy, and
 * the object deletes itself with the last reference.
 */
#include "qsa/dialogs/RkWebBrowser.h"

#include <mutex>
#include <string>

#include "platform/browser/AtlHost.h"
#include "platform/com/Variant.h"
#include "platform/inet/UrlMon.h"
#include "platform/types/CodePage.h"
#include "platform/types/Interlocked.h"
#include "platform/types/WideCrt.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/BrowserEmulation.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

constexpr WCHAR kAboutBlank[] = u"about:blank";
constexpr WCHAR kHttpsPrefix[] = u"https://";
// The control's id below the browser window.
constexpr UINT kControlId = static_cast<UINT>(-1);
// The scroll-bar flags, which only the control (and its host) takes, not the browser window.
constexpr DWORD kScrollFlags = RKWB_HSCROLL | RKWB_VSCROLL;

// The plain window class of the browser window; the control fills it.
constexpr WCHAR kBrowserWindowClass[] = u"RkWebBrowserWindow";

// Registration runs once per process and its result is kept, because a second RegisterClassW under
// the same name would fail.
bool RegisterBrowserWindowClass() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kBrowserWindowClass;
    registered = RegisterClassW(&windowClass) != 0;
  });
  return registered;
}

DWORD ExtraStyle(DWORD flags) {
  DWORD style = 0;
  if ((flags & RKWB_STYLE_TABSTOP) != 0) style |= WS_TABSTOP;
  if ((flags & RKWB_STYLE_GROUP) != 0) style |= WS_GROUP;
  return style;
}

// The agent as 8-bit text in the thread's code page.
std::string AnsiText(const CString& text) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string ansi(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), ansi.data(), bytes, nullptr, nullptr);
  }
  return ansi;
}

}  // namespace

CString VariantText(const VARIANT* value) {
  if (value == nullptr) return CString();
  if (value->vt == VT_BSTR) return CString(value->bstrVal == nullptr ? u"" : value->bstrVal);
  // Event arguments can arrive as a reference to another variant, which is followed until a value
  // is reached. Other types are converted, so the number 404 becomes the text 404; what cannot be
  // converted gives an empty text.
  if (value->vt == (VT_BYREF | VT_VARIANT)) return VariantText(value->pvarVal);
  CComVariant text;
  if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return CString();
  return CString(text.bstrVal == nullptr ? u"" : text.bstrVal);
}

void LogTextInPieces(const CString& text) {
  if (!g_pBasicLog.IsLevelEnabled(7)) return;
  // The whole text is redacted before it is cut, since a secret split over two pieces could no
  // longer be recognised.
  const CString shown = RedactSecrets(text);
  for (int start = 0; start < shown.GetLength(); start += kLogPieceChars) {
    LogPrintf(g_pBasicLog, 7, u"%s", shown.Mid(start, kLogPieceChars));
  }
}

CComPtr<CRkWebBrowser> CRkWebBrowser::New() {
  CComPtr<CRkWebBrowser> browser;
  // Attach adds no reference, so the one the object starts with passes to the caller.
  browser.Attach(new CRkWebBrowser);
  return browser;
}

CRkWebBrowser::CRkWebBrowser() { ApplySettings(); }

CRkWebBrowser::~CRkWebBrowser() {
  // The entry is removed by the saved handle because m_hWnd is no longer set once the window is
  // gone. DestroyControl may already have run in OnDestroy; it then finds cleared members and does
  // nothing.
  if (m_keyboardHookWindow != nullptr) RemoveKeyboardHookEntry(m_keyboardHookWindow);
  DestroyControl();
  m_pNotify.Release();
  RemoveBrowserEmulation();
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  *object = nullptr;
  // IUnknown is answered through one fixed base, so it is the same pointer each time, as COM
  // identity requires.
  if (iid == IID_IUnknown || iid == IID_IDocHostUIHandler) {
    *object = static_cast<IDocHostUIHandler*>(this);
  } else if (iid == IID_IOleCommandTarget) {
    *object = static_cast<IOleCommandTarget*>(this);
  } else if (iid == IID_IDocHostShowUI) {
    *object = static_cast<IDocHostShowUI*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkWebBrowser::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG STDMETHODCALLTYPE CRkWebBrowser::Release() {
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  return CreateFilterInstance(m_pNotify, outer, iid, object);
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) { return E_FAIL; }

HRESULT STDMETHODCALLTYPE CRkWebBrowser::OnUploadProgress(CRkHttpFile*, BYTE, BYTE) { return E_FAIL; }

HRESULT CRkWebBrowser::Create(IRkNotifyEvents* sink, HWND parent, const RECT* rect, LPCWSTR name, DWORD flags) {
  if (sink == nullptr || parent == nullptr || rect == nullptr || name == nullptr) return E_INVALIDARG;
  CWnd* parentWindow = CWnd::FromHandle(parent);
  if (parentWindow == nullptr) return E_HANDLE;
  // These are stored before the window is created: WM_CREATE runs inside CWnd::Create, and
  // OnCreate needs all three.
  m_CreateFlags = flags;
  m_pNotify = sink;
  m_windowName = name;
  const DWORD style = WS_CHILD | WS_VISIBLE | ExtraStyle(flags);
  if (!RegisterBrowserWindowClass() ||
      !CWnd::Create(kBrowserWindowClass, name, style, *rect, parentWindow, kControlId)) {
    return E_FAIL;
  }
  return m_control ? S_OK : E_FAIL;
}

LRESULT CRkWebBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The window's own reference, which PostNcDestroy gives back.
      AddRef();
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      return result == -1 ? -1 : OnCreate();
    }
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      OnSize();
      return result;
    }
    case WM_DESTROY:
      OnDestroy();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_COPY:
      // Copying in the page is the host's hot key 43, wherever the host's windows are.
      if (m_control) ::SendMessageW(HWND_BROADCAST, WM_HOTKEY, 2, 43);
      return 1;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

int CRkWebBrowser::OnCreate() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The host carries the control's name, style and id, which its control window takes over.
  const DWORD style = WS_CHILD | WS_VISIBLE | ExtraStyle(m_CreateFlags) | (m_CreateFlags & kScrollFlags);
  // Registers the host's window class, so it has to come before CreateWindowExW.
  if (!AtlAxWinInit()) return -1;
  const auto id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId));
  m_host = ::CreateWindowExW(0, kAtlAxWinClass, m_windowName.GetString(), style, 0, 0, client.right - client.left,
                             client.bottom - client.top, m_hWnd, id, nullptr, nullptr);
  if (m_host == nullptr) return -1;
  CComPtr<IUnknown> control;
  // One call creates the control in the host and connects m_events to its events. If that or the
  // query fails, the host window is removed again and -1 makes the window creation fail, which
  // Create reports as E_FAIL.
  if (FAILED(AtlAxCreateControlEx(kWebBrowserProgId, m_host, nullptr, nullptr, &control, DIID_DWebBrowserEvents2,
                                  static_cast<DWebBrowserEvents2*>(&m_events))) ||
      FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_control)))) {
    ::DestroyWindow(m_host);
    m_host = nullptr;
    return -1;
  }
  // By now the control is in place, so an exception from the owner or the hook set-up is dropped:
  // the window is still created, and the exception does not pass through the window procedure.
  try {
    if (CComPtr<IRkNotifyEvents> sink = Sink()) sink->NotifyCreate(m_hWnd, m_control);
    CComPtr<IOleInPlaceActiveObject> active;
    if (SUCCEEDED(m_control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)))) {
      m_keyboardHookWindow = m_hWnd;
      AddKeyboardHookEntry(m_hWnd, active);
    }
  } catch (CException* raised) {
    raised->Delete();
  }
  return 0;
}

void CRkWebBrowser::OnSize() {
  if (m_host == nullptr) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(m_host, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
}

void CRkWebBrowser::OnDestroy() {
  if (CComPtr<IRkNotifyEvents> sink = Sink()) sink->NotifyDestroy(m_hWnd);
  // If the document gave up the handler, the control is left for the destructor; otherwise it is
  // ended now. The sink is released last, after the owner has had NotifyDestroy; later events then
  // find no sink and are not passed on.
  if (!ForgetUIHandler()) DestroyControl();
  m_pNotify.Release();
}

// This may delete the object, so nothing of it may be used afterwards.
void CRkWebBrowser::PostNcDestroy() { Release(); }

bool CRkWebBrowser::ForgetUIHandler() {
  CComPtr<IDispatch> document;
  CComPtr<ICustomDoc> custom;
  if (!m_control || FAILED(m_control->get_Document(&document)) || !document ||
      FAILED(document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom)))) {
    return false;
  }
  custom->SetUIHandler(nullptr);
  return true;
}

// The handler belongs to a document, not to the control, so it has to be set again when a new
// document is loaded. A browser without a document, or whose document lacks ICustomDoc, is left as
// it is.
void CRkWebBrowser::InstallUIHandler(IDispatch* browser) {
  CComPtr<IWebBrowser2> control;
  CComPtr<IDispatch> document;
  CComPtr<ICustomDoc> custom;
  if (browser == nullptr || FAILED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control))) ||
      FAILED(control->get_Document(&document)) || !document ||
      FAILED(document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom)))) {
    return;
  }
  custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
}

void CRkWebBrowser::DestroyControl() {
  if (m_control) m_control->Quit();
  // The host is a child window and may already have gone with its parent, so IsWindow is asked
  // first. Clearing the members makes a second call harmless.
  if (m_host != nullptr && ::IsWindow(m_host)) ::DestroyWindow(m_host);
  m_host = nullptr;
  m_control.Release();
}

// The returned pointer holds a reference of its own, so the owner's object stays alive through a
// callback even when that callback destroys the window and m_pNotify is released.
CComPtr<IRkNotifyEvents> CRkWebBrowser::Sink() const {
  CComPtr<IRkNotifyEvents> sink;
  if (m_pNotify) m_pNotify->QueryInterface(IID_IRkNotifyEvents, reinterpret_cast<void**>(&sink));
  return sink;
}

HRESULT CRkWebBrowser::Navigate(LPCWSTR address) {
  if (address == nullptr || *address == 0) return E_FAIL;
  // The blank page that comes before a page, and the one a closing owner shows, keep the status of the page.
  const bool blank = _wcsicmp(address, kAboutBlank) == 0;
  if (!blank) m_LastNavigateError = 0;
  if (!m_control) return S_OK;
  // Either flag leaves out the blank page. Without them the control is sent to it first and to the
  // address right after.
  if (!blank && (m_CreateFlags & (RKWB_NO_BLANK_FIRST_MESSAGES | RKWB_NO_BLANK_FIRST)) == 0) {
    CComBSTR blankPage(kAboutBlank);
    m_control->Navigate(blankPage, nullptr, nullptr, nullptr, nullptr);
  }
  const CString& agent = GetUserAgent();
  std::string ansiAgent = AnsiText(agent);
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, ansiAgent.data(), static_cast<DWORD>(agent.GetLength()), 0);
  CString headers;
  headers.Format(u"User-Agent: %s\r\n", agent);
  CComBSTR url(address);
  CComVariant flags;
  CComVariant frame;
  CComVariant postData;
  CComVariant headerLines(headers.GetString());
  // S_OK below does not tell how loading went; a failed load comes back later through
  // OnNavigateError and is kept in m_LastNavigateError.
  m_control->Navigate(url, &flags, &frame, &postData, &headerLines);
  LogLongText(u"" __FILE__, __LINE__, CString(address));
  return S_OK;
}

HRESULT CRkWebBrowser::NavigateBlank() { return Navigate(kAboutBlank); }

void CRkWebBrowser::OnDocumentComplete(VARIANT* url) {
  CComBSTR title;
  CComPtr<IDispatch> document;
  if (m_control && SUCCEEDED(m_control->get_Document(&document)) && document) {
    CComPtr<IHTMLDocument2> html;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))) && html) {
      html->get_title(&title);
    }
  }
  CComPtr<IRkNotifyEvents> sink = Sink();
  if (!sink) return;
  const CString address = VariantText(url);
  // The owner hears of security first, then of a title if the page has one, then of completion.
  // S_FALSE from the last leads to NotifyNavigateComplete, which the NavigateComplete2 event sends
  // too.
  sink->NotifySecure(_wcsnicmp(address.GetString(), kHttpsPrefix, 8) == 0);
  if (SysStringLen(title) != 0) sink->NotifyTitle(title);
  if (sink->NotifyDocumentComplete(url) == S_FALSE) sink->NotifyNavigateComplete(url);
}

void CRkWebBrowser::OnNavigateError(VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode, VARIANT_BOOL* cancel) {
  const CString address = VariantText(url);
  if (address.IsEmpty()) return;
  const CString status = VariantText(statusCode);
  // Read as a signed decimal: 404 stays 404, and -2146697211 becomes 0x800c0005 in the unsigned
  // code. Text without a number gives 0.
  const DWORD code = static_cast<DWORD>(wcstol(status.GetString(), nullptr, 10));
  CString text;
  text.Format(
      u"CRkWebBrowser::OnNavigateError\n\t url: %s\n\t target frame: %s\n\t status: %s(0x%08lx)\n\t cancel: %s\n",
      UnescapeUrl(address.GetString()), UnescapeUrl(VariantText(targetFrameName).GetString()), status, code,
      cancel != nullptr && *cancel == VARIANT_TRUE ? u"true" : u"false");
  LogTextInPieces(text);
  m_LastNavigateError = code;
}

HRESULT STDMETHODCALLTYPE CRkWebBrowser::CEventSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *object = static_cast<DWebBrowserEvents2*>(this);
  return S_OK;
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT* flags,
                                                                  VARIANT* targetFrameName, VARIANT* postData,
                                                                  VARIANT* headers, VARIANT_BOOL* cancel) {
  Guarded([&] {
    if (CComPtr<IRkNotifyEvents> sink = m_owner.Sink()) {
      // The cancel pointer is passed on, so the owner can stop the navigation by setting it.
      sink->NotifyBeforeNavigate(url, flags, targetFrameName, postData, headers, cancel);
    }
  });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::NavigateComplete2(IDispatch* pDisp, VARIANT* url) {
  Guarded([&] {
    // The handler goes in before the owner is told, so it is in place when the owner reacts.
    m_owner.InstallUIHandler(pDisp);
    if (CComPtr<IRkNotifyEvents> sink = m_owner.Sink()) sink->NotifyNavigateComplete(url);
  });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::DocumentComplete(IDispatch* pDisp, VARIANT* url) {
  Guarded([&] {
    // Repeated because InstallUIHandler gives up silently when there was no document yet at
    // NavigateComplete2.
    m_owner.InstallUIHandler(pDisp);
    m_owner.OnDocumentComplete(url);
  });
}

void STDMETHODCALLTYPE CRkWebBrowser::CEventSink::NavigateError(IDispatch*, VARIANT* url, VARIANT* targetFrameName,
                                                                VARIANT* statusCode, VARIANT_BOOL* cancel) {
  Guarded([&] { m_owner.OnNavigateError(url, targetFrameName, statusCode, cancel); });
}
