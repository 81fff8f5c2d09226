/*
 * Runs navigations one at a time from the message loop and tells the host's event sink about them.
 * Navigate, Navigate2, Refresh and GoBack only put an entry in m_queue and post a message;
 * WindowProc then calls RunNext, which runs the front entry through Run, Fetch and Complete, or
 * through RunFrame when it names a frame. The sink may stop the control, close its window or queue
 * more during an event, so the steps compare m_generation with the value they began with and give
 * up when it has moved. Stop, Quit and the window's destruction raise it.
 */
#include "platform/browser/WebBrowserControl.h"

#include <mutex>

#include "platform/browser/PageAddress.h"
#include "platform/browser/ResourcePage.h"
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

// The array's size counts its closing zero, hence the 1 taken off: 12 elements, 11 characters to
// match.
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
  // These three types each keep four bytes in the same place of the variant's union, so lVal reads
  // them all. Other types count as 0.
  if (value->vt == VT_I4 || value->vt == VT_UI4 || value->vt == VT_INT) return value->lVal;
  if (value->vt == (VT_BYREF | VT_VARIANT)) return NumberOf(value->pvarVal);
  return 0;
}

// The process's URL-moniker agent, which the browser's requests carry unless their headers name another.
std::u16string BrowserUserAgent() {
  const std::string agent = platform::inet::ProcessUserAgent();
  if (agent.empty()) return {};
  // A byte of code-page text gives at most one UTF-16 unit, so a buffer as long as the bytes is
  // enough. The resize below cuts it to what was converted, or to nothing when the conversion
  // failed.
  std::u16string wide(agent.size(), u'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, agent.data(), static_cast<int>(agent.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

// The class is registered once for the process, and a failure is remembered as well: later calls
// return false without another try. DefWindowProcW serves until Create puts WindowProc in its
// place.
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

// A host may still hold the document after the control is gone, so its pointer back to the control
// is cleared.
WebBrowserControl::~WebBrowserControl() {
  if (m_document) m_document->SetHost(nullptr);
}

// The old document is cut off before the new one is tied to this control, so only the document
// shown has it as host. Null just takes the page away. The handler is held in a local pointer, so
// it outlives a change of m_uiHandler during the call.
void WebBrowserControl::Show(HtmlDocument* document) {
  if (m_document) m_document->SetHost(nullptr);
  m_document = document;
  if (!m_document) return;
  m_document->SetHost(this);
  CComPtr<IDocHostUIHandler> handler = m_uiHandler;
  if (!handler) return;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  handler->GetHostInfo(&info);
}

// Sets the state after a navigation that brought no page. A placeholder made by Queue is dropped,
// so a first navigation that is cancelled ends with no document and READYSTATE_UNINITIALIZED; with
// an earlier page still shown the state is READYSTATE_COMPLETE.
void WebBrowserControl::SettleWithoutPage() {
  if (m_placeholder) {
    Show(nullptr);
    m_placeholder = false;
  }
  m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
}

void WebBrowserControl::ReloadDocument() {
  // A written page has no address to load it from again: it stays as it was written.
  if (m_window == nullptr || m_location.empty() || (m_document && m_document->IsWritten())) return;
  Navigation reload;
  reload.url = m_location;
  reload.flags = navNoReadFromCache;
  reload.headers = m_locationHeaders;
  // Marks the entry so that Run raises no BeforeNavigate2 for it and adds nothing to the history.
  reload.reload = true;
  m_queue.push_back(std::move(reload));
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
  // The rectangle gives edges, while CreateWindowExW wants a size: left 10 and right 210 make a
  // width of 200.
  const HWND window = CreateWindowExW(0, kWebBrowserWindowClass, name == nullptr ? u"" : name, WS_CHILD | style,
                                      rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, parent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (window == nullptr) {
    created->Release();
    return E_FAIL;
  }
  created->m_window = window;
  // This reference belongs to the window and is given back in WM_NCDESTROY; the caller gets the
  // other one through control.
  created->AddRef();
  // The pointer must be stored before the procedure is changed, so that WindowProc finds its
  // control from the first message on.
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
    case WM_KEYDOWN:
      control->ActOnKey(static_cast<UINT>(wParam));
      return 0;
    case WM_DESTROY:
      // A host can destroy the window from inside an event, with Run still on the stack. Clearing
      // m_window stops further posts, and the new generation makes that Run give up at its next
      // check.
      control->m_window = nullptr;
      if (control->m_document) control->m_document->SetHost(nullptr);
      control->m_queue.clear();
      ++control->m_generation;
      return 0;
    case WM_NCDESTROY:
      // The pointer is cleared before the reference is given back, since Release may delete the
      // control; a later message then goes to DefWindowProcW.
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
  // The document is there at once, so that a host can give it its handler before the page comes.
  if (!m_document) {
    CComPtr<HtmlDocument> blank;
    // Attach takes over the reference that Empty hands out, without adding another.
    blank.Attach(HtmlDocument::Empty(kAboutBlank));
    Show(blank);
    m_placeholder = true;
  }
  Navigation navigation;
  navigation.url = url;
  navigation.flags = NumberOf(flags);
  navigation.headers = TextOf(headers);
  m_queue.push_back(std::move(navigation));
  // While a navigation runs, the ready state is left to it; Complete looks at the queue and picks
  // READYSTATE_LOADING if more is waiting.
  if (!m_running) m_readyState = READYSTATE_LOADING;
  return PostMessageW(m_window, kRunNavigationMessage, 0, 0) ? S_OK : E_FAIL;
}

namespace {

// The bytes of a POST data variant (an array of bytes, or a variant that refers to one); false when there are none.
bool PostBytes(const VARIANT* value, std::string* bytes) {
  if (value == nullptr) return false;
  if (value->vt == (VT_BYREF | VT_VARIANT)) return PostBytes(value->pvarVal, bytes);
  if (value->vt != (VT_ARRAY | VT_UI1) || value->parray == nullptr) return false;
  // The bounds are inclusive: 0 and 4 mean 5 bytes. The starting values 0 and -1 give a length of
  // 0.
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(value->parray, &data))) return false;
  bytes->assign(static_cast<const char*>(data), static_cast<size_t>(upper - lower + 1));
  SafeArrayUnaccessData(value->parray);
  return true;
}

}  // namespace

HRESULT WebBrowserControl::QueueWith(std::u16string_view url, const VARIANT* flags, const VARIANT* target,
                                     const VARIANT* postData, const VARIANT* headers) {
  const HRESULT hr = Queue(url, flags, headers);
  if (FAILED(hr)) return hr;
  // Queue has only posted the message, so the entry has not run yet and is still the last one; its
  // POST data and frame can be filled in here.
  Navigation& queued = m_queue.back();
  queued.post = PostBytes(postData, &queued.postData);
  const std::u16string frame = TextOf(target);
  // A target that names no frame of the page shown is dropped, and the navigation then replaces
  // the whole page.
  if (!frame.empty() && m_document && m_document->FrameDocument(frame) != nullptr) queued.frame = frame;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                                                      VARIANT* headers) {
  return QueueWith(BstrView(url), flags, target, postData, headers);
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target,
                                                       VARIANT* postData, VARIANT* headers) {
  // A variant that holds no string gives an empty address, which Queue refuses.
  return QueueWith(TextOf(url), flags, target, postData, headers);
}

void WebBrowserControl::RunNext() {
  // The sink may run a message loop inside an event, which would bring the next message here while
  // a navigation is under way. That message is used up without effect, so a new one is posted
  // below when entries remain. Messages left over after Stop find the queue empty and end here
  // too.
  if (m_running || m_queue.empty()) return;
  // Copied out of the queue, because Stop may clear the queue while the navigation runs.
  const Navigation navigation = m_queue.front();
  m_queue.pop_front();
  // An event may give up the last outside reference, or destroy the window with its own; this one
  // keeps the control alive until m_running is reset.
  AddRef();
  m_running = true;
  Run(navigation);
  m_running = false;
  if (!m_queue.empty() && m_window != nullptr) PostMessageW(m_window, kRunNavigationMessage, 0, 0);
  Release();
}

FetchedPage WebBrowserControl::Fetch(const Navigation& navigation) {
  if (m_fetchObserver) m_fetchObserver(navigation.url);
  // Resource addresses are read from the module file, so headers, POST data, agent and cookies
  // play no part for them.
  if (IsResourceAddress(navigation.url)) return FetchResourcePage(navigation.url);
  // An agent set on this control goes before the one of the process.
  return FetchPage(navigation.url, navigation.headers, m_userAgent.empty() ? BrowserUserAgent() : m_userAgent,
                   navigation.post ? &navigation.postData : nullptr, m_cookieJar);
}

// Fills the frames of a page one level deep: frames inside a frame's document are not loaded. The
// sink hears nothing of these fetches, and a frame that fails gets an empty document with its
// address. A frame without a source is skipped, but i still counts it, as SetFrameDocument goes by
// position.
void WebBrowserControl::LoadFrames(HtmlDocument* document) {
  const std::vector<FrameSource> frames = document->FrameSources();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].source.empty()) continue;
    Navigation navigation;
    navigation.url = ResolveAddress(document->Url(), frames[i].source);
    const FetchedPage page = Fetch(navigation);
    CComPtr<HtmlDocument> frame;
    frame.Attach(page.navigationError == 0 ? HtmlDocument::Parse(page.body, page.url, page.contentType)
                                           : HtmlDocument::Empty(navigation.url));
    document->SetFrameDocument(i, frame);
  }
}

