// The browser and Internet interfaces of the central service object: a browser window of the host's own with the
// component's MIME filter and context menu, and the online state, uploads, downloads and settings reset.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

struct HWND__;
typedef HWND__* HWND;
struct RECT;
struct IStream;
struct TExtendedMenuInfo;

struct IRkQsa_WebBrowser : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateBrowser(IUnknown* callback, HWND parent, const RECT* rect,
                                                  const WCHAR* name, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowServicesPage(const WCHAR* page) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyBrowser() = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterMimeFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterMimeFilter(const WCHAR* mimeTypes, const WCHAR* nameSpaces) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterDefaultMimeFilter() = 0;
};

// The context-menu settings; reserved must not be null.
struct IRkQsa_WebBrowserEx : public IRkQsa_WebBrowser {
  virtual HRESULT STDMETHODCALLTYPE SetContextMenuFlags(void* reserved, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetExtendedContextMenu(void* reserved, const TExtendedMenuInfo* menu) = 0;
};

struct IRkInternet : public IUnknown {
  // S_OK when the computer is offline, S_FALSE when it is online.
  virtual HRESULT STDMETHODCALLTYPE IsOffline(const WCHAR* checkUrl, void* reserved, WORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOffline(BYTE offline, void* reserved, BYTE flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UploadFile(const WCHAR* url, const WCHAR* file, IUnknown* callback,
                                               IStream** response, DWORD flags) = 0;
  // bufferSize is in bytes.
  virtual HRESULT STDMETHODCALLTYPE DownloadFile(const WCHAR* url, const WCHAR* targetPath, WCHAR* nameBuffer,
                                                 DWORD bufferSize, IUnknown* callback, DWORD flags) = 0;
  // Neither argument is read.
  virtual HRESULT STDMETHODCALLTYPE ResetSettings(DWORD reserved1, DWORD reserved2) = 0;
};

// {1539A3E3-B014-4336-803E-F5C643F62733}
inline constexpr IID IID_IRkQsa_WebBrowser = {
    0x1539A3E3, 0xB014, 0x4336, {0x80, 0x3E, 0xF5, 0xC6, 0x43, 0xF6, 0x27, 0x33}};
// {07B64C44-A415-49EB-B218-398514BCA46F}
inline constexpr IID IID_IRkQsa_WebBrowserEx = {
    0x07B64C44, 0xA415, 0x49EB, {0xB2, 0x18, 0x39, 0x85, 0x14, 0xBC, 0xA4, 0x6F}};
// {4015903C-087C-4CB3-BB03-FDEB86A2E86E}
inline constexpr IID IID_IRkInternet = {0x4015903C, 0x087C, 0x4CB3, {0xBB, 0x03, 0xFD, 0xEB, 0x86, 0xA2, 0xE8, 0x6E}};
