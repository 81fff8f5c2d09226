// What the control asks of its page host, and the page actions that lead to those questions: navigations a page
// starts, context menus, keys, script errors and messages, new windows.
#include <string>

#include "platform/browser/PageAddress.h"
#include "platform/browser/WebBrowserControl.h"
#include "platform/kernel/Memory.h"
#include "platform/types/WideString.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

namespace platform::browser {

namespace {

// Each page action first puts its question to the page host, through m_uiHandler or the command
// target obtained from it, and the control acts itself only when the host has not answered S_OK.
// Navigations end either in the queue or, through the event sink, in a control the sink hands out.
// Keys go from PressKey through TranslateAccelerator to ActOnKey. Handler and sink are held in
// local smart pointers during calls, so that a host replacing them meanwhile cannot release the
// object being called.
constexpr char16_t kScriptErrorCaption[] = u"Script error";
constexpr char16_t kMessageCaption[] = u"Message from the page";

// Targets that never lead to a new window. NavigateFromPage has dealt with the empty target and
// "_self" before it asks, so there only "_top" and "_parent" make a difference.
bool IsFramelessTarget(const std::u16string& target) {
  return target.empty() || target == u"_self" || target == u"_top" || target == u"_parent";
}

// Presses the modifier keys for as long as the object lives.
class HeldKeys {
 public:
  explicit HeldKeys(const std::vector<int>& keys) : m_keys(keys) {
    for (int key : m_keys) platform::SetKeyState(key, true);
  }
  ~HeldKeys() {
    for (int key : m_keys) platform::SetKeyState(key, false);
  }
  // A copy's destructor would release the keys while the first object still needs them held.
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  std::vector<int> m_keys;
};

}  // namespace

void WebBrowserControl::InstallUIHandler(IDocHostUIHandler* handler) { m_uiHandler = handler; }

// Null without a handler or when the handler does not answer the interface; callers test for it
// before Exec.
CComPtr<IOleCommandTarget> WebBrowserControl::HostCommandTarget() const {
  CComPtr<IOleCommandTarget> target;
  if (m_uiHandler) m_uiHandler->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target));
  return target;
}

// An empty name means the page itself. The pointer is not counted, so a caller that calls out to
// the host while using it has to hold its own reference.
HtmlDocument* WebBrowserControl::DocumentOf(const std::u16string& frame) const {
  if (!m_document || frame.empty()) return m_document;
  return m_document->FrameDocument(frame);
}