// Replaces the document of one frame and leaves the top page, m_location and the history alone.
// Besides the generation it compares the top document, since a page changed during an event or the
// fetch no longer has the frame this was meant for.
void WebBrowserControl::RunFrame(const Navigation& navigation) {
  const ULONG generation = m_generation;
  CComPtr<HtmlDocument> top = m_document;
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  CComVariant url(navigation.url.c_str());
  CComVariant flags(static_cast<int>(navigation.flags));
  CComVariant frame(navigation.frame.c_str());
  CComVariant postData;
  CComVariant headers(navigation.headers.c_str());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  if (sink) sink->BeforeNavigate2(Self(), &url, &flags, &frame, &postData, &headers, &cancel);
  if (cancel == VARIANT_TRUE || generation != m_generation || top != m_document) return;
  const FetchedPage page = Fetch(navigation);
  if (generation != m_generation || top != m_document) return;
  CComPtr<HtmlDocument> document;
  document.Attach(page.navigationError == 0 ? HtmlDocument::Parse(page.body, page.url, page.contentType)
                                            : HtmlDocument::Empty(navigation.url));
  const std::vector<FrameSource> frames = top->FrameSources();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].name == navigation.frame) top->SetFrameDocument(i, document);
  }
  CComVariant shown(page.url.c_str());
  // Read anew before each event, because Quit releases m_sink and may have been called from the
  // event before.
  sink = m_sink;
  if (sink) sink->NavigateComplete2(Self(), &shown);
  if (generation != m_generation) return;
  sink = m_sink;
  if (sink) sink->DocumentComplete(Self(), &shown);
}

