// The host callback interfaces the album client asks of the host's notify callback: status line and progress of
// transfers and album deletions, the mandant at log-in, and the progress dialog the host may hand out.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

// The host's status line. The client passes 100 as maximum and percentages as values.
struct IRkQsaCB_ActionStatusInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maxValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 curValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_CloseStatus() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) = 0;
};

// The progress dialog a host hands out through IRkQsaCB_TransferStatus. It has no interface id of its own: it is
// never asked for, only handed out.
struct IRkQsaCB_ProgressDialog : public IUnknown {
  // 8-bit text in the Windows-1252 code page; flags is 0.
  virtual HRESULT STDMETHODCALLTYPE QSA_SetText(const char* text, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_Open(const WCHAR* caption, DWORD minimum, DWORD maximum) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_SetPosition(BYTE percent) = 0;
  // Its result becomes the result of the download or upload it showed.
  virtual HRESULT STDMETHODCALLTYPE QSA_Close() = 0;
};

// The host's transfer callback. The first two slots are kept for the host and never called by the client.
struct IRkQsaCB_TransferStatus : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_Reserved2() = 0;
  // S_OK with the client brand name written into buffer (size characters); any other result leaves the default.
  virtual HRESULT STDMETHODCALLTYPE QSA_GetMandant(WCHAR* buffer, UINT size) = 0;
  // A progress dialog with a reference for the caller, or a failure.
  virtual HRESULT STDMETHODCALLTYPE QSA_GetProgressDialog(IRkQsaCB_ProgressDialog** dialog) = 0;
  // Download and album-deletion progress; a failure stops a download.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnDownloadProgress(BYTE percent, BYTE maximum) = 0;
  // Upload progress; a failure other than E_NOTIMPL stops an upload.
  virtual HRESULT STDMETHODCALLTYPE QSA_OnUploadProgress(BYTE percent, BYTE maximum) = 0;
};

// {0E5A67F6-A6B1-47CC-82F9-549482675D90}
inline constexpr IID IID_IRkQsaCB_ActionStatusInfo = {
    0x0E5A67F6, 0xA6B1, 0x47CC, {0x82, 0xF9, 0x54, 0x94, 0x82, 0x67, 0x5D, 0x90}};
// {D8466031-69A2-400A-A061-A474E3DFC847}
inline constexpr IID IID_IRkQsaCB_TransferStatus = {
    0xD8466031, 0x69A2, 0x400A, {0xA0, 0x61, 0xA4, 0x74, 0xE3, 0xDF, 0xC8, 0x47}};
