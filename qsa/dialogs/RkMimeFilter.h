// The MIME filter and name-space handler over the URL monikers: registered in the process's internet session, it
// logs every request of its protocols and collects every answer of its MIME types for an owner (in chunks, or at
// the end as raw bytes and as an XML document), while the browser gets an empty plain-text page.
#pragma once

#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/inet/InternetProtocol.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// What an owner hears of the answers its filter catches; every operation returns an HRESULT.
struct IRkNotifyMimeEvents : public IUnknown {
  // The collected answer, loaded as XML.
  virtual HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString url, IXMLDOMDocument* document) = 0;
  // The collected answer as raw bytes, after NotifyResultDocument.
  virtual HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, INT64 size) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString url, INT64 received, INT64 total) = 0;
  // At the start with a total of 0, and once more when the total becomes known; headerLines is always empty.
  virtual HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString url, INT64 total, CStringArray* headerLines) = 0;
  // TRUE when the transfer ended or the filter gave up collecting, FALSE when it declined the answer at the start.
  virtual HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL completed) = 0;
};

// The owner's say in how an answer is collected.
struct IRkNotifyMimeEvents2 : public IRkNotifyMimeEvents {
  // S_OK: collect in memory only; E_NOTIMPL: also in the temporary file; another failure: decline the answer.
  virtual HRESULT STDMETHODCALLTYPE NotifyResponseStart(CString url) = 0;
  // S_OK: the owner dealt with the answer, the filter skips its result processing.
  virtual HRESULT STDMETHODCALLTYPE NotifyResponseComplete() = 0;
  // S_OK: the owner took the chunk; E_NOTIMPL: the filter stores it; another failure: the filter gives up.
  virtual HRESULT STDMETHODCALLTYPE NotifyDataChunk(const BYTE* data, DWORD size) = 0;
};

// {321E5F26-EB69-474F-B52C-20D1392D4B87}
inline constexpr IID IID_IRkNotifyMimeEvents = {
    0x321E5F26, 0xEB69, 0x474F, {0xB5, 0x2C, 0x20, 0xD1, 0x39, 0x2D, 0x4B, 0x87}};
// {756BCE7B-DDCE-48F3-84A7-8A3A176E40E4}
inline constexpr IID IID_IRkNotifyMimeEvents2 = {
    0x756BCE7B, 0xDDCE, 0x48F3, {0x84, 0xA7, 0x8A, 0x3A, 0x17, 0x6E, 0x40, 0xE4}};
// {EBB3E5FB-2751-4CB6-B023-C550EBD2CF7F}
inline constexpr CLSID CLSID_RkMimeFilter = {
    0xEBB3E5FB, 0x2751, 0x4CB6, {0xB0, 0x23, 0xC5, 0x50, 0xEB, 0xD2, 0xCF, 0x7F}};

template <>
struct InterfaceId<IRkNotifyMimeEvents> {
  static constexpr const IID& value = IID_IRkNotifyMimeEvents;
};
template <>
struct InterfaceId<IRkNotifyMimeEvents2> {
  static constexpr const IID& value = IID_IRkNotifyMimeEvents2;
};

// The default registration lists: 36 XML MIME types separated by ',' and the protocols "http;https".
extern const WCHAR kRkMimeFilterDefaultTypes[];
extern const WCHAR kRkMimeFilterDefaultNameSpaces[];
// The most bytes of one answer the filter collects; past it the filter gives up on the answer.
inline constexpr ULONGLONG kRkMimeFilterMaxCollectedBytes = 64ull * 1024 * 1024;

// Single-threaded: the URL-moniker machinery calls an instance on one thread. Usable as a base: a derived class
// (the IE host window) answers IUnknown itself, asks FilterInterface for the filter's interfaces, overrides
// CreateInstance to hand its instances another owner through CreateFilterInstance, and unregisters in its own
// destructor, since the session's releases of a registration reach the derived object's count.
class CRkMimeFilter : public IInternetProtocol, public IInternetProtocolSink, public IClassFactory {
 public:
  CRkMimeFilter();
  virtual ~CRkMimeFilter();
  CRkMimeFilter(const CRkMimeFilter&) = delete;
  CRkMimeFilter& operator=(const CRkMimeFilter&) = delete;

