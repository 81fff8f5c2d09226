// The component's HTTP client object: the state of one transfer at a time (progress record, form parts, extra
// header lines, user agent) and the progress sink of its owner, with the process-wide lists kept for all objects.
// The request operations are members of the class, in files of their own.
#pragma once

#include "platform/com/InterfaceId.h"
#include "platform/com/Unknown.h"
#include "platform/com/Stream.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/msxml/Msxml.h"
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
// An upload's whole body was sent but its answer timed out (customer bit set, Internet facility, the time-out's
// code), apart from a time-out while sending.
inline constexpr HRESULT QSA_E_UPLOAD_ANSWER_TIMEOUT = static_cast<HRESULT>(0xA00C2EE2u);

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

  // Text and XML exchange. WriteString posts (or puts or patches) the text as UTF-8 and returns the answer as text,
  // with the response header lines when an array is given; SendXML posts a document and parses the answer;
  // LoadString gets an address as text; LoadXML gets it as a document.
  HRESULT WriteString(const CString& url, const CString& request, CString& response, BOOL showErrors,
                      CStringArray* headerLines, DWORD mode);
  HRESULT SendXML(const CString& url, IXMLDOMDocument* request, IXMLDOMDocument** response);
  HRESULT LoadString(const CString& url, CString& text, BOOL appendNewline, DWORD mode);
  HRESULT LoadXML(const CString& url, IXMLDOMDocument** document, DWORD mode);

  // Redirects: the target an address redirects to (else the address), the target named by a finished request's
  // answer (else empty), and the header lookups behind them.
  CString ResolveRedirect(const CString& url);
  CString GetRedirectLocation(HINTERNET request);
  static CString FindLocationHeader(const CStringArray& headerLines);
  static CString GetHeaderValue(const CStringArray& headerLines, const CString& name);

  // Downloads: the address into a file of a folder, resuming a partial file this object's kind made for the same
  // address; the remote file's size, times and headers without the body.
  HRESULT Download(const CString& url, const CString& targetFolder, BOOL deleteFirst, CString* fileName, DWORD mode);
  HRESULT QueryRemoteFile(const CString& url, TRemoteFileStatus* status, CStringArray* headerLines, DWORD extraFlags);
  HRESULT GetRemoteFileStatus(const CString& url, TRemoteFileStatus* status, const CArray<DWORD>* queries,
                              CStringArray* values);
  // The extension (with its dot) registered for the MIME type, or empty.
  static CString GetExtensionForContentType(const CString& contentType);

  // Uploads: the multipart builder and the upload of a local file as multipart form data or raw bytes. With
  // HTTPFILE_MODE_SENT_IS_ENOUGH, an answer that times out after the whole body went out gives
  // QSA_E_UPLOAD_ANSWER_TIMEOUT; any other layer failure is QSA_E_INTERNET_BASE | the layer's error.
  void ResetUpload();
  void AddFormPart(const CString& part, BOOL open);
  void AddTrailingFormPart(const CString& part);
  const CString& GetLeadingFormParts() const { return m_leadingFormParts; }
  const CString& GetTrailingFormParts() const { return m_trailingFormParts; }
  HRESULT UploadFile(const CString& url, const CString& localPath, IStream** answer, BOOL multipart,
                     const CString& contentType, DWORD mode);
  HRESULT UploadXML(const CString& url, const CString& localPath, IXMLDOMDocument** document, BOOL multipart,
                    const CString& contentType, DWORD mode);

  // HTTPS host verification in the hidden web dialog (setting VerifyHTTPS), once per server and process, and the
  // proxy log-in in the browser: 0 when the browser reached the page without a navigation error.
  void VerifyHttpsHost(const CString& url);
  int LoginProxyInBrowser(const CString& url);

  // The request operations' long-text log entry at level 7 and their error entry at level 3 with the text of the
  // last error; both pass through the log's redaction and never raise.
  static void LogLongText(LPCWSTR file, int line, const CString& text);
  static void LogLastError(LPCWSTR file, int line);

 protected:
  // Counts the nested re-sends (redirects, proxy log-ins) of the call in progress on this object, so that a server
  // that keeps redirecting or a proxy that keeps asking ends the call instead of the stack.
  class CResendScope {
   public:
    explicit CResendScope(CRkHttpFile& file) : m_file(file) { ++m_file.m_resendDepth; }
    CResendScope(const CResendScope&) = delete;
    CResendScope& operator=(const CResendScope&) = delete;
    ~CResendScope() { --m_file.m_resendDepth; }
    // FALSE once the call has been re-sent more than kMaxResendHops times.
    BOOL IsWithinLimit() const;

   private:
    CRkHttpFile& m_file;
  };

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
  int m_resendDepth = 0;
};

// The servers the connectivity probe found reachable, and the HTTPS hosts verified in this process. Names are
// compared without regard to case; every access holds the lock of the live-object list.
void AddReachedServer(const CString& server);
BOOL IsReachedServer(const CString& server);
void AddVerifiedHttpsHost(const CString& host);
BOOL IsVerifiedHttpsHost(const CString& host);