HRESULT WebBrowserControl::NavigateFromPage(const std::u16string& frame, const std::u16string& url,
                                            const std::u16string& target, const std::string* postData,
                                            const std::u16string& headers) {
  HtmlDocument* source = DocumentOf(frame);
  if (source == nullptr || m_window == nullptr) return E_FAIL;
  // The base is the address of the frame the link is in, not that of the page around it.
  std::u16string address = ResolveAddress(source->Url(), url);
  CComPtr<IDocHostUIHandler> handler = m_uiHandler;
  if (handler) {
    WCHAR* translated = nullptr;
    if (handler->TranslateUrl(0, address.data(), &translated) == S_OK && translated != nullptr) address = translated;
    // The host's string is copied into address before it is freed; freeing null does nothing, so
    // no check is needed.
    CoTaskMemFree(translated);
  }
  std::u16string into;
  // An existing frame's name wins. From frame "menu", target "main" loads "main" if the page has
  // such a frame and otherwise asks for a new window; an empty target loads "menu"; "_top" leaves
  // into empty, which loads the page itself.
  if (!target.empty() && m_document->FrameDocument(target) != nullptr) {
    into = target;
  } else if (target.empty() || target == u"_self") {
    into = frame;
  } else if (!IsFramelessTarget(target)) {
    RaiseNewWindow(address, NWMF_USERINITED | NWMF_USERREQUESTED);
    return S_OK;
  }
  const HRESULT hr = Queue(address, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // The entry can still be completed after queueing because navigations run only from the message
  // loop.
  Navigation& queued = m_queue.back();
  queued.frame = into;
  queued.headers = headers;
  // The pointer decides, not the length: an empty body is still a POST.
  queued.post = postData != nullptr;
  if (postData != nullptr) queued.postData = *postData;
  return S_OK;
}

void WebBrowserControl::RaiseNewWindow(const std::u16string& url, DWORD flags) {
  CComPtr<DWebBrowserEvents2> sink = m_sink;
  if (!sink) return;
  IDispatch* created = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  CComBSTR context(m_location);
  CComBSTR address(url);
  sink->NewWindow3(&created, &cancel, flags, context, address);
  CComPtr<IDispatch> window;
  // Takes over the sink's reference before cancel is looked at, so it is released on the early
  // return too.
  window.Attach(created);
  CComPtr<IWebBrowser2> browser;
  if (cancel == VARIANT_TRUE || !window ||
      FAILED(window->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) {
    return;
  }
  CComBSTR target(url);
  browser->Navigate(target, nullptr, nullptr, nullptr, nullptr);
}

void WebBrowserControl::OpenWindow(const std::u16string& url) {
  HtmlDocument* source = DocumentOf({});
  // Flags are 0 because a script asks here, not the user.
  RaiseNewWindow(source == nullptr ? url : ResolveAddress(source->Url(), url), 0);
}

bool WebBrowserControl::ShowContextMenu(const std::u16string& frame, const std::u16string& id, bool textSelected) {
  HtmlDocument* document = DocumentOf(frame);
  CComPtr<IDocHostUIHandler> handler = m_uiHandler;
  if (document == nullptr || !handler) return document != nullptr;
  // Keeps the document alive if the host navigates away from inside its menu handler.
  CComPtr<HtmlDocument> keep = document;
  CComPtr<IHTMLElement> element;
  element.Attach(document->Element(id));
  POINT point{0, 0};
  const HRESULT hr = handler->ShowContextMenu(static_cast<DWORD>(document->ContextMenuKind(id, textSelected)), &point,
                                              static_cast<IOleCommandTarget*>(document), element);
  return hr != S_OK;
}

bool WebBrowserControl::PressKey(UINT key, const std::vector<int>& modifiers) {
  if (m_window == nullptr) return false;
  // Must outlive ActOnKey, which reads the modifiers with GetKeyState. For 'N' with VK_CONTROL
  // held and a host that declines, a new window is asked for at the current address with flags
  // 0x82, and the result is true.
  HeldKeys held(modifiers);
  MSG message{};
  message.hwnd = m_window;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  if (TranslateAccelerator(&message) == S_OK) return false;
  ActOnKey(key);
  return true;
}

void WebBrowserControl::ActOnKey(UINT key) {
  // A negative state means the key is down.
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (key == 'N' && control) RaiseNewWindow(m_location, NWMF_USERINITED | NWMF_USERREQUESTED);
  if (key == VK_BACK && !control) GoBack();
}

HRESULT STDMETHODCALLTYPE WebBrowserControl::TranslateAccelerator(MSG* message) {
  if (message == nullptr) return E_INVALIDARG;
  if (message->message != WM_KEYDOWN) return S_FALSE;
  CComPtr<IDocHostUIHandler> handler = m_uiHandler;
  // Failures of the host also become S_FALSE, so the key goes on to the control.
  return handler && handler->TranslateAccelerator(message, nullptr, 0) == S_OK ? S_OK : S_FALSE;
}

bool WebBrowserControl::ReportScriptError(const std::u16string& message, LONG line, const std::u16string& url) {
  CComPtr<IOleCommandTarget> target = HostCommandTarget();
  CComVariant document(static_cast<IUnknown*>(static_cast<IHTMLDocument2*>(m_document.p)));
  CComVariant runOn;
  if (target &&
      target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, OLECMDEXECOPT_DODEFAULT, &document, &runOn) ==
          S_OK) {
    // A host that handled the error without a VT_BOOL answer lets the scripts run on; a VT_BOOL
    // must be exactly VARIANT_TRUE to do so.
    return runOn.vt != VT_BOOL || runOn.boolVal == VARIANT_TRUE;
  }
  const std::u16string text = u"An error occurred in a script of this page.\n\nLine: " +
                              Utf8ToUtf16(std::to_string(line)) + u"\nError: " + message + u"\nAddress: " + url +
                              u"\n\nShould the scripts of this page run on?";
  return MessageBoxW(m_window, text.c_str(), kScriptErrorCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void WebBrowserControl::ShowMessage(const std::u16string& text) {
  CComPtr<IOleCommandTarget> target = HostCommandTarget();
  CComVariant document(static_cast<IUnknown*>(static_cast<IHTMLDocument2*>(m_document.p)));
  CComVariant shown;
  // S_OK alone settles it; the out value is not looked at.
  if (target &&
      target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWMESSAGE, OLECMDEXECOPT_DODEFAULT, &document, &shown) ==
          S_OK) {
    return;
  }
  MessageBoxW(m_window, text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
}

}  // namespace platform::browser
