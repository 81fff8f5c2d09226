// The host interface qsa-host hands to the component: product information, languages, parent window, abort on
// Ctrl-C, the status line and transfer progress shown through a ProgressDisplay, and a progress dialog on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostAlbums.h"
#include "HostAppInfo.h"
#include "ProgressDisplay.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"

namespace qsahost {

// The dialog the host hands out: it draws on the host's display. Lives as long as its host.
class HostProgressDialog : public IRkQsaCB_ProgressDialog {
 public:
  explicit HostProgressDialog(ProgressDisplay& display) : m_display(display) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
  HRESULT STDMETHODCALLTYPE QSA_SetText(const char* text, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE QSA_Open(const WCHAR* caption, DWORD minimum, DWORD maximum) override;
  HRESULT STDMETHODCALLTYPE QSA_SetPosition(BYTE percent) override;
  HRESULT STDMETHODCALLTYPE QSA_Close() override;

 private:
  ProgressDisplay& m_display;
  std::atomic<ULONG> m_refs{0};
};

class HostCallbacks : public IRkQsaCB_GetProductInfo,
                      public IRkQsaCB_GetDesiredLanguage,
                      public IRkQsaCB_GetParentWindow,
                      public IRkQsaCB_AbortRequested,
                      public IRkQsaCB_ActionStatusInfo,
                      public IRkQsaCB_TransferStatus {
 public:
  // languages: Windows language ids in priority order; abort: raised by the Ctrl-C handler.
  HostCallbacks(ProgressDisplay& display, std::vector<DWORD> languages, const std::atomic<bool>& abort);

  // Names the transfer whose progress comes next and its size in bytes (0 unknown).
  void BeginTransfer(const std::string& label, int64_t totalBytes);
  void EndTransfer();
  IUnknown* Unknown() { return static_cast<IRkQsaCB_GetProductInfo*>(this); }
  // Offers the albums of the folder through the album interfaces from now on; each file handed out for an upload
  // is told as one line on uploadReport.
  void UseAlbums(const std::filesystem::path& folder, std::FILE* uploadReport) {
    m_albums = std::make_unique<HostAlbums>(folder);
    m_albums->ReportUploads(uploadReport);
  }
  HostAppInfo& AppInfo() { return m_appInfo; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

  HRESULT STDMETHODCALLTYPE QSA_GetProductInfo(TQsaProductInfo* product) override;
  HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(TDesiredLanguageList* languages) override;
  HRESULT STDMETHODCALLTYPE QSA_GetParentWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override;

  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) override;
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maxValue) override;
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 curValue) override;
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override;
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override;

  HRESULT STDMETHODCALLTYPE QSA_Reserved1() override;
  HRESULT STDMETHODCALLTYPE QSA_Reserved2() override;
  HRESULT STDMETHODCALLTYPE QSA_GetMandant(WCHAR* buffer, UINT size) override;
  HRESULT STDMETHODCALLTYPE QSA_GetProgressDialog(IRkQsaCB_ProgressDialog** dialog) override;
  HRESULT STDMETHODCALLTYPE QSA_OnDownloadProgress(BYTE percent, BYTE maximum) override;
  HRESULT STDMETHODCALLTYPE QSA_OnUploadProgress(BYTE percent, BYTE maximum) override;

 private:
  HRESULT OnTransferProgress(BYTE percent, BYTE maximum);

  ProgressDisplay& m_display;
  HostProgressDialog m_dialog;
  HostAppInfo m_appInfo;
  std::vector<DWORD> m_languages;
  const std::atomic<bool>& m_abort;
  INT64 m_statusMaximum = 100;
  std::unique_ptr<HostAlbums> m_albums;

  std::atomic<ULONG> m_refs{0};
};

}  // namespace qsahost
