#include "platform/browser/WebBrowserControl.h"

#include <mutex>

#include "platform/browser/PageFetch.h"
#include "platform/inet/UrlMon.h"
#include "platform/types/CodePage.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"

namespace platform::browser {

namespace {

// Posted to the control's window: run the next queued navigation.
constexpr UINT kRunNavigationMessage = WM_APP + 0x0B01;

constexpr char16_t kAboutBlank[] = u"about:blank";

bool IsAboutBlank(std::u16string_view url) {
  if (url.size() != std::size(kAboutBlank) - 1) return false;
  for (size_t i = 0; i < url.size(); ++i) {
    char16_t c = url[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kAboutBlank[i]) return false;
  }
  return true;
}

// The text of a VT_BSTR variant (or of one it refers to); empty for anything else.
std::u16string TextOf(const VARIANT* value) {
  if (value == nullptr) return {};
  if (value->vt == VT_BSTR) return std::u16string(BstrView(value->bstrVal));
  if (value->vt == (VT_BYREF | VT_VARIANT)) return TextOf(value->pvarVal);
  return {};
}

LONG NumberOf(const VARIANT* value) {
  if (value == nullptr) return 0;
  if (value->vt == VT_I4 || value->vt == VT_UI4 || value->vt == VT_INT) return value->lVal;
  if (value->vt == (VT_BYREF | VT_VARIANT)) return NumberOf(value->pvarVal);
  return 0;
}

// The process's URL-moniker agent, which the browser's requests carry unless their headers name another.
std::u16string BrowserUserAgent() {
  const std::string agent = platform::inet::ProcessUserAgent();
  if (agent.empty()) return {};
  std::u16string wide(agent.size(), u'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, agent.data(), static_cast<int>(agent.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

bool RegisterWindowClass() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWebBrowserWindowClass;
    registered = RegisterClassW(&windowClass) != 0;
  });
  return registered;
}

}  // namespace

WebBrowserControl::WebBrowserControl(DWebBrowserEvents2* sink) : m_sink(sink) {}

WebBrowserControl::~WebBrowserControl() {
  if (m_document) m_document->SetHost(nullptr);
}

void WebBrowserControl::Show(HtmlDocument* document) {
  if (m_document) m_document->SetHost(nullptr);
  m_document = document;
  if (m_document) m_document->SetHost(this);
}

void WebBrowserControl::ReloadDocument() {
  if (m_window == nullptr || m_location.empty()) return;
  m_queue.push_back({m_location, navNoReadFromCache, m_locationHeaders, true});
  if (!m_running) m_readyState = READYSTATE_LOADING;
  PostMessageW(m_window, kRunNavigationMessage, 0, 0);
}

HRESULT WebBrowserControl::Create(HWND parent, const RECT* rect, LPCWSTR name, DWORD style, UINT id,
                                  DWebBrowserEvents2* sink, WebBrowserControl** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  if (parent == nullptr || rect == nullptr) return E_INVALIDARG;
  if (!RegisterWindowClass()) return E_FAIL;
  WebBrowserControl* created = new WebBrowserControl(sink);
  const HWND window = CreateWindowExW(0, kWebBrowserWindowClass, name == nullptr ? u"" : name, WS_CHILD | style,
                                      rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, parent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (window == nullptr) {
    created->Release();
    return E_FAIL;
  }
  created->m_window = window;
  created->AddRef();
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebBrowserControl::WindowProc));
  *control = created;
  return S_OK;
}

LRESULT CALLBACK WebBrowserControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<WebBrowserControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kRunNavigationMessage:
      control->RunNext();
      return 0;
    case WM_DESTROY:
      control->m_window = nullptr;
      if (control->m_document) control->m_document->SetHost(nullptr);
      control->m_queue.clear();
      ++control->m_generation;
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      control->Release();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HRESULT WebBrowserControl::Queue(std::u16string_view url, const VARIANT* flags, const VARIANT* headers) {
  if (m_window == nullptr) return E_FAIL;
  if (url.empty()) return E_INVALIDARG;
  m_queue.push_back({std::u16string(url), NumberOf(flags), TextOf(headers)});
  if (!m_running) m_readyState = READYSTATE_LOADING;
  return PostMessageW(m_window, kRunNavigationMessage, 0, 0) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT* headers) {
  return Queue(BstrView(url), flags, headers);
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*,
                                                       VARIANT* headers) {
  return Queue(TextOf(url), flags, headers);
}

