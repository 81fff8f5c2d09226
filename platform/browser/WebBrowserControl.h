// The headless WebBrowser control: a child window that loads pages through the Internet functions into the
// document model and raises the navigation events to one sink. It runs no script. Navigations are queued and run
// one at a time from the thread's message loop, so no event is raised inside Navigate, as with the real control.
#pragma once

#include <deque>
#include <string>

#include "platform/browser/HtmlDocument.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/WindowTypes.h"

namespace platform::browser {

// The class name of the control's window.
inline constexpr WCHAR kWebBrowserWindowClass[] = u"OrvekWebBrowserControl";

class WebBrowserControl final
    : public ComObject<WebBrowserControl, Answers<IDispatch, IWebBrowser2>, DispatchWithoutTypeInfo<IWebBrowser2>>,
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

 private:
  struct Navigation {
    std::u16string url;
    LONG flags = 0;
    std::u16string headers;
    // A reload of the page shown: no BeforeNavigate2.
    bool reload = false;
  };

  explicit WebBrowserControl(DWebBrowserEvents2* sink);
  ~WebBrowserControl() override;

  // Queues a reload of the address shown, with the headers it was asked for with.
  void ReloadDocument() override;
  // Makes the document the one shown, the old one no longer asking this control for reloads.
  void Show(HtmlDocument* document);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT Queue(std::u16string_view url, const VARIANT* flags, const VARIANT* headers);
  // Runs the first queued navigation, then asks the message loop to come back for the next one.
  void RunNext();
  void Run(const Navigation& navigation);
  // Shows the page and raises NavigateComplete2, TitleChange and DocumentComplete unless a stop intervenes.
  void Complete(HtmlDocument* document, const std::u16string& location, const std::u16string& headers,
                ULONG generation);
  IDispatch* Self() { return static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this)); }

  HWND m_window = nullptr;
  CComPtr<DWebBrowserEvents2> m_sink;
  std::deque<Navigation> m_queue;
  // A navigation is under way (its fetch dispatches the thread's messages, which must not start the next one).
  bool m_running = false;
  // Moved on by every stop: a navigation that sees it change raises nothing more.
  ULONG m_generation = 0;
  CComPtr<HtmlDocument> m_document;
  std::u16string m_location;
  // The header lines of the navigation that brought the page shown.
  std::u16string m_locationHeaders;
  READYSTATE m_readyState = READYSTATE_UNINITIALIZED;
};

}  // namespace platform::browser
