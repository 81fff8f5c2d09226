// The page driver: the test tool that plays the user and the page's script on a control, since the headless
// browser runs no script. Elements are named by id, or as "tag[n]" for the n-th element of that tag (from 0) where
// the page gives none, in the page shown or in one of its frames (InFrame).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/browser/WebBrowserControl.h"

namespace platform::browser {

class PageDriver {
 public:
  // The control behind any IWebBrowser2 this layer made.
  explicit PageDriver(IWebBrowser2* browser, std::u16string frame = {});

  // The same control, with elements looked up in the frame of that name (or id) of the page shown.
  PageDriver InFrame(std::u16string name) const { return PageDriver(m_control, std::move(name)); }
  // The document the driver's elements are in; null when there is none (no page, no such frame).
  HtmlDocument* Document() const;
  bool Has(const std::u16string& id) const;

  // A click on a link (the element or a link around it): E_INVALIDARG when it is no link. The navigation runs
  // from the message loop.
  HRESULT FollowLink(const std::u16string& id);
  // Sends the form the element is, or lies in, with its fields as the page has them and the given values set
  // over them (added when the form has no such field); GET puts them in the address, POST in the body.
  // E_INVALIDARG when the element is in no form.
  HRESULT SubmitForm(const std::u16string& id,
                     const std::vector<std::pair<std::u16string, std::u16string>>& values = {});
  // A right click; true when the control shows its own menu.
  bool RightClick(const std::u16string& id, bool textSelected = false);
  // A key with modifiers held (VK_CONTROL, VK_SHIFT, VK_MENU); true when it reached the control.
  bool PressKey(UINT key, const std::vector<int>& modifiers = {});
  // The page's script fails at the line; true when the scripts run on.
  bool RaiseScriptError(const std::u16string& message, LONG line);
  // The page's script calls alert.
  void Alert(const std::u16string& text);
  // The page's script calls window.open.
  void OpenWindow(const std::u16string& url);

  // What the page's script asks of its window, from the page or (InFrame) from a frame.
  // window.close: true when the host lets the window close.
  bool CloseWindow();
  // window.status = text.
  void SetStatusText(const std::u16string& text);
  // window.resizeTo: the client size as the host answered it.
  SIZE ResizeTo(LONG width, LONG height);

  // The script of a page in a WebView2 view, played on the view window (platform/browser/WebViewHost.h): it posts
  // a page message, asks for a new window, reports the size its content needs. E_INVALIDARG for a window that is
  // no view.
  static HRESULT PostWebMessage(HWND view, const std::u16string& text);
  static HRESULT OpenWindow(HWND view, const std::u16string& url);
  static HRESULT SetDocumentSize(HWND view, LONG width, LONG height);

 private:
  PageDriver(WebBrowserControl* control, std::u16string frame) : m_control(control), m_frame(std::move(frame)) {}

  CComPtr<WebBrowserControl> m_control;
  std::u16string m_frame;
};

}  // namespace platform::browser
