/*
 * Puts a COM face on one browser view and passes the view's events on to the caller's listener.
 * Create prepares the profile folder, makes the view with this engine as its event receiver and
 * then keeps the listener. OnViewCreated later sets the flag that lets QueryInterface hand out the
 * settings and options. Their setters use the view without checking it, so they depend on that
 * order. The event methods likewise depend on the listener Create has stored.
 */
#include "WebView2Engine.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/fs/FileManagement.h"
#include "platform/kernel/Handle.h"
#include "platform/types/Interlocked.h"
#include "platform/types/LastError.h"

namespace webview2 {

namespace {

// Makes the profile folder below the user-data folder and its cookie file (the cookies a view kept there before
// stay); the cookie file's path, or empty when either cannot be made.
std::u16string MakeProfile(std::u16string folder) {
  // Given `C:\Data` or `C:\Data\`, the result is `C:\Data\EBWebView\Cookies`. CreateDirectoryW
  // makes only the last level, so the user-data folder itself must exist.
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  folder += kProfileFolder;
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  const std::u16string cookies = folder + u"\\" + kCookieFile;
  // OPEN_ALWAYS creates a missing file but does not truncate an existing one. Only the path is
  // needed afterwards, so the handle is closed at once.
  const HANDLE file = CreateFileW(cookies.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  CloseHandle(file);
  return cookies;
}

}  // namespace

WebView2Engine::~WebView2Engine() {
  // The view goes first, while the listener is still referenced, because the view reports to this
  // engine. Left to member destruction, it would go only after the listener's release.
  m_view.reset();
  if (m_listener != nullptr) m_listener->Release();
}

HRESULT STDMETHODCALLTYPE WebView2Engine::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Each interface is a separate base with its own address, so the cast must name the one asked
  // for. IUnknown always goes through the same base, which keeps COM identity comparisons valid.
  if (iid == IID_IUnknown) {
    *object = static_cast<Orvek::IWebView2Instance*>(this);
  } else if (m_viewCreated && iid == Orvek::IID_IWebView2Settings) {
    *object = static_cast<Orvek::IWebView2Settings*>(this);
  } else if (m_viewCreated && iid == Orvek::IID_IWebView2Options) {
    *object = static_cast<Orvek::IWebView2Options*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE WebView2Engine::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG STDMETHODCALLTYPE WebView2Engine::Release() {
  // The count is kept in a local because the member cannot be read after the delete.
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE WebView2Engine::Create(HWND parent, Orvek::IWebView2NotifyListener* listener,
                                                 const WCHAR* userDataFolder) {
  if (parent == nullptr || listener == nullptr || userDataFolder == nullptr || *userDataFolder == u'\0') {
    return E_INVALIDARG;
  }
  if (m_view) return E_UNEXPECTED;
  const std::u16string cookieFile = MakeProfile(userDataFolder);
  if (cookieFile.empty()) return E_FAIL;
  m_view = platform::browser::WebViewHost::Create(parent, this, cookieFile);
  if (!m_view) return E_FAIL;
  // The listener is referenced only once the view exists, so a failed Create leaves nothing to
  // release and may be tried again.
  listener->AddRef();
  m_listener = listener;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Engine::Navigate(const WCHAR* url) {
  if (url == nullptr || *url == u'\0') return E_INVALIDARG;
  if (!m_view) return E_UNEXPECTED;
  return m_view->Navigate(url);
}

HRESULT STDMETHODCALLTYPE WebView2Engine::Fit() {
  if (!m_view) return E_UNEXPECTED;
  m_view->Fit();
  return S_OK;
}

// A null agent counts as an empty text. The value is both noted in the view's record and applied
// to the view.
HRESULT STDMETHODCALLTYPE WebView2Engine::SetUserAgent(const WCHAR* agent) {
  const std::u16string text = agent == nullptr ? std::u16string() : std::u16string(agent);
  m_view->Record().userAgent = text;
  m_view->SetUserAgent(text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Engine::SetContextMenusEnabled(BOOL enabled) {
  // Notes that the caller made a choice at all, which the enabled flag alone could not tell. Any
  // nonzero BOOL counts as enabled.
  m_view->Record().contextMenusSet = true;
  m_view->Record().contextMenusEnabled = enabled != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Engine::SetWorkFolder(const WCHAR* folder) {
  m_view->Record().workFolder = folder == nullptr ? std::u16string() : std::u16string(folder);
  return S_OK;
}

// Numbers are appended in call order and repeats are kept: EnableSecond called twice records 2, 2.
HRESULT WebView2Engine::Switch(int number) {
  m_view->Record().switches.push_back(number);
  return S_OK;
}

// The type and the id must name the same interface, because the void pointer is cast without a
// further check.
template <class Listener>
Listener* WebView2Engine::ListenerAs(const IID& iid) const {
  void* wider = nullptr;
  if (m_listener == nullptr || FAILED(m_listener->QueryInterface(iid, &wider))) return nullptr;
  return static_cast<Listener*>(wider);
}

void WebView2Engine::OnViewCreated() {
  // Set before the listener is told, so it can already query the settings and options from inside
  // WebViewCreated.
  m_viewCreated = true;
  m_listener->WebViewCreated();
}

void WebView2Engine::OnResourceRequested(const std::u16string& url) {
  // A listener without this wider interface is simply not told. The reference from ListenerAs is
  // released after the call.
  if (auto* listener = ListenerAs<Orvek::IWebView2DownloadListener>(Orvek::IID_IWebView2DownloadListener)) {
    listener->WebResourceRequested(url.c_str(), Orvek::kWebView2ResourceDocument);
    listener->Release();
  }
}

void WebView2Engine::OnSourceChanged(const std::u16string& url) { m_listener->SourceChanged(url.c_str()); }

void WebView2Engine::OnTitleChanged(const std::u16string& title) { m_listener->DocumentTitleChanged(title.c_str()); }

void WebView2Engine::OnWebMessage(const std::u16string& text) {
  if (auto* listener = ListenerAs<Orvek::IWebView2DocumentListener>(Orvek::IID_IWebView2DocumentListener)) {
    listener->WebMessageReceived(text.c_str(), 0);
    listener->Release();
  }
}

void WebView2Engine::OnNewWindow(const std::u16string& url) {
  if (auto* listener = ListenerAs<Orvek::IWebView2DocumentListener>(Orvek::IID_IWebView2DocumentListener)) {
    listener->NewWindowRequested(url.c_str());
    listener->Release();
  }
}

void WebView2Engine::OnDocumentSize(LONG width, LONG height) { m_listener->DocumentSizeChanged(width, height); }

}  // namespace webview2