  // E_FAIL when already registered or without a session; else the result of the last MIME-type registration
  // (E_FAIL for an empty list).
  HRESULT Register(const CString& mimeTypes, const CString& nameSpaces);
  HRESULT RegisterDefault();
  HRESULT Unregister();
  BOOL IsRegistered() const { return m_bRegistered; }
  // The owner whose IRkNotifyMimeEvents(2) the filter and the instances of its factory notify (one reference).
  void SetOwner(IUnknown* owner);
  IUnknown* GetOwner() const { return m_pOwner; }

  // A new instance (aggregated under outer when given) that reports to owner, answering iid into *object.
  static HRESULT CreateFilterInstance(IUnknown* owner, IUnknown* outer, REFIID iid, void** object);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                                  HANDLE_PTR reserved) override;
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override;
  HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override;
  HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override;
  HRESULT STDMETHODCALLTYPE Suspend() override;
  HRESULT STDMETHODCALLTYPE Resume() override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD options) override;
  HRESULT STDMETHODCALLTYPE UnlockRequest() override;

  HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) override;
  HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE ReportData(DWORD flags, ULONG progress, ULONG progressMax) override;
  HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR text) override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 protected:
  // The filter's interface for iid (IInternetProtocolRoot, IInternetProtocol, IInternetProtocolSink,
  // IClassFactory), without a reference added; null for any other.
  void* FilterInterface(REFIID iid);

 private:
  // The non-delegating IUnknown of an aggregated instance; the outer object holds it.
  class CInner final : public IUnknown {
   public:
    explicit CInner(CRkMimeFilter& filter) : m_filter(filter) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    CRkMimeFilter& m_filter;
  };

  HRESULT StartFilter(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, HANDLE_PTR reserved);
  // The collected bytes, read back whole, followed by one zero byte; empty when they cannot be read.
  std::vector<BYTE> CollectedBytes();
  HRESULT PrepareCollecting();
  HRESULT OpenTemporaryFile();
  void CloseTemporaryFile();
  HRESULT HandOver(const BYTE* data, ULONG count);
  HRESULT StoreChunk(const BYTE* data, ULONG count);
  HRESULT ReadFromBelow();
  void FinishCollecting();
  void ProcessResult(const BYTE* data, INT64 length);
  void ParseResult(IRkNotifyMimeEvents* events, const BYTE* data, INT64 length);
  HRESULT ServeOutput(void* buffer, ULONG size, ULONG* read);
  void LogRequest(IInternetBindInfo* bindInfo);
  CComPtr<IRkNotifyMimeEvents> Events() const;
  CComPtr<IRkNotifyMimeEvents2> Events2() const;
  void TerminateReport(BOOL completed);

  CInner m_inner{*this};
  // The controlling unknown of an aggregated instance; null otherwise.
  IUnknown* m_pOuter = nullptr;
  LONG m_references = 1;
  // Set while the destructor runs, when releases by the session must not delete again.
  bool m_bDestroying = false;

  DWORD m_ProtocolFlags = 0;
  bool m_bPending = false;
  CComPtr<IXMLDOMDocument> m_pResultDocument;
  CComPtr<IStream> m_pCollectStream;
  BYTE m_ReadBuffer[1024] = {};
  ULONG m_ReadCount = 0;
  CComPtr<IInternetProtocolSink> m_pSinkOut;
  CComPtr<IInternetProtocol> m_pProtocolIn;
  CStringA m_OutputBuffer;
  int m_OutputPosition = 0;
  bool m_bTempFileOpen = false;
  CFile m_TempFile;
  CString m_TempPath;
  CString m_Url;
  CComPtr<IInternetSession> m_pSession;
  BOOL m_bRegistered = FALSE;
  bool m_ParseXml = true;
  CString m_MimeTypes;
  CString m_NameSpaces;
  INT64 m_TotalBytes = 0;
  INT64 m_ReceivedBytes = 0;
  // Bytes stored in the collect stream or the temporary file, against kRkMimeFilterMaxCollectedBytes.
  ULONGLONG m_CollectedBytes = 0;
  IUnknown* m_pOwner = nullptr;
};
