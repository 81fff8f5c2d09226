// The interfaces the central service object implements for the component's own browser windows, MIME filters and
// news feed, which no host calls: the MIME events of a browser window (its menu events come with the host's browser
// callbacks), and the auto-update part of the news feed. The page host's UI handler and the command target come with the browser's interfaces.
#pragma once

#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// What a MIME filter tells its owner about a response it catches; the address is passed as a string object.
struct IRkNotifyMimeEvents : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString url, IXMLDOMDocument* document) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, INT64 size) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString url, INT64 received, INT64 total) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString url, INT64 total, CStringArray* headerLines) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL completed) = 0;
};

// The owner's say over how the filter collects a response.
struct IRkNotifyMimeEvents2 : public IRkNotifyMimeEvents {
  virtual HRESULT STDMETHODCALLTYPE NotifyResponseStart(CString url) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyResponseComplete() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyDataChunk(const BYTE* data, DWORD size) = 0;
};

struct TAutoUpdateRequest;
struct TAutoUpdateResult;

// The update check of the news feed; the product facts and the language come from its owner.
struct IRkAutoUpdateEx : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Check(TAutoUpdateRequest* request, TAutoUpdateResult* result,
                                          IUnknown* callback) = 0;
  virtual CString& BuildRequestUrl(CString& url, TAutoUpdateRequest* request, IUnknown* callback) = 0;
  virtual CString& GetVersion(CString& version, LPCWSTR requestUrl) = 0;
  virtual CString& GetFileSize(CString& size, LPCWSTR requestUrl) = 0;
  virtual HRESULT GetProductInfo(TQsaProductInfo* product, IUnknown* callback) = 0;
  virtual CString& GetLanguage(CString& language, IUnknown* callback) = 0;

 protected:
  virtual ~IRkAutoUpdateEx() = default;
};

// {321E5F26-EB69-474F-B52C-20D1392D4B87}
inline constexpr IID IID_IRkNotifyMimeEvents = {
    0x321E5F26, 0xEB69, 0x474F, {0xB5, 0x2C, 0x20, 0xD1, 0x39, 0x2D, 0x4B, 0x87}};
// {756BCE7B-DDCE-48F3-84A7-8A3A176E40E4}
inline constexpr IID IID_IRkNotifyMimeEvents2 = {
    0x756BCE7B, 0xDDCE, 0x48F3, {0x84, 0xA7, 0x8A, 0x3A, 0x17, 0x6E, 0x40, 0xE4}};
// {CE7ACB57-8DD6-438D-A04F-106FAF9DFEB0}
inline constexpr IID IID_IRkAutoUpdateEx = {
    0xCE7ACB57, 0x8DD6, 0x438D, {0xA0, 0x4F, 0x10, 0x6F, 0xAF, 0x9D, 0xFE, 0xB0}};
