// What the service dialogs ask of the central object that runs them. The central object lies in the layer above
// the dialogs and implements this; tests give the dialogs owners of their own.
#pragma once

#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/Unknown.h"
#include "platform/mfc/CString.h"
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