void WebBrowserControl::Run(const Navigation& navigation) {
  if (!navigation.frame.empty()) {
    RunFrame(navigation);
    return;
  }
  const ULONG generation = m_generation;
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  CComVariant url(navigation.url.c_str());
  CComVariant flags(static_cast<int>(navigation.flags));
  CComVariant frame(u"");
  CComVariant postData;
  CComVariant headers(navigation.headers.c_str());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Set before the first event, so that a sink asking for the state in BeforeNavigate2 sees the
  // load.
  m_readyState = READYSTATE_LOADING;
  const bool addToHistory = !navigation.reload && !navigation.back;
  if (sink && !navigation.reload) sink->BeforeNavigate2(Self(), &url, &flags, &frame, &postData, &headers, &cancel);
  if (cancel == VARIANT_TRUE || generation != m_generation) {
    // With more entries waiting, nothing is settled: the next navigation sets the state.
    if (m_queue.empty()) SettleWithoutPage();
    return;
  }
  RaiseProgress(0);
  if (generation != m_generation) return;
  // The blank page needs no fetch, so it goes to Complete without NavigateError or the full
  // progress step.
  if (IsAboutBlank(navigation.url)) {
    CComPtr<HtmlDocument> blank;
    blank.Attach(HtmlDocument::Empty(kAboutBlank));
    Complete(blank, kAboutBlank, navigation.headers, generation, addToHistory);
    return;
  }
  const FetchedPage page = Fetch(navigation);
  if (generation != m_generation) return;
  RaiseProgress(kProgressMaximum);
  if (generation != m_generation) return;
  CComPtr<HtmlDocument> document;
  if (page.navigationError == 0) {
    document.Attach(HtmlDocument::Parse(page.body, page.url, page.contentType));
    // The frames are filled before Complete, so a host finds their documents there when
    // DocumentComplete comes.
    LoadFrames(document);
    if (generation != m_generation) return;
    Complete(document, page.url, navigation.headers, generation, addToHistory);
    return;
  }
  // The sink gets one number for both kinds of failure: an HTTP status such as 404, or the
  // Internet layer's error.
  CComVariant status(static_cast<int>(page.navigationError));
  cancel = VARIANT_FALSE;
  sink = m_sink;
  if (sink) sink->NavigateError(Self(), &url, &frame, &status, &cancel);
  if (cancel == VARIANT_TRUE || generation != m_generation) {
    // The host refused the error page, so the page shown before stays. After a change of
    // generation the state is not touched here.
    if (generation == m_generation && m_queue.empty()) SettleWithoutPage();
    return;
  }
  // Otherwise an empty document under the requested address becomes the page, and the events of a
  // normal load follow.
  document.Attach(HtmlDocument::Empty(navigation.url));
  Complete(document, navigation.url, navigation.headers, generation, addToHistory);
}

