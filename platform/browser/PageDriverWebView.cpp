/*
 * Plays a page's script on a view window: the view's WebViewHost is looked up from the window and
 * handed the request.
 */
#include "platform/browser/PageDriver.h"
#include "platform/browser/WebViewHost.h"

namespace platform::browser {

HRESULT PageDriver::PostWebMessage(HWND view, const std::u16string& text) {
  WebViewHost* host = WebViewHost::FromWindow(view);
  if (host == nullptr) return E_INVALIDARG;
  host->PostWebMessage(text);
  // S_OK says that a host was found, not what it did with the message.
  return S_OK;
}

HRESULT PageDriver::OpenWindow(HWND view, const std::u16string& url) {
  WebViewHost* host = WebViewHost::FromWindow(view);
  if (host == nullptr) return E_INVALIDARG;
  host->OpenWindow(url);
  return S_OK;
}

HRESULT PageDriver::SetDocumentSize(HWND view, LONG width, LONG height) {
  WebViewHost* host = WebViewHost::FromWindow(view);
  if (host == nullptr) return E_INVALIDARG;
  host->SetDocumentSize(width, height);
  return S_OK;
}

}  // namespace platform::browser
