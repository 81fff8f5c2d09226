// The component's HTTP client object: the state of one transfer at a time (progress record, form parts, extra
// header lines, user agent) and the progress sink of its owner, with the process-wide lists kept for all objects.
// The request operations are members of the class, in files of their own.
#pragma once

#include "platform/com/InterfaceId.h"
#include "platform/com/Unknown.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"
#include "qsa/transport/NetworkStatistics.h"
#include "qsa/transport/TransferStatus.h"

// The plain progress receiver; a failure result stops the transfer. max is always 100.
struct IRkNotifyStatus : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) = 0;
};

// The extended progress receiver, for downloads and uploads alike; a failure result stops the transfer.
struct IRkNotifyStatusEx : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnTransferStatus(CRkHttpFile* source, BYTE percent, BYTE max,
                                                     TTransferStatus* status) = 0;
};

// {D15F028E-5229-4D61-A0E7-3FD64860C9DB}
inline constexpr IID IID_IRkNotifyStatus = {
    0xD15F028E, 0x5229, 0x4D61, {0xA0, 0xE7, 0x3F, 0xD6, 0x48, 0x60, 0xC9, 0xDB}};
// {803EA36A-41F3-47A9-8841-ECF6B46DF9B2}
inline constexpr IID IID_IRkNotifyStatusEx = {
    0x803EA36A, 0x41F3, 0x47A9, {0x88, 0x41, 0xEC, 0xF6, 0xB4, 0x6D, 0xF9, 0xB2}};

template <>
struct InterfaceId<IRkNotifyStatus> {
  static constexpr const IID& value = IID_IRkNotifyStatus;
};
template <>
struct InterfaceId<IRkNotifyStatusEx> {
  static constexpr const IID& value = IID_IRkNotifyStatusEx;
};

// The mode word of the request operations.
inline constexpr DWORD HTTPFILE_MODE_INTERACTIVE = 0x1;
inline constexpr DWORD HTTPFILE_MODE_CHECK_ONLINE = 0x2;
inline constexpr DWORD HTTPFILE_MODE_RESOLVE_REDIRECT = 0x4;
inline constexpr DWORD HTTPFILE_MODE_PUT = 0x8;
inline constexpr DWORD HTTPFILE_MODE_FROM_OFFSET = 0x10;
inline constexpr DWORD HTTPFILE_MODE_SENT_IS_ENOUGH = 0x20;
inline constexpr DWORD HTTPFILE_MODE_PATCH = 0x40;
inline constexpr DWORD HTTPFILE_MODE_NO_AUTO_REDIRECT = 0x200000;

// Offline, or the Internet layer failed during a text exchange or a download: the network is not present.
inline constexpr HRESULT QSA_E_NOT_CONNECTED = static_cast<HRESULT>(0x800C04C6u);
// An upload's Internet-layer failure is this combined with the layer's error code.
inline constexpr HRESULT QSA_E_INTERNET_BASE = static_cast<HRESULT>(0x800C0000u);

// The multipart boundary when no GUID text can be made.
inline constexpr WCHAR kFallbackBoundary[] = u"119281817426312";

class CRkHttpFile : public IRkNotifyStatus {
 public:
  CRkHttpFile();
  // The owner's IRkNotifyStatus, when it has one, becomes the progress sink; url and target are the transfer's.
  CRkHttpFile(IUnknown* owner, const CString& url, const CString& target);
  CRkHttpFile(const CRkHttpFile&) = delete;
  CRkHttpFile& operator=(const CRkHttpFile&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // Report the object's own transfer status to the owner's sink; the arguments are not used.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  // Unregisters the object; the last one to go empties the host lists.
  virtual ~CRkHttpFile();

  // A non-empty text becomes the object's and the process's URL-moniker user agent.
  void SetUserAgent(const CString& userAgent);
  const CString& GetUserAgent() const { return m_userAgent; }

  // Adds "<name>:<value>" to the header lines of the object's requests. E_INVALIDARG, and nothing added, for a line
  // without a header name or with a CR, LF or NUL: such a line would put headers of its own into the request.
  HRESULT AddHeaderLine(const CString& line);
  const CStringArray& GetHeaderLines() const { return m_headerLines; }

  TTransferStatus& GetTransferStatus() { return m_transferStatus; }
  const CString& GetBoundary() const { return m_boundary; }
  const CString& GetMandant() const { return m_mandant; }
  void SetMandant(const CString& mandant) { m_mandant = mandant; }
  const CString& GetService() const { return m_service; }
  void SetService(const CString& service) { m_service = service; }
  INT64 GetUploadStartOffset() const { return m_uploadStartOffset; }
  void SetUploadStartOffset(INT64 offset) { m_uploadStartOffset = offset; }
  IRkNotifyStatus* GetOwnerSink() const { return m_pOwnerSink; }

  // Empties the lists of reached servers and verified HTTPS hosts.
  static void ClearHostLists();
  // The number of live objects.
  static INT_PTR GetInstanceCount();

  // One chunk of a transfer has been moved: counts it, updates percent, rate and remaining time, and calls the
  // object's own download or upload slot at most once per callback interval and always at 100 percent, never at 0.
  // A failure from the slot is returned: the transfer stops with it.
  HRESULT OnChunkTransferred(CRkNetworkStatistics& statistics, DWORD chunkLength, BOOL upload);

  // The request operations' long-text log entry at level 7 and their error entry at level 3 with the text of the
  // last error; both pass through the log's redaction and never raise.
  static void LogLongText(LPCWSTR file, int line, const CString& text);
  static void LogLastError(LPCWSTR file, int line);

 private:
  void Init();
  HRESULT ReportProgress(BOOL upload);

  LONG m_refCount = 0;
  IRkNotifyStatus* m_pOwnerSink = nullptr;
  TTransferStatus m_transferStatus;
  CString m_leadingFormParts;
  CString m_trailingFormParts;
  CString m_userAgent;
  CString m_boundary;
  CStringArray m_headerLines;
  CString m_mandant;
  CString m_service;
  INT64 m_uploadStartOffset = 0;
};

// The servers the connectivity probe found reachable, and the HTTPS hosts verified in this process. Names are
// compared without regard to case; every access holds the lock of the live-object list.
void AddReachedServer(const CString& server);
BOOL IsReachedServer(const CString& server);
void AddVerifiedHttpsHost(const CString& host);
BOOL IsVerifiedHttpsHost(const CString& host);