void WebBrowserControl::RunNext() {
  if (m_running || m_queue.empty()) return;
  const Navigation navigation = m_queue.front();
  m_queue.pop_front();
  AddRef();
  m_running = true;
  Run(navigation);
  m_running = false;
  if (!m_queue.empty() && m_window != nullptr) PostMessageW(m_window, kRunNavigationMessage, 0, 0);
  Release();
}

void WebBrowserControl::Run(const Navigation& navigation) {
  const ULONG generation = m_generation;
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  CComVariant url(navigation.url.c_str());
  CComVariant flags(static_cast<int>(navigation.flags));
  CComVariant frame(u"");
  CComVariant postData;
  CComVariant headers(navigation.headers.c_str());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  m_readyState = READYSTATE_LOADING;
  if (sink && !navigation.reload) sink->BeforeNavigate2(Self(), &url, &flags, &frame, &postData, &headers, &cancel);
  if (cancel == VARIANT_TRUE || generation != m_generation) {
    if (m_queue.empty()) m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    return;
  }
  if (IsAboutBlank(navigation.url)) {
    CComPtr<HtmlDocument> blank;
    blank.Attach(HtmlDocument::Empty(kAboutBlank));
    Complete(blank, kAboutBlank, navigation.headers, generation);
    return;
  }
  const FetchedPage page = FetchPage(navigation.url, navigation.headers, BrowserUserAgent());
  if (generation != m_generation) return;
  CComPtr<HtmlDocument> document;
  if (page.navigationError == 0) {
    document.Attach(HtmlDocument::Parse(page.body, page.url, page.contentType));
    Complete(document, page.url, navigation.headers, generation);
    return;
  }
  CComVariant status(static_cast<int>(page.navigationError));
  cancel = VARIANT_FALSE;
  sink = m_sink;
  if (sink) sink->NavigateError(Self(), &url, &frame, &status, &cancel);
  if (cancel == VARIANT_TRUE || generation != m_generation) {
    if (generation == m_generation) m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    return;
  }
  document.Attach(HtmlDocument::Empty(navigation.url));
  Complete(document, navigation.url, navigation.headers, generation);
}

void WebBrowserControl::Complete(HtmlDocument* document, const std::u16string& location,
                                 const std::u16string& headers, ULONG generation) {
  Show(document);
  m_location = location;
  m_locationHeaders = headers;
  m_readyState = READYSTATE_INTERACTIVE;
  CComVariant url(location.c_str());
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (sink) sink->NavigateComplete2(Self(), &url);
  if (generation != m_generation) return;
  m_readyState = READYSTATE_COMPLETE;
  const std::u16string title = document->Title();
  sink = m_sink;
  if (sink && !title.empty()) {
    CComBSTR text(title);
    sink->TitleChange(text);
  }
  if (generation != m_generation) return;
  sink = m_sink;
  if (sink) sink->DocumentComplete(Self(), &url);
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Stop() {
  m_queue.clear();
  ++m_generation;
  m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Quit() {
  Stop();
  m_sink.Release();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_Document(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  if (m_document) {
    m_document->AddRef();
    *document = static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(m_document.p));
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_LocationURL(BSTR* url) {
  if (url == nullptr) return E_POINTER;
  *url = BstrFromView(m_location);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_Busy(VARIANT_BOOL* busy) {
  if (busy == nullptr) return E_POINTER;
  *busy = m_running || !m_queue.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_ReadyState(READYSTATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_readyState;
  return S_OK;
}

}  // namespace platform::browser
