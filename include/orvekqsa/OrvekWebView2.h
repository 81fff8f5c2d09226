// The boundary of the maker's WebView2 wrapper library "WebView2_rel_u_x64.dll": the engine its export
// "DllCreateInstance" makes, the engine's settings and options, and the listener through which it reports back.
// Component and library are built apart and meet only here, so every slot keeps its place.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

struct HWND__;
typedef HWND__* HWND;

namespace Orvek {

// What a view reports about itself and its page. Every call comes from the message loop of the thread that
// created the view, never from inside one of the engine's own operations; the answers are not examined.
struct IWebView2NotifyListener : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE LoggingOutput(const WCHAR* text) = 0;
  // The view exists: the engine's settings and options may be set now.
  virtual HRESULT STDMETHODCALLTYPE WebViewCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResultFilePath(const WCHAR* path) = 0;
  // The address the view shows changed.
  virtual HRESULT STDMETHODCALLTYPE SourceChanged(const WCHAR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentTitleChanged(const WCHAR* title) = 0;
  // The size the page asks for, in pixels.
  virtual HRESULT STDMETHODCALLTYPE DocumentSizeChanged(LONG width, LONG height) = 0;
};

// {7E0213CE-9C72-4671-928C-0135FF28366F}
inline constexpr IID IID_IWebView2NotifyListener = {
    0x7E0213CE, 0x9C72, 0x4671, {0x92, 0x8C, 0x01, 0x35, 0xFF, 0x28, 0x36, 0x6F}};

struct IWebView2DownloadListener : public IWebView2NotifyListener {
  // The view fetches the address; kind is kWebView2ResourceDocument for a page.
  virtual HRESULT STDMETHODCALLTYPE WebResourceRequested(const WCHAR* url, DWORD kind) = 0;
};

// {BDF86B41-3065-4BC8-92BE-83E5FEC57881}
inline constexpr IID IID_IWebView2DownloadListener = {
    0xBDF86B41, 0x3065, 0x4BC8, {0x92, 0xBE, 0x83, 0xE5, 0xFE, 0xC5, 0x78, 0x81}};

inline constexpr DWORD kWebView2ResourceDocument = 1;

struct IWebView2DocumentListener : public IWebView2DownloadListener {
  // A message the page's script posted; reserved is 0.
  virtual HRESULT STDMETHODCALLTYPE WebMessageReceived(const WCHAR* text, DWORD reserved) = 0;
  // The page's script asked for a new window on the address; the view opens none itself.
  virtual HRESULT STDMETHODCALLTYPE NewWindowRequested(const WCHAR* url) = 0;
};

// {46798360-9FA2-47B9-9692-75E6181A38CB}
inline constexpr IID IID_IWebView2DocumentListener = {
    0x46798360, 0x9FA2, 0x47B9, {0x96, 0x92, 0x75, 0xE6, 0x18, 0x1A, 0x38, 0xCB}};

// The engine: one view inside a parent window.
struct IWebView2Instance : public IUnknown {
  // Makes the view inside parent (filling its client area) with its profile below userDataFolder (a Windows path
  // ending in '\'), and later calls the listener, which it holds a reference to until the engine goes.
  virtual HRESULT STDMETHODCALLTYPE Create(HWND parent, IWebView2NotifyListener* listener,
                                           const WCHAR* userDataFolder) = 0;
  // Loads the page once the view exists.
  virtual HRESULT STDMETHODCALLTYPE Navigate(const WCHAR* url) = 0;
  // Sizes the view to its parent's client area.
  virtual HRESULT STDMETHODCALLTYPE Fit() = 0;
};

// The view's settings, answered by the engine once the view exists.
struct IWebView2Settings : public IUnknown {
  // The agent of the view's requests; null or empty keeps the engine's own.
  virtual HRESULT STDMETHODCALLTYPE SetUserAgent(const WCHAR* agent) = 0;
  // A slot kept for the order of the one after it; the engine answers E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetContextMenusEnabled(BOOL enabled) = 0;
};

// {A054DAFB-B980-40E2-B053-CA9D1128783A}
inline constexpr IID IID_IWebView2Settings = {
    0xA054DAFB, 0xB980, 0x40E2, {0xB0, 0x53, 0xCA, 0x9D, 0x11, 0x28, 0x78, 0x3A}};

// The view's options, answered by the engine once the view exists: a working folder and four switches that the
// component turns on in the order first, third, second, fourth.
struct IWebView2Options : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetWorkFolder(const WCHAR* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableFirst() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableSecond() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableThird() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableFourth() = 0;
};

// {FE70BD31-C946-45C5-987A-28C65C5FECC4}
inline constexpr IID IID_IWebView2Options = {
    0xFE70BD31, 0xC946, 0x45C5, {0x98, 0x7A, 0x28, 0xC6, 0x5C, 0x5F, 0xEC, 0xC4}};

}  // namespace Orvek

// The library's export "DllCreateInstance": a new engine with one reference in *instance.
typedef HRESULT (*WebView2CreateInstance)(Orvek::IWebView2Instance** instance);
inline constexpr char kWebView2CreateInstanceExport[] = "DllCreateInstance";
