// The engine of the WebView2 wrapper library: one view of the headless browser inside the caller's parent window,
// its settings and options, and the listener it reports to. The view's profile folder "EBWebView" below the
// caller's user-data folder holds its cookie file.
#pragma once

#include <memory>
#include <string>

#include "orvekqsa/OrvekWebView2.h"
#include "platform/browser/WebViewHost.h"

namespace webview2 {

// The view's profile folder below the user-data folder, and its cookie file there.
inline constexpr WCHAR kProfileFolder[] = u"EBWebView";
inline constexpr WCHAR kCookieFile[] = u"Cookies";

class WebView2Engine final : public Orvek::IWebView2Instance,
                             public Orvek::IWebView2Settings,
                             public Orvek::IWebView2Options,
                             private platform::browser::WebViewEvents {
 public:
  WebView2Engine() = default;
  WebView2Engine(const WebView2Engine&) = delete;
  WebView2Engine& operator=(const WebView2Engine&) = delete;

  // The settings and options are answered once the view exists.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // E_INVALIDARG without parent, listener or folder; E_UNEXPECTED for a second view; E_FAIL when the profile
  // folder or the view cannot be made.
  HRESULT STDMETHODCALLTYPE Create(HWND parent, Orvek::IWebView2NotifyListener* listener,
                                   const WCHAR* userDataFolder) override;
  // E_INVALIDARG for a null or empty address, E_UNEXPECTED before Create.
  HRESULT STDMETHODCALLTYPE Navigate(const WCHAR* url) override;
  HRESULT STDMETHODCALLTYPE Fit() override;

  HRESULT STDMETHODCALLTYPE SetUserAgent(const WCHAR* agent) override;
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetContextMenusEnabled(BOOL enabled) override;

  HRESULT STDMETHODCALLTYPE SetWorkFolder(const WCHAR* folder) override;
  HRESULT STDMETHODCALLTYPE EnableFirst() override { return Switch(1); }
  HRESULT STDMETHODCALLTYPE EnableSecond() override { return Switch(2); }
  HRESULT STDMETHODCALLTYPE EnableThird() override { return Switch(3); }
  HRESULT STDMETHODCALLTYPE EnableFourth() override { return Switch(4); }

 private:
  ~WebView2Engine();

  void OnViewCreated() override;
  void OnResourceRequested(const std::u16string& url) override;
  void OnSourceChanged(const std::u16string& url) override;
  void OnTitleChanged(const std::u16string& title) override;
  void OnWebMessage(const std::u16string& text) override;
  void OnNewWindow(const std::u16string& url) override;
  void OnDocumentSize(LONG width, LONG height) override;

  HRESULT Switch(int number);
  // The listener's wider interface, with a reference; null when it has none.
  template <class Listener>
  Listener* ListenerAs(const IID& iid) const;

  LONG m_references = 1;
  std::unique_ptr<platform::browser::WebViewHost> m_view;
  Orvek::IWebView2NotifyListener* m_listener = nullptr;
  bool m_viewCreated = false;
};

}  // namespace webview2
