// What the service dialogs ask of the central object that runs them. The central object lies in the layer above
// the dialogs and implements this; tests give the dialogs owners of their own.
#pragma once

#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/IRkQsaAlbums.h"
#include "orvekqsa/Unknown.h"
#include "platform/mfc/CString.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

class CRkQsaDlgOwner {
 public:
  // False only when the host asks to hide its status line.
  virtual bool CB_IsStatusLineShown() = 0;
  // Latched: once the host asked to abort, true until the next run.
  virtual bool CB_IsAbortRequested() = 0;
  // The host's partner-download records of the download and the settings variant; a missing interface or a
  // failed call raises the component's error.
  virtual void CB_GetQuimbrelDownload(TQuimbrelDownloadInfo* info) = 0;
  virtual void CB_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) = 0;
  // The host's desired languages in order, fall-backs included (callback null: the host pointer).
  virtual HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* languages, IUnknown* callback) = 0;
  // The current mandator into out (empty for none); answers out.
  virtual CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown* callback) = 0;
  // The index of the run's indexed settings.
  virtual DWORD GetRunServicesVariant() = 0;

 protected:
  ~CRkQsaDlgOwner() = default;
};

// What the album page dialog asks of the central object beyond what every service dialog asks.
class CRkQsaPageDlgOwner : public CRkQsaDlgOwner {
 public:
  // The status info text for the host, given or from the string table.
  virtual HRESULT CB_SetAddInfo(LPCWSTR text) = 0;
  virtual HRESULT CB_SetAddInfoRes(UINT stringId) = 0;
  // Latches the abort request.
  virtual void SetAbortRequested() = 0;
  // True when the caller is to treat the network as offline.
  virtual bool CheckOffline(bool goOnline, HWND parent, LPCWSTR url) = 0;
  // The album pages' start address, from the impersonated mandator and the service directory where allowed.
  virtual void GetStartUrl(CString& url, bool askMandator = false, bool askDirectory = false) = 0;
  virtual void GetUserVisibleName(CString& name, bool fromMandator) = 0;
  // The host's albums and files collected, the engage request of them (the caller owns the document), and an
  // album id the service names.
  virtual void CB_FillAlbumInformation(LPCWSTR thumbnailFolder) = 0;
  virtual void QSA_CreateEngageRequest(IXMLDOMDocument** document) = 0;
  virtual void CB_SetAlbumID(LPCWSTR albumName, LPCWSTR id) = 0;
  // The page host's UI handler the dialog installs, and the page commands' changes of its answers.
  virtual void QSA_SetIEHandler(const WCHAR* what, bool status) = 0;
  virtual IDocHostUIHandler* GetDocHostUIHandler() = 0;
  // The run flags of the run under way.
  virtual DWORD GetRunFlags() = 0;
  // The service's request headers on a request; the engage response's first page address; the uploads of one
  // file the pages order (the caller polls the request, or gets the result document of up to attempts posts).
  virtual void SetRequestHeaders(IXMLHTTPRequest* request) = 0;
  virtual void QSA_HandleEngageResponse(CString& pageUrl, IXMLDOMDocument* response) = 0;
  virtual void UploadFilesViaXmlHttp(IXMLHTTPRequest** request, const CString& fileName, const CString& albumName,
                                     const CString& uploadUrl, const _TCBUploadRestrict& restrictions) = 0;
  virtual void UploadFilesViaHttpFile(IXMLDOMDocument** result, const CString& fileName, const CString& albumName,
                                      const CString& uploadUrl, const _TCBUploadRestrict& restrictions,
                                      LONG attempts) = 0;

 protected:
  ~CRkQsaPageDlgOwner() = default;
};
