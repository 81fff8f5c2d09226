// The headless engine behind the WebView2 wrapper module: a view window inside a frame window that holds the
// headless browser control, loads pages with the agent it is given and reports what happens to one receiver.
// Every report is posted to the view window and delivered from the message loop of the thread that made the view,
// one report a message, never inside a call of this class; a receiver does not destroy the host inside a report.
// The page driver plays the page's script on a view (its page messages, new windows and page sizes) through the
// page actions below.
//
// A view keeps its own cookies, read from its profile's cookie file when it is made and written back after each
// page and when it goes; the process's cookie jar is not touched by its pages.
//
// Reports, in the order a page brings them: created (once, before any navigation runs), resource requested (each
// fetch the view makes: pages, their frames, form posts), source changed (the view shows another address), title
// changed (the page's title).
// An address of a scheme the view does not fetch (the component's "orvek://close") is reported as source and title
// without a fetch.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

namespace platform::inet {
class CookieJar;
}

namespace platform::browser {

// The class name of view windows; a test finds a view below its frame by it.
inline constexpr WCHAR kWebViewWindowClass[] = u"OrvekWebView";

class WebViewEvents {
 public:
  virtual void OnViewCreated() = 0;
  virtual void OnResourceRequested(const std::u16string& url) = 0;
  virtual void OnSourceChanged(const std::u16string& url) = 0;
  virtual void OnTitleChanged(const std::u16string& title) = 0;
  virtual void OnWebMessage(const std::u16string& text) = 0;
  virtual void OnNewWindow(const std::u16string& url) = 0;
  virtual void OnDocumentSize(LONG width, LONG height) = 0;

 protected:
  ~WebViewEvents() = default;
};

// What the view was told by its settings and options, kept for tests to read.
struct WebViewSettingsRecord {
  std::u16string userAgent;
  bool contextMenusSet = false;
  bool contextMenusEnabled = false;
  std::u16string workFolder;
  // The option switches turned on, by number (1 to 4), in the order they came.
  std::vector<int> switches;
};

class WebViewHost {
 public:
  // Makes the view window (WS_CHILD | WS_VISIBLE, filling the frame's client area) with the control inside it; the
  // created report follows. The view's cookies live in cookieFile (a missing or broken one starts empty). Null
  // without frame, receiver or cookie file, or when a window cannot be made.
  static std::unique_ptr<WebViewHost> Create(HWND frame, WebViewEvents* events, const std::u16string& cookieFile);
  // Destroys the view window; nothing more is reported.
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // The host of a view window; null for any other window or once the view is gone.
  static WebViewHost* FromWindow(HWND view);

  // Null once the view window is gone (with its frame).
  HWND View() const { return m_view; }
  // The control showing the page, for the page driver's clicks and forms.
  IWebBrowser2* Browser() const { return m_browser; }
  // The agent of every fetch of the view (pages, links, frames, form posts); empty keeps the process's.
  void SetUserAgent(const std::u16string& agent);
  // Loads the address; before the created report is delivered it waits for it. E_INVALIDARG for an empty
  // address, E_FAIL once the view is gone.
  HRESULT Navigate(const std::u16string& url);
  // Sizes the view, and the control with it, to the frame's client area.
  void Fit();
  WebViewSettingsRecord& Record() { return m_record; }

  // The page's script posts a message, asks for a new window, or reports the size its content needs.
  void PostWebMessage(const std::u16string& text);
  void OpenWindow(const std::u16string& url);
  void SetDocumentSize(LONG width, LONG height);

 private:
  class Sink;
  struct Report {
    enum class Kind { Created, ResourceRequested, SourceChanged, TitleChanged, WebMessage, NewWindow, DocumentSize };
    Kind kind;
    std::u16string text;
    LONG width = 0;
    LONG height = 0;
  };

  WebViewHost(WebViewEvents* events, std::u16string cookieFile);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Post(Report report);
  void DeliverNext();
  void StartNavigation(const std::u16string& url);
  // From the control's events.
  bool BeforeNavigate(const std::u16string& url);
  void FetchStarted(const std::u16string& url);
  void NavigationComplete();
  void TitleChange(const std::u16string& title);
  void NewWindow(const std::u16string& url);

  WebViewEvents* m_events;
  HWND m_view = nullptr;
  CComPtr<IWebBrowser2> m_browser;
  // The control's event sink, one reference held.
  Sink* m_sink = nullptr;
  // The created report has been delivered; navigations asked for before wait in m_waiting.
  bool m_created = false;
  std::vector<std::u16string> m_waiting;
  std::u16string m_source;
  // Reports posted and not yet delivered, first to come first.
  std::deque<Report> m_reports;
  WebViewSettingsRecord m_record;
  // The view's own cookies and the file they are kept in.
  std::u16string m_cookieFile;
  std::shared_ptr<platform::inet::CookieJar> m_cookieJar;
};

}  // namespace platform::browser
