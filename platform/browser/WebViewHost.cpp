#include "platform/browser/WebViewHost.h"

#include <mutex>

#include "platform/browser/WebBrowserControl.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/inet/CookieFile.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"

namespace platform::browser {

namespace {

// Posted to the view window: deliver the first report waiting.
constexpr UINT kDeliverReportMessage = WM_APP + 0x0B21;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The schemes the control loads; any other address is only shown as the view's source.
bool IsFetched(std::u16string_view url) {
  for (std::u16string_view scheme : {u"http:", u"https:", u"res:", u"about:"}) {
    if (StartsWithNoCase(url, scheme)) return true;
  }
  return false;
}

std::u16string TextOf(const VARIANT* value) {
  if (value == nullptr) return {};
  if (value->vt == VT_BSTR) return std::u16string(BstrView(value->bstrVal));
  if (value->vt == (VT_BYREF | VT_VARIANT)) return TextOf(value->pvarVal);
  return {};
}

bool RegisterViewClass() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWebViewWindowClass;
    registered = RegisterClassW(&windowClass) != 0;
  });
  return registered;
}

}  // namespace

// The control's event sink: hands each event to the view while it lives.
class WebViewHost::Sink final
    : public ComObject<Sink, Answers<IDispatch, DWebBrowserEvents2>, DispatchWithoutTypeInfo<DWebBrowserEvents2>> {
 public:
  explicit Sink(WebViewHost* host) : m_host(host) {}
  void Detach() { m_host = nullptr; }

  void STDMETHODCALLTYPE TitleChange(BSTR text) override {
    if (m_host != nullptr) m_host->TitleChange(std::u16string(BstrView(text)));
  }
  void STDMETHODCALLTYPE BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                         VARIANT_BOOL* cancel) override {
    if (m_host != nullptr && !m_host->BeforeNavigate(TextOf(url)) && cancel != nullptr) *cancel = VARIANT_TRUE;
  }
  void STDMETHODCALLTYPE NavigateComplete2(IDispatch*, VARIANT*) override {
    if (m_host != nullptr) m_host->NavigationComplete();
  }
  void STDMETHODCALLTYPE DocumentComplete(IDispatch*, VARIANT*) override {}
  void STDMETHODCALLTYPE NavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override {}
  void STDMETHODCALLTYPE NewWindow3(IDispatch**, VARIANT_BOOL* cancel, DWORD, BSTR, BSTR url) override {
    if (cancel != nullptr) *cancel = VARIANT_TRUE;
    if (m_host != nullptr) m_host->NewWindow(std::u16string(BstrView(url)));
  }

 private:
  WebViewHost* m_host;
};

WebViewHost::WebViewHost(WebViewEvents* events, std::u16string cookieFile)
    : m_events(events),
      m_cookieFile(std::move(cookieFile)),
      m_cookieJar(platform::inet::LoadCookieFile(m_cookieFile)) {}

std::unique_ptr<WebViewHost> WebViewHost::Create(HWND frame, WebViewEvents* events, const std::u16string& cookieFile) {
  if (frame == nullptr || events == nullptr || cookieFile.empty() || !IsWindow(frame) || !RegisterViewClass()) {
    return nullptr;
  }
  RECT area{};
  GetClientRect(frame, &area);
  std::unique_ptr<WebViewHost> host(new WebViewHost(events, cookieFile));
  host->m_view = CreateWindowExW(0, kWebViewWindowClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
                                 frame, nullptr, nullptr, nullptr);
  if (host->m_view == nullptr) return nullptr;
  SetWindowLongPtrW(host->m_view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host.get()));
  SetWindowLongPtrW(host->m_view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebViewHost::WindowProc));
  host->m_sink = new Sink(host.get());
  WebBrowserControl* control = nullptr;
  if (FAILED(WebBrowserControl::Create(host->m_view, &area, u"", WS_VISIBLE, 0, host->m_sink, &control))) {
    return nullptr;
  }
  host->m_browser.Attach(control);
  control->SetCookieJar(host->m_cookieJar);
  control->SetFetchObserver([view = host.get()](const std::u16string& url) { view->FetchStarted(url); });
  host->Post({Report::Kind::Created, {}});
  return host;
}

WebViewHost::~WebViewHost() {
  if (m_sink != nullptr) {
    m_sink->Detach();
    m_sink->Release();
  }
  if (m_browser) {
    static_cast<WebBrowserControl*>(m_browser.p)->SetFetchObserver(nullptr);
    m_browser->Quit();
  }
  platform::inet::SaveCookieFile(m_cookieFile, *m_cookieJar);
  if (m_view != nullptr) {
    SetWindowLongPtrW(m_view, GWLP_USERDATA, 0);
    DestroyWindow(m_view);
  }
}

