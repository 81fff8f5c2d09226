// The interfaces the central service object implements for the component's own browser windows, MIME filters and
// news feed, which no host calls: the menu events of a browser window, and the auto-update part of the news feed.
// The MIME events come with the filter, the page host's UI handler and the command target with the browser's
// interfaces.
#pragma once

#include "orvekqsa/IRkQsa.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"
#include "qsa/dialogs/RkMimeFilter.h"

// The owner's commands and item states of a browser window's context menu.
struct IRkNotifyExtendedMenuEvents : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NotifyMenuCommand(UINT commandId, IHTMLElement* element) = 0;
  // Negative greys the item.
  virtual HRESULT STDMETHODCALLTYPE NotifyMenuItemState(UINT itemId, IHTMLElement* element) = 0;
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

// {28223770-2C89-47C7-8EF1-D837DF6ECE1D}
inline constexpr IID IID_IRkNotifyExtendedMenuEvents = {
    0x28223770, 0x2C89, 0x47C7, {0x8E, 0xF1, 0xD8, 0x37, 0xDF, 0x6E, 0xCE, 0x1D}};
// {CE7ACB57-8DD6-438D-A04F-106FAF9DFEB0}
inline constexpr IID IID_IRkAutoUpdateEx = {
    0xCE7ACB57, 0x8DD6, 0x438D, {0xA0, 0x4F, 0x10, 0x6F, 0xAF, 0x9D, 0xFE, 0xB0}};
