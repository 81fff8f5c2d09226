#include "qsa/transport/RkHttpFile.h"

#include <vector>

#include "platform/mfc/CException.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/kernel/Clock.h"
#include "platform/types/Interlocked.h"
#include "platform/types/LastError.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/base/UserAgent.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpHeaders.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa_helper/BasicLogSingleLock.h"

namespace {

// The process-wide state of all HTTP client objects, made on first use so that objects built during static
// initialisation find it constructed.
struct HttpFileLists {
  // Guards instanceCount, reachedServers and verifiedHttpsHosts: objects come and go and requests probe and verify
  // servers on many threads.
  CCriticalSection lock;
  INT_PTR instanceCount = 0;
  std::vector<CString> reachedServers;
  std::vector<CString> verifiedHttpsHosts;
};

HttpFileLists& TheLists() {
  static HttpFileLists lists;
  return lists;
}

void AddName(std::vector<CString> HttpFileLists::*list, const CString& name) {
  HttpFileLists& lists = TheLists();
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
  for (const CString& known : lists.*list) {
    if (known.CompareNoCase(name.GetString()) == 0) return;
  }
  (lists.*list).push_back(name);
}

BOOL HasName(std::vector<CString> HttpFileLists::*list, const CString& name) {
  HttpFileLists& lists = TheLists();
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
  for (const CString& known : lists.*list) {
    if (known.CompareNoCase(name.GetString()) == 0) return TRUE;
  }
  return FALSE;
}

// Ticks since the stored count, across the wrap of the 32-bit counter.
LONGLONG TicksSince(DWORD stored) {
  const DWORD now = GetTickCount();
  LONGLONG elapsed = static_cast<LONGLONG>(now) - static_cast<LONGLONG>(stored);
  if (now < stored) elapsed += 0x100000000LL;
  return elapsed;
}

}  // namespace

CRkHttpFile::CRkHttpFile() { Init(); }

CRkHttpFile::CRkHttpFile(IUnknown* owner, const CString& url, const CString& target) {
  Init();
  m_transferStatus.m_url = url;
  m_transferStatus.m_target = target;
  if (owner != nullptr && FAILED(owner->QueryInterface(IID_IRkNotifyStatus, reinterpret_cast<void**>(&m_pOwnerSink)))) {
    m_pOwnerSink = nullptr;
  }
}

void CRkHttpFile::Init() {
  m_refCount = 1;
  m_transferStatus.m_pSource = this;
  m_userAgent = ::GetUserAgent();
  m_boundary = CreateGuidString();
  if (m_boundary.IsEmpty()) m_boundary = kFallbackBoundary;
  {
    HttpFileLists& lists = TheLists();
    C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
    ++lists.instanceCount;
  }
  m_mandant = kDefaultMandant;
  m_mandant.MakeLower();
  m_uploadStartOffset = 0;
}

CRkHttpFile::~CRkHttpFile() {
  {
    HttpFileLists& lists = TheLists();
    C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
    if (--lists.instanceCount == 0) ClearHostLists();
  }
  if (m_pOwnerSink != nullptr) m_pOwnerSink->Release();
}

HRESULT STDMETHODCALLTYPE CRkHttpFile::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (IsEqualIID(iid, IID_IRkNotifyStatus) || IsEqualIID(iid, IID_IUnknown)) {
    *object = static_cast<IRkNotifyStatus*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CRkHttpFile::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

ULONG STDMETHODCALLTYPE CRkHttpFile::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CRkHttpFile::OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) { return ReportProgress(FALSE); }

HRESULT STDMETHODCALLTYPE CRkHttpFile::OnUploadProgress(CRkHttpFile*, BYTE, BYTE) { return ReportProgress(TRUE); }

HRESULT CRkHttpFile::ReportProgress(BOOL upload) {
  if (m_pOwnerSink == nullptr || m_transferStatus.m_percent == 0) return S_OK;
  CRkHttpFile* source = m_transferStatus.m_pSource;
  const BYTE percent = static_cast<BYTE>(m_transferStatus.m_percent & 0xFF);
  IRkNotifyStatusEx* extended = nullptr;
  if (SUCCEEDED(m_pOwnerSink->QueryInterface(IID_IRkNotifyStatusEx, reinterpret_cast<void**>(&extended))) &&
      extended != nullptr) {
    const HRESULT result = extended->OnTransferStatus(source, percent, 100, &m_transferStatus);
    extended->Release();
    return result;
  }
  return upload ? m_pOwnerSink->OnUploadProgress(source, percent, 100)
                : m_pOwnerSink->OnDownloadProgress(source, percent, 100);
}

void CRkHttpFile::SetUserAgent(const CString& userAgent) {
  if (userAgent.IsEmpty()) return;
  m_userAgent = userAgent;
  SetUrlMonUserAgent(userAgent);
}

HRESULT CRkHttpFile::AddHeaderLine(const CString& line) {
  if (!IsSafeHeaderLine(line)) return E_INVALIDARG;
  m_headerLines.Add(line);
  return S_OK;
}

void CRkHttpFile::ClearHostLists() {
  HttpFileLists& lists = TheLists();
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
  lists.reachedServers.clear();
  lists.verifiedHttpsHosts.clear();
}

INT_PTR CRkHttpFile::GetInstanceCount() {
  HttpFileLists& lists = TheLists();
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &lists.lock, TRUE);
  return lists.instanceCount;
}

HRESULT CRkHttpFile::OnChunkTransferred(CRkNetworkStatistics& statistics, DWORD chunkLength, BOOL upload) {
  TTransferStatus& status = m_transferStatus;
  status.m_bytesDone += chunkLength;
  if (status.m_bytesTotal == 0) return S_OK;
  status.m_percent = static_cast<DWORD>(status.m_bytesDone * 100 / status.m_bytesTotal);
  statistics.Update(status.m_bytesDone);
  status.m_remainingTime = statistics.FormatRemainingTime();
  status.m_rate = statistics.FormatRate();
  bool report = status.m_percent == 100;
  if (TicksSince(statistics.GetTickCount()) > statistics.GetCallbackInterval()) {
    statistics.SetTickCount(GetTickCount());
    report = status.m_percent != 0;
  }
  if (!report) return S_OK;
  const BYTE percent = static_cast<BYTE>(status.m_percent & 0xFF);
  return upload ? OnUploadProgress(status.m_pSource, percent, 100) : OnDownloadProgress(status.m_pSource, percent, 100);
}

void CRkHttpFile::LogLongText(LPCWSTR file, int line, const CString& text) {
  try {
    LogWriteBlock(g_pBasicLog, file, line, text);
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
}

void CRkHttpFile::LogLastError(LPCWSTR file, int line) {
  const DWORD error = GetLastError();
  try {
    LogWriteErrorBlock(g_pBasicLog, file, line, FormatLastErrorText(error));
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
  SetLastError(error);
}

BOOL CRkHttpFile::CResendScope::IsWithinLimit() const { return m_file.m_resendDepth <= kMaxResendHops + 1; }

void AddReachedServer(const CString& server) { AddName(&HttpFileLists::reachedServers, server); }

BOOL IsReachedServer(const CString& server) { return HasName(&HttpFileLists::reachedServers, server); }

void AddVerifiedHttpsHost(const CString& host) { AddName(&HttpFileLists::verifiedHttpsHosts, host); }

BOOL IsVerifiedHttpsHost(const CString& host) { return HasName(&HttpFileLists::verifiedHttpsHosts, host); }
