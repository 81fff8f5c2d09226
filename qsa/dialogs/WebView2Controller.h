// The WebView2 page controller of the web dialog: it loads the maker's WebView2 wrapper library from the host
// program's folder, has it make an engine inside the dialog's frame, and is the engine's listener: titles and page
// sizes change the dialog's window, page messages ("RkMessage:" and a JSON object) retitle, resize, open links or
// close it, and a close address ends it. It talks to the dialog only through the window and posted messages.
#pragma once

#include <atomic>
#include <memory>

#include "orvekqsa/OrvekWebView2.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "platform/msxml/Msxml.h"

class RAPIDJSON;

// The JSON text of a page message: the text with every "RkMessage:" removed; empty when it holds none.
CString PageMessageJson(const CString& text);

// The wrapper library's name, as the component looks for it beside the host program.
inline constexpr WCHAR kWebView2LibraryName[] = u"WebView2_rel_u_x64.dll";
// What page messages begin with.
inline constexpr WCHAR kPageMessagePrefix[] = u"RkMessage:";
// The longest page message read, in characters; a longer one is logged as refused and ignored.
inline constexpr int kMaxPageMessageChars = 64 * 1024;

class WebView2Controller final : public Orvek::IWebView2DocumentListener {
 public:
  // A new controller held by shared ownership: the last owner gives up the count the controller starts with, and
  // the engine's own references keep it alive as long as the engine needs it.
  static std::shared_ptr<WebView2Controller> MakeShared();

  WebView2Controller(const WebView2Controller&) = delete;
  WebView2Controller& operator=(const WebView2Controller&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE LoggingOutput(const WCHAR* text) override;
  HRESULT STDMETHODCALLTYPE WebViewCreated() override;
  HRESULT STDMETHODCALLTYPE ResultFilePath(const WCHAR* path) override;
  HRESULT STDMETHODCALLTYPE SourceChanged(const WCHAR* url) override;
  HRESULT STDMETHODCALLTYPE DocumentTitleChanged(const WCHAR* title) override;
  HRESULT STDMETHODCALLTYPE DocumentSizeChanged(LONG width, LONG height) override;
  HRESULT STDMETHODCALLTYPE WebResourceRequested(const WCHAR* url, DWORD kind) override;
  HRESULT STDMETHODCALLTYPE WebMessageReceived(const WCHAR* text, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE NewWindowRequested(const WCHAR* url) override;

  // Makes the engine inside the frame (its parent is the dialog) and sends it to the address, a leading "http:"
  // made "https:". FALSE, with a log line, when the library, its export or the engine is missing.
  BOOL Create(HWND frame, const CString& address);
  // Releases the engine and deletes the engine's user-data folder "EBWebView" below the temporary folder; safe to
  // call whether or not Create ran.
  void Destroy();
  // Sizes the engine's view to the frame; nothing without an engine.
  void Fit();
  BOOL HasEngine() const { return m_engine != nullptr; }
  // Always null: a WebView2 page delivers no result document.
  IXMLDOMDocument* GetResultDocument() const;
  // The agent the engine's settings get once the view exists; empty keeps the engine's own.
  void SetUserAgent(const CString& userAgent) { m_userAgent = userAgent; }
  const CString& GetUserAgent() const { return m_userAgent; }
  const CString& GetUrl() const { return m_url; }
  // The newline-separated addresses that end the dialog when the view reaches them; the dialog hands over the IE
  // controller's list. Until then "orvek://close" alone.
  void SetCloseUrls(const CString& list) { m_closeUrls = list; }
  const CString& GetCloseUrls() const { return m_closeUrls; }

  // Reads one page message and does what its "action" says; anything else is ignored.
  void HandlePageMessage(const CString& text);

 private:
  WebView2Controller();
  ~WebView2Controller();

  void HandleTitleMessage(const RAPIDJSON& message);
  void HandleResizeMessage(const RAPIDJSON& message);
  void HandleOpenLinkMessage(const RAPIDJSON& message);
  void HandleCloseMessage();
  void SetDialogTitle(const CString& title);
  void ResizeDialog(INT64 width, INT64 height);
  void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const;
  void ConfigureOptions();
  void ConfigureSettings();

  std::atomic<LONG> m_references{1};
  Orvek::IWebView2Instance* m_engine = nullptr;
  CString m_url;
  CWnd* m_pDialog = nullptr;
  IXMLDOMDocument* m_resultDocument = nullptr;
  CString m_userAgent;
  CString m_closeUrls;
};
