// The headless WebBrowser control: a child window that loads pages through the Internet functions into the
// document model and raises the navigation events to one sink. It runs no script. Navigations are queued and run
// one at a time from the thread's message loop, so no event is raised inside Navigate, as with the real control.
// Pages come over http and https and from modules' resources (res:); the frames of a page are loaded with it. The
// page host's handler set on any of its documents is asked as the real control asks it; the page actions below
// are what the page driver plays (the user's clicks and keys, the page's script).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/HtmlDocument.h"
#include "platform/browser/PageFetch.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/WindowTypes.h"

namespace platform::browser {

// The maximum of the control's ProgressChange events: 0 when a page's load starts, the maximum once its answer is
// in, -1 once it is complete.
inline constexpr LONG kProgressMaximum = 10000;

// The class name of the control's window.
inline constexpr WCHAR kWebBrowserWindowClass[] = u"OrvekWebBrowserControl";

class WebBrowserControl final
    : public ComObject<WebBrowserControl, Answers<IDispatch, IWebBrowser2, IOleWindow, IOleInPlaceActiveObject>,
                       DispatchWithoutTypeInfo<IWebBrowser2>, IOleInPlaceActiveObject>,
      private DocumentHost {
 public:
  // Creates the control's window (WS_CHILD | style) below parent at rect with the name and control id; the sink
  // (may be null) gets a reference. The window holds a reference to the control until it is destroyed.
  // E_INVALIDARG without parent or rect; E_FAIL when the window cannot be made.
  static HRESULT Create(HWND parent, const RECT* rect, LPCWSTR name, DWORD style, UINT id, DWebBrowserEvents2* sink,
                        WebBrowserControl** control);

  // The control's window; null once it is destroyed.
  HWND GetHwnd() const { return m_window; }

  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                     VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Quit() override;
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override;
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override;
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                      VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override;
  HRESULT STDMETHODCALLTYPE Refresh() override;
  HRESULT STDMETHODCALLTYPE GoBack() override;

  // The control as its window's active object: a key message (WM_KEYDOWN) goes to the page host's
  // TranslateAccelerator, whose S_OK takes it (the message is not to be dispatched); anything else is S_FALSE, and
  // the key reaches the control's window, which acts on it as on a key pressed in the page.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IUnknown* frame, BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;

  // The document shown, not counted; null before the first navigation.
  HtmlDocument* Document() const { return m_document; }

  // A navigation a page starts (a link, a form) from the document shown or from one of its frames (frame names
  // it): the address is taken against the page's, the host's handler may translate it, and the target chooses
  // the window: "_blank" (or a name that is no frame) asks for a new one, a frame's name loads that frame, and a
  // page inside a frame loads its own frame unless the target is "_top" or "_parent". E_FAIL without a document.
  HRESULT NavigateFromPage(const std::u16string& frame, const std::u16string& url, const std::u16string& target,
                           const std::string* postData, const std::u16string& headers);
  // A right click on the element of the document (or frame): the host's handler is offered the menu; true when
  // the control shows its own (the host did not answer S_OK).
  bool ShowContextMenu(const std::u16string& frame, const std::u16string& id, bool textSelected);
  // A key pressed in the page with the modifiers (VK_CONTROL, VK_SHIFT, VK_MENU) held: the host's handler may take
  // it; otherwise Ctrl+N asks for a new window and Backspace goes back. True when the key reached the control.
  bool PressKey(UINT key, const std::vector<int>& modifiers);
  // A script error of the page: the host's command target may handle it, else the control's own dialog asks the
  // user (through the message box) whether the scripts run on. True when they do.
  bool ReportScriptError(const std::u16string& message, LONG line, const std::u16string& url);
  // A message of the page's script (alert): the host's command target may handle it, else a message box shows it.
  void ShowMessage(const std::u16string& text);
  // A window the page's script opens (window.open).
  void OpenWindow(const std::u16string& url);

  // The page's script closes its window (window.close), from the page itself or from a frame (isChild): true
  // when the host lets it close (the control stays; closing is the host's).
  bool CloseWindow(bool isChild);
  // The page's script sets the status line (window.status).
  void SetStatusText(const std::u16string& text);
  // The page's script resizes its window (window.resizeTo): the size as the host answered ClientToHostWindow.
  SIZE ResizeTo(LONG width, LONG height);

  // A browser view's own hooks: the cookie jar its fetches use (null: the process's) and an observer told of every
  // fetch (the page, its frames, form posts) as it starts; the control's events are the same with or without them.
  void SetCookieJar(std::shared_ptr<platform::inet::CookieJar> jar) { m_cookieJar = std::move(jar); }
  // The agent of every fetch (empty: the process's); a User-Agent line of a navigation's headers still wins.
  void SetUserAgent(std::u16string agent) { m_userAgent = std::move(agent); }
  void SetFetchObserver(std::function<void(const std::u16string& url)> observer) {
    m_fetchObserver = std::move(observer);
  }

 private:
  struct Navigation {
    std::u16string url;
    LONG flags = 0;
    std::u16string headers;
    // A reload of the page shown: no BeforeNavigate2.
    bool reload = false;
    // The frame of the page shown that this navigation loads; empty for the page itself.
    std::u16string frame;
    // The body of a POST.
    std::string postData;
    bool post = false;
    // A step back in the history: it does not add to it.
    bool back = false;
  };

  explicit WebBrowserControl(DWebBrowserEvents2* sink);
  ~WebBrowserControl() override;

  // Queues a reload of the address shown, with the headers it was asked for with.
  void ReloadDocument() override;
  void InstallUIHandler(IDocHostUIHandler* handler) override;
  HWND HostWindow() const override { return m_window; }
  // What the control does with a key the page host left to it: Ctrl+N asks for a new window, Backspace goes back.
  void ActOnKey(UINT key);
  // The load of a page has come this far (progress of kProgressMaximum; -1 when it is done).
  void RaiseProgress(LONG progress);
  // Makes the document the one shown, the old one no longer asking this control for reloads; the host's handler
  // is asked for its host facts for it.
  void Show(HtmlDocument* document);
  // A navigation ended without a page: the document made for the first one goes again.
  void SettleWithoutPage();
  // Loads the frames the page names into it.
  void LoadFrames(HtmlDocument* document);
  FetchedPage Fetch(const Navigation& navigation);
  void RunFrame(const Navigation& navigation);
  // Raises NewWindow3 and navigates the control the sink hands out, if any.
  void RaiseNewWindow(const std::u16string& url, DWORD flags);
  HtmlDocument* DocumentOf(const std::u16string& frame) const;
  // The command target of the host's handler, or null.
  CComPtr<IOleCommandTarget> HostCommandTarget() const;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT Queue(std::u16string_view url, const VARIANT* flags, const VARIANT* headers);
  // Queue with the target frame and the POST data of Navigate and Navigate2.
  HRESULT QueueWith(std::u16string_view url, const VARIANT* flags, const VARIANT* target, const VARIANT* postData,
                    const VARIANT* headers);
  // Runs the first queued navigation, then asks the message loop to come back for the next one.
  void RunNext();
  void Run(const Navigation& navigation);
  // Shows the page and raises NavigateComplete2, TitleChange and DocumentComplete unless a stop intervenes.
  void Complete(HtmlDocument* document, const std::u16string& location, const std::u16string& headers,
                ULONG generation, bool addToHistory);
  IDispatch* Self() { return static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this)); }

  HWND m_window = nullptr;
  CComPtr<DWebBrowserEvents2> m_sink;
  std::deque<Navigation> m_queue;
  // A navigation is under way (its fetch dispatches the thread's messages, which must not start the next one).
  bool m_running = false;
  // Moved on by every stop: a navigation that sees it change raises nothing more.
  ULONG m_generation = 0;
  CComPtr<HtmlDocument> m_document;
  // m_document is the empty one made when the first navigation was queued, before any page was shown.
  bool m_placeholder = false;
  std::u16string m_location;
  // The header lines of the navigation that brought the page shown.
  std::u16string m_locationHeaders;
  READYSTATE m_readyState = READYSTATE_UNINITIALIZED;
  // The page host's handler, kept across documents.
  CComPtr<IDocHostUIHandler> m_uiHandler;
  // The addresses shown, the last one the current page.
  std::vector<std::u16string> m_history;

  // A browser view's own hooks (SetCookieJar, SetUserAgent, SetFetchObserver).
  std::shared_ptr<platform::inet::CookieJar> m_cookieJar;
  std::u16string m_userAgent;
  std::function<void(const std::u16string& url)> m_fetchObserver;
};

}  // namespace platform::browser
