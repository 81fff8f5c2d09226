// The host callbacks of a browser window the host asked the central object for (window, page events, caught
// transfers), the host's context-menu record and the owner's menu interface of an IE host window.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Bstr.h"
#include "orvekqsa/Unknown.h"
#include "orvekqsa/Variant.h"
#include "orvekqsa/WebBrowser.h"

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

// The host's browser window. Slot 7 is kept for the host and never called.
struct IRkQsaCB_WebBrowserWindow : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_OnBrowserCreate(HWND window, IWebBrowser2* browser) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnBrowserDestroy(HWND window) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnSecure(BOOL https) = 0;
  // S_OK keeps the window; S_FALSE lets the page close it.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnWindowClosing() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_Reserved7() = 0;
  // A caught answer as a whole: its name (or address) and its bytes.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnData(const WCHAR* name, const BYTE* data, INT64 size) = 0;
};

// The page events of the host's browser window, after the window's own slots.
struct IRkQsaCB_WebBrowserEvents : public IRkQsaCB_WebBrowserWindow {
  virtual HRESULT STDMETHODCALLTYPE QSA_OnMenuCommand(UINT command, IHTMLElement* element) = 0;
  // Negative: the item is greyed.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnMenuItemState(UINT item, IHTMLElement* element) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                         VARIANT* postData, VARIANT* headers,
                                                         VARIANT_BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnNavigateComplete(VARIANT* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnStatusText(BSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnProgress(LONG progress, LONG maximum) = 0;
  // *cancel set keeps the page from opening a window of its own.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) = 0;
};

// The caught transfers of the host's browser window, after its page events. Slot 16 is kept for the host and never
// called.
struct IRkQsaCB_WebBrowserMimeEvents : public IRkQsaCB_WebBrowserEvents {
  virtual HRESULT STDMETHODCALLTYPE QSA_Reserved16() = 0;
  // The answer decides whether the filter collects the answer in memory, also writes its file, or declines it.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnResponseStart(const WCHAR* name, INT64 size) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnTerminateReport() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OnDataChunk(const BYTE* data, DWORD size) = 0;
};

// The owner's answers for a host-defined context menu of an IE host window.
struct IRkNotifyExtendedMenuEvents : public IUnknown {
  // Its result becomes the result of the context menu.
  virtual HRESULT STDMETHODCALLTYPE NotifyMenuCommand(UINT command, IHTMLElement* element) = 0;
  // Negative: the item is greyed; else it is enabled.
  virtual HRESULT STDMETHODCALLTYPE NotifyMenuItemState(UINT item, IHTMLElement* element) = 0;
};

inline constexpr int kExtendedMenuCaptionChars = 128;

#pragma pack(push, 1)
// A host menu shown in a browser window's context menu: the first submenu of menu menuId of module, inserted under
// an entry named caption (zero-terminated).
struct TExtendedMenuInfo {
  DWORD cbSize;
  HMODULE module;
  UINT menuId;
  WCHAR caption[kExtendedMenuCaptionChars];
};
#pragma pack(pop)

static_assert(sizeof(TExtendedMenuInfo) == 272);
static_assert(offsetof(TExtendedMenuInfo, cbSize) == 0 && offsetof(TExtendedMenuInfo, module) == 4 &&
              offsetof(TExtendedMenuInfo, menuId) == 12 && offsetof(TExtendedMenuInfo, caption) == 16);

// {B5792525-28AF-44A2-840F-02B058F518D2}
inline constexpr IID IID_IRkQsaCB_WebBrowserWindow = {
    0xB5792525, 0x28AF, 0x44A2, {0x84, 0x0F, 0x02, 0xB0, 0x58, 0xF5, 0x18, 0xD2}};
// {C5AE8729-FBE7-4326-B1C7-2A92C09A5A8C}
inline constexpr IID IID_IRkQsaCB_WebBrowserEvents = {
    0xC5AE8729, 0xFBE7, 0x4326, {0xB1, 0xC7, 0x2A, 0x92, 0xC0, 0x9A, 0x5A, 0x8C}};
// {0D13EE0F-B80A-4FBC-9DAF-D0D6A3BEDFD4}
inline constexpr IID IID_IRkQsaCB_WebBrowserMimeEvents = {
    0x0D13EE0F, 0xB80A, 0x4FBC, {0x9D, 0xAF, 0xD0, 0xD6, 0xA3, 0xBE, 0xDF, 0xD4}};
// {28223770-2C89-47C7-8EF1-D837DF6ECE1D}
inline constexpr IID IID_IRkNotifyExtendedMenuEvents = {
    0x28223770, 0x2C89, 0x47C7, {0x8E, 0xF1, 0xD8, 0x37, 0xDF, 0x6E, 0xCE, 0x1D}};
