// The base of a community: the HTTP client that reports its transfers to the central object's progress sink, the
// community's description, its page addresses and short code, and the map from community ids to service ids. A base
// part of the central service object; its slots are laid out as IRkCommunityPlugin's, the contract of plug-ins.
#pragma once

#include "orvekqsa/QsaHostCallbacks.h"
#include "orvekqsa/RkCommunityPlugin.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "qsa/transport/RkHttpFile.h"

class CRkCommunityBase : public CRkHttpFile {
 public:
  // Setting `enabled` of section `community` and its default.
  static constexpr const WCHAR* kEnabledDefault = u"yt,ms,vi,sc";

  CRkCommunityBase();
  CRkCommunityBase(const CRkCommunityBase&) = delete;
  CRkCommunityBase& operator=(const CRkCommunityBase&) = delete;

  // Only IRkNotifyStatus.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  // The transfer's progress and its text to the sink; without one the thread's messages are dispatched.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  ~CRkCommunityBase() override;
  // The short code.
  virtual const WCHAR* STDMETHODCALLTYPE GetText();
  virtual const WCHAR* STDMETHODCALLTYPE GetRegisterUrl();
  virtual const WCHAR* STDMETHODCALLTYPE GetPasswordReminderUrl();
  virtual const WCHAR* STDMETHODCALLTYPE GetServiceUrl();
  virtual const WCHAR* STDMETHODCALLTYPE GetWindowTitle();
  virtual const WCHAR* STDMETHODCALLTYPE GetExtraUrl();
  // The short code is enabled and so is the object.
  virtual BOOL STDMETHODCALLTYPE IsEnabled();
  virtual BOOL STDMETHODCALLTYPE SupportsListKind(DWORD kind);
  virtual DWORD STDMETHODCALLTYPE GetId();
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, TCommunityInfo* record);
  virtual HRESULT STDMETHODCALLTYPE SetInfo(TCommunityInfo* record);
  // E_NOTIMPL here: each community defines them.
  virtual HRESULT STDMETHODCALLTYPE InvokeWithData(void* data, DWORD id, DWORD value);
  virtual HRESULT STDMETHODCALLTYPE InvokeWithId(DWORD id);
  virtual HRESULT STDMETHODCALLTYPE MapId(DWORD id, DWORD* serviceId);

  // The code is one of setting `enabled` of section `community` (','-separated, trimmed, any case).
  static BOOL IsCommunityEnabled(const WCHAR* code);
  // The community-id to service-id table; FALSE for an id not in it.
  static BOOL MapCommunityId(DWORD id, DWORD& serviceId);

  // The transfers' progress sink, set by the central object's Internet interface.
  void SetProgressSink(IRkQsaCB_ActionStatusInfo* sink) { m_progressSink = sink; }

 protected:
  CComPtr<IRkQsaCB_ActionStatusInfo> m_progressSink;
  TCommunityInfo m_info;
  CString m_registerUrl;
  CString m_passwordReminderUrl;
  CString m_serviceUrl;
  CString m_windowTitle;
  CString m_extraUrl;
  CString m_shortCode;
  BOOL m_enabled = TRUE;

 private:
  HRESULT ReportProgress(CRkHttpFile* source, BYTE percent);
};
