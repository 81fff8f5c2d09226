// The interfaces the central service object implements for the component's own browser windows, MIME filters and
// news feed, which no host calls: the auto-update part of the news feed. The MIME events come with the filter, the
// menu events with the host's browser callbacks, the page host's UI handler and the command target with the
// browser's interfaces.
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
#include "qsa/dialogs/RkMimeFilter.h"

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

// {CE7ACB57-8DD6-438D-A04F-106FAF9DFEB0}
inline constexpr IID IID_IRkAutoUpdateEx = {
    0xCE7ACB57, 0x8DD6, 0x438D, {0xA0, 0x4F, 0x10, 0x6F, 0xAF, 0x9D, 0xFE, 0xB0}};