// Makes the document the current page and raises the closing events. Document, location and state
// are set before the first event, so a sink that asks the control from inside NavigateComplete2
// already gets the new page.
void WebBrowserControl::Complete(HtmlDocument* document, const std::u16string& location,
                                 const std::u16string& headers, ULONG generation, bool addToHistory) {
  if (addToHistory) m_history.push_back(location);
  Show(document);
  m_placeholder = false;
  m_location = location;
  m_locationHeaders = headers;
  m_readyState = READYSTATE_INTERACTIVE;
  CComVariant url(location.c_str());
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (sink) sink->NavigateComplete2(Self(), &url);
  if (generation != m_generation) return;
  // A page is complete for a host only once no navigation it queued after it is still to come.
  m_readyState = m_queue.empty() ? READYSTATE_COMPLETE : READYSTATE_LOADING;
  const std::u16string title = document->Title();
  sink = m_sink;
  if (sink && !title.empty()) {
    CComBSTR text(title);
    sink->TitleChange(text);
  }
  if (generation != m_generation) return;
  sink = m_sink;
  if (sink) sink->DocumentComplete(Self(), &url);
  // A progress of -1 tells the host that the load is over.
  if (generation == m_generation) RaiseProgress(-1);
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Stop() {
  m_queue.clear();
  // Emptying the queue does not reach a navigation already on the stack; the new generation makes
  // it stop at its next check.
  ++m_generation;
  SettleWithoutPage();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::Quit() {
  Stop();
  // A navigation still on the stack holds its own reference to the sink, so the object stays valid
  // until that call returns.
  m_sink.Release();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_Document(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  if (m_document) {
    // The caller gets a reference of its own to release. Without a page the result is null, still
    // with S_OK.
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

HRESULT STDMETHODCALLTYPE WebBrowserControl::Refresh() {
  ReloadDocument();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::GoBack() {
  if (m_window == nullptr || m_history.size() < 2) return E_FAIL;
  // The last entry is the page shown, the one before it the goal: with A and B, B is removed and A
  // is queued. As a back navigation A is not added again, so the history then holds A alone and
  // another GoBack gives E_FAIL.
  m_history.pop_back();
  Navigation navigation;
  navigation.url = m_history.back();
  navigation.back = true;
  m_queue.push_back(std::move(navigation));
  if (!m_running) m_readyState = READYSTATE_LOADING;
  return PostMessageW(m_window, kRunNavigationMessage, 0, 0) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::get_ReadyState(READYSTATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_readyState;
  return S_OK;
}

}  // namespace platform::browser