WebViewHost* WebViewHost::FromWindow(HWND view) {
  if (view == nullptr || !IsWindow(view) ||
      GetWindowLongPtrW(view, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&WebViewHost::WindowProc)) {
    return nullptr;
  }
  return reinterpret_cast<WebViewHost*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

LRESULT CALLBACK WebViewHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = reinterpret_cast<WebViewHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kDeliverReportMessage:
      host->DeliverNext();
      return 0;
    case WM_DESTROY:
      // The frame went first: the view and the control inside it go with it.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      host->m_view = nullptr;
      host->m_reports.clear();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void WebViewHost::Post(Report report) {
  if (m_view == nullptr) return;
  m_reports.push_back(std::move(report));
  PostMessageW(m_view, kDeliverReportMessage, 0, 0);
}

void WebViewHost::DeliverNext() {
  if (m_reports.empty()) return;
  const Report report = std::move(m_reports.front());
  m_reports.pop_front();
  switch (report.kind) {
    case Report::Kind::Created: {
      m_created = true;
      const std::vector<std::u16string> waiting = std::move(m_waiting);
      m_waiting.clear();
      m_events->OnViewCreated();
      for (const std::u16string& url : waiting) StartNavigation(url);
      return;
    }
    case Report::Kind::ResourceRequested:
      m_events->OnResourceRequested(report.text);
      return;
    case Report::Kind::SourceChanged:
      m_events->OnSourceChanged(report.text);
      return;
    case Report::Kind::TitleChanged:
      m_events->OnTitleChanged(report.text);
      return;
    case Report::Kind::WebMessage:
      m_events->OnWebMessage(report.text);
      return;
    case Report::Kind::NewWindow:
      m_events->OnNewWindow(report.text);
      return;
    case Report::Kind::DocumentSize:
      m_events->OnDocumentSize(report.width, report.height);
      return;
  }
}

HRESULT WebViewHost::Navigate(const std::u16string& url) {
  if (url.empty()) return E_INVALIDARG;
  if (m_view == nullptr) return E_FAIL;
  if (!m_created) {
    m_waiting.push_back(url);
    return S_OK;
  }
  StartNavigation(url);
  return S_OK;
}

void WebViewHost::StartNavigation(const std::u16string& url) {
  if (!m_browser || m_view == nullptr) return;
  CComBSTR address(url.c_str());
  m_browser->Navigate(address, nullptr, nullptr, nullptr, nullptr);
}

void WebViewHost::SetUserAgent(const std::u16string& agent) {
  if (m_browser) static_cast<WebBrowserControl*>(m_browser.p)->SetUserAgent(agent);
}

bool WebViewHost::BeforeNavigate(const std::u16string& url) {
  if (IsFetched(url)) return true;
  m_source = url;
  Post({Report::Kind::SourceChanged, url});
  Post({Report::Kind::TitleChanged, url});
  return false;
}

void WebViewHost::FetchStarted(const std::u16string& url) { Post({Report::Kind::ResourceRequested, url}); }

void WebViewHost::NavigationComplete() {
  platform::inet::SaveCookieFile(m_cookieFile, *m_cookieJar);
  CComBSTR location;
  if (!m_browser || FAILED(m_browser->get_LocationURL(&location))) return;
  const std::u16string shown(BstrView(location));
  if (shown == m_source) return;
  m_source = shown;
  Post({Report::Kind::SourceChanged, shown});
}

void WebViewHost::TitleChange(const std::u16string& title) { Post({Report::Kind::TitleChanged, title}); }

void WebViewHost::NewWindow(const std::u16string& url) { Post({Report::Kind::NewWindow, url}); }

void WebViewHost::Fit() {
  const HWND frame = m_view != nullptr ? GetParent(m_view) : nullptr;
  RECT area{};
  if (frame == nullptr || !GetClientRect(frame, &area)) return;
  SetWindowPos(m_view, nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  const HWND control = static_cast<WebBrowserControl*>(m_browser.p)->GetHwnd();
  if (control != nullptr) SetWindowPos(control, nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WebViewHost::PostWebMessage(const std::u16string& text) { Post({Report::Kind::WebMessage, text}); }

void WebViewHost::OpenWindow(const std::u16string& url) { Post({Report::Kind::NewWindow, url}); }

void WebViewHost::SetDocumentSize(LONG width, LONG height) {
  Post({Report::Kind::DocumentSize, {}, width, height});
}

}  // namespace platform::browser
