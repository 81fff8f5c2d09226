/*
 * Works as a pluggable MIME filter in URL moniker downloads: it draws an answer's bytes from the
 * protocol below, passes them to its owner's event interfaces and serves the browser its own
 * output buffer instead. The registered object is also the class factory, and the filters it
 * creates share its owner. Start prepares the collecting, Read and Continue move bytes through
 * HandOver, and the end of the data leads through FinishCollecting to ProcessResult. A non-null
 * m_pCollectStream means collecting is still under way, even when the bytes go to a temporary
 * file; m_bPending marks a read that waits for Continue.
 */
#include "qsa/dialogs/RkMimeFilter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/fs/FileManagement.h"
#include "platform/fs/ShellFolders.h"
#include "platform/fs/TempFiles.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"
#include "platform/types/CodePage.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/SystemFacts.h"
#include "qsa/dialogs/RkMimeFilterText.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

// The list is split at commas because many entries contain a semicolon themselves; the name spaces
// below are split at semicolons. Each spelling of a charset suffix is registered as a type of its
// own.
const WCHAR kRkMimeFilterDefaultTypes[] =
    u"text/xml,text/XML,text/xml;charset=utf-8,text/xml; charset=utf-8,text/xml; charset=UTF-8,"
    u"text/xml;charset=UTF-8,text/xml; charset=iso-8859-1,text/xml;charset=iso-8859-1,"
    u"text/xml; charset=ISO-8859-1,text/xml;charset=ISO-8859-1,application/xml,application/xml; charset=utf-8,"
    u"application/xml;charset=utf-8,application/xml; charset=UTF-8,application/xml;charset=UTF-8,"
    u"application/xml; charset=iso-8859-1,application/xml;charset=iso-8859-1,application/xml; charset=ISO-8859-1,"
    u"application/xml;charset=ISO-8859-1,application/rss+xml,application/rss+xml; charset=utf-8,"
    u"application/rss+xml;charset=utf-8,application/rss+xml;charset=iso-8859-1,"
    u"application/rss+xml; charset=iso-8859-1,application/atom+xml,application/atom+xml; charset=utf-8,"
    u"application/atom+xml;charset=utf-8,application/atom+xml; charset=iso-8859-1,"
    u"application/atom+xml;charset=iso-8859-1,application/xhtml+xml,application/rdf+xml,"
    u"application/rdf+xml;charset=utf-8,application/rdf+xml; charset=utf-8,application/rdf+xml;charset=iso-8859-1,"
    u"application/rdf+xml; charset=iso-8859-1,application/podcast+xml";
const WCHAR kRkMimeFilterDefaultNameSpaces[] = u"http;https";

namespace {

constexpr WCHAR kSourceFile[] = u"RkMimeFilter.cpp";
constexpr WCHAR kPlainText[] = u"text/plain";
constexpr WCHAR kFileScheme[] = u"file://";
// The longest POST data a logged request shows.
constexpr SIZE_T kMaxLoggedPostBytes = 999999;

// The bind strings of a logged request, by id from 1.
constexpr const WCHAR* kBindStringNames[] = {
    u"BINDSTRING_HEADERS",        u"BINDSTRING_ACCEPT_MIMES",      u"BINDSTRING_EXTRA_URL",
    u"BINDSTRING_LANGUAGE",       u"BINDSTRING_USERNAME",          u"BINDSTRING_PASSWORD",
    u"BINDSTRING_UA_PIXELS",      u"BINDSTRING_UA_COLOR",          u"BINDSTRING_OS",
    u"BINDSTRING_USER_AGENT",     u"BINDSTRING_ACCEPT_ENCODINGS",  u"BINDSTRING_POST_COOKIE",
    u"BINDSTRING_POST_DATA_MIME", u"BINDSTRING_URL",               u"BINDSTRING_IID",
    u"BINDSTRING_FLAG_BIND_TO_OBJECT", u"BINDSTRING_PTR_BIND_CONTEXT"};

// A failure the filter gives up on: raised as the filter's exception (message 99) and dropped, with a log line.
void DropFailure(int line, LPCWSTR what, HRESULT hr) {
  // The exception object is built only for its message text and is never thrown, so the caller
  // carries on.
  const CRkException dropped(kSourceFile, line, hr, IDS_RK_GENERAL_ERROR);
  LogPrintf(g_pBasicLog, 3, u"CRkMimeFilter: %s failed (0x%08lx): %s", what, static_cast<ULONG>(hr),
            dropped.m_strMessage);
}

// The POST data in the block, zero-terminated and read as 8-bit text, when it holds 1 to 999999 bytes.
CString PostDataText(const STGMEDIUM& data, DWORD declaredSize) {
  if (data.tymed != TYMED_HGLOBAL || data.hGlobal == nullptr) return CString();
  // The block can be larger than the data put in it, so the smaller size counts: a block of 16
  // bytes with 10 declared gives 10. A declared size of 0 means the whole block is taken.
  const SIZE_T size = std::min<SIZE_T>(GlobalSize(data.hGlobal), declaredSize != 0 ? declaredSize : SIZE_MAX);
  if (size == 0 || size > kMaxLoggedPostBytes) return CString();
  // The extra zero byte ends the text. If the lock fails the bytes stay zero and the result is
  // empty; a zero inside the data cuts the text short.
  std::vector<char> bytes(size + 1, '\0');
  const void* block = GlobalLock(data.hGlobal);
  if (block != nullptr) std::memcpy(bytes.data(), block, size);
  GlobalUnlock(data.hGlobal);
  return CString(bytes.data());
}

// A bind string of the request; id 0 is the POST data. Empty for verbs other than GET and POST and on failure.
CString BindStringValue(IInternetBindInfo* bindInfo, ULONG id) {
  if (bindInfo == nullptr) return CString();
  DWORD flags = 0;
  BINDINFO info{};
  // GetBindInfo needs the structure's size filled in beforehand.
  info.cbSize = sizeof(info);
  if (FAILED(bindInfo->GetBindInfo(&flags, &info))) return CString();
  CString value;
  if (info.dwBindVerb == BINDVERB_GET || info.dwBindVerb == BINDVERB_POST) {
    // This text stands unless the GetBindString call below also delivers a string for the id.
    if (id == 0 && info.dwBindVerb == BINDVERB_POST) value = PostDataText(info.stgmedData, info.cbstgmedData);
    LPOLESTR text = nullptr;
    ULONG fetched = 0;
    if (SUCCEEDED(bindInfo->GetBindString(id, &text, 1, &fetched)) && fetched > 0 && text != nullptr) value = text;
    CoTaskMemFree(text);
  }
  // Frees what GetBindInfo put into the structure, POST data included, so PostDataText must have
  // copied its text by now.
  ReleaseBindInfo(&info);
  return value;
}

// The first document of the ProgID list of setting xmlname_domdoc that can be made, prepared for loading; null
// when none can, which the filter lives with quietly.
CComPtr<IXMLDOMDocument> NewResultDocument() {
  CStringArray progIds;
  SplitString(progIds, ReadXmlSetting(kXmlDomDocumentKey, kXmlDomDocumentDefault), TRUE, u";");
  // The order of the list is the order of preference. A ProgID that is empty, cannot be created or
  // throws while being prepared is passed over for the next one.
  for (int i = 0; i < progIds.GetSize(); ++i) {
    CComPtr<IXMLDOMDocument> document;
    if (progIds[i].IsEmpty() || FAILED(document.CoCreateInstance(progIds[i].GetString()))) continue;
    try {
      XmlPrepareDocument(document, nullptr);
      return document;
    } catch (CException* raised) {
      raised->Delete();
    }
  }
  return nullptr;
}

}  // namespace

// Without a session, Register and Unregister do nothing but return E_FAIL.
CRkMimeFilter::CRkMimeFilter() { CoInternetGetSession(0, &m_pSession, 0); }

CRkMimeFilter::~CRkMimeFilter() {
  // Must be set before Unregister: the session releases its references there, and a count reaching
  // zero would otherwise delete the object a second time.
  m_bDestroying = true;
  Unregister();
  // Released whatever setting reset_callback says: dropping it unreleased leaked the owner.
  if (m_pOwner != nullptr) m_pOwner->Release();
  CloseTemporaryFile();
}

HRESULT CRkMimeFilter::Register(const CString& mimeTypes, const CString& nameSpaces) {
  // A second registration is refused until Unregister has run, so the stored lists always describe
  // the current one.
  if (m_bRegistered || m_pSession == nullptr) return E_FAIL;
  // Registering switches document parsing off, so a wish for parsed documents has to be set after
  // this call.
  m_ParseXml = false;
  CStringArray types;
  CStringArray protocols;
  SplitString(types, mimeTypes, TRUE, u",");
  SplitString(protocols, nameSpaces, TRUE, u";");
  HRESULT result = E_FAIL;
  // The result is that of the last non-empty type, or E_FAIL when there is none; the results of
  // the name spaces are not kept.
  for (int i = 0; i < types.GetSize(); ++i) {
    if (!types[i].IsEmpty()) result = m_pSession->RegisterMimeFilter(this, CLSID_RkMimeFilter, types[i]);
  }
  for (int i = 0; i < protocols.GetSize(); ++i) {
    if (!protocols[i].IsEmpty()) m_pSession->RegisterNameSpace(this, CLSID_RkMimeFilter, protocols[i], 0, nullptr, 0);
  }
  // Set whatever the single calls returned, so that Unregister can take back those that succeeded.
  m_bRegistered = TRUE;
  m_MimeTypes = mimeTypes;
  m_NameSpaces = nameSpaces;
  return result;
}

HRESULT CRkMimeFilter::RegisterDefault() { return Register(kRkMimeFilterDefaultTypes, kRkMimeFilterDefaultNameSpaces); }

HRESULT CRkMimeFilter::Unregister() {
  if (!m_bRegistered || m_pSession == nullptr) return E_FAIL;
  CStringArray types;
  CStringArray protocols;
  // Types and name spaces must be split just as in Register, since the session is asked to remove
  // them one by one. An empty stored list stands for the default one.
  SplitString(types, m_MimeTypes.IsEmpty() ? CString(kRkMimeFilterDefaultTypes) : m_MimeTypes, TRUE, u",");
  SplitString(protocols, m_NameSpaces.IsEmpty() ? CString(kRkMimeFilterDefaultNameSpaces) : m_NameSpaces, TRUE,
              u";");
  HRESULT result = E_FAIL;
  for (int i = 0; i < types.GetSize(); ++i) {
    if (!types[i].IsEmpty()) result = m_pSession->UnregisterMimeFilter(this, types[i]);
  }
  for (int i = 0; i < protocols.GetSize(); ++i) {
    if (!protocols[i].IsEmpty()) m_pSession->UnregisterNameSpace(this, protocols[i]);
  }
  m_bRegistered = FALSE;
  return result;
}

void CRkMimeFilter::SetOwner(IUnknown* owner) {
  // The new owner is referenced before the old one is released, so setting the same owner again
  // cannot destroy it in between. Null clears the owner.
  if (owner != nullptr) owner->AddRef();
  if (m_pOwner != nullptr) m_pOwner->Release();
  m_pOwner = owner;
}

HRESULT CRkMimeFilter::CreateFilterInstance(IUnknown* owner, IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // COM allows an aggregating object to ask only for IUnknown at creation, because it needs the
  // inner, non-delegating one.
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* filter = new CRkMimeFilter();
  filter->m_pOuter = outer;
  filter->SetOwner(owner);
  // The query goes to m_inner, not to the filter's own QueryInterface, which would ask the outer
  // object when there is one.
  const HRESULT result = filter->m_inner.QueryInterface(iid, object);
  // Drops the creation reference: after a successful query the caller's reference remains, after a
  // failed one the filter deletes itself.
  filter->m_inner.Release();
  return result;
}

// Each interface has its own base-class pointer, so the casts decide which address the caller
// gets. IUnknown is left out here because CInner answers it according to aggregation.
void* CRkMimeFilter::FilterInterface(REFIID iid) {
  if (iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol) return static_cast<IInternetProtocol*>(this);
  if (iid == IID_IInternetProtocolSink) return static_cast<IInternetProtocolSink*>(this);
  if (iid == IID_IClassFactory) return static_cast<IClassFactory*>(this);
  return nullptr;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::CInner::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* answer = nullptr;
  if (iid == IID_IUnknown) {
    // An aggregated filter hands out this inner object, whose counting does not delegate. A filter
    // standing alone always gives the same IInternetProtocol pointer, as COM identity requires.
    answer = m_filter.m_pOuter != nullptr ? static_cast<IUnknown*>(this)
                                          : static_cast<IUnknown*>(static_cast<IInternetProtocol*>(&m_filter));
  } else {
    answer = static_cast<IUnknown*>(m_filter.FilterInterface(iid));
  }
  if (answer == nullptr) return E_NOINTERFACE;
  // Counted through the returned interface: for an aggregated filter, anything but IUnknown adds
  // its reference to the outer object.
  answer->AddRef();
  *object = answer;
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkMimeFilter::CInner::AddRef() { return static_cast<ULONG>(++m_filter.m_references); }

ULONG STDMETHODCALLTYPE CRkMimeFilter::CInner::Release() {
  const LONG left = --m_filter.m_references;
  // A registered filter destroyed by its owner gets its registrations' releases while its destructor runs.
  if (left == 0 && !m_filter.m_bDestroying) delete &m_filter;
  // Releases arriving during destruction can take the count below zero; the clamp keeps that from
  // turning into a huge unsigned number.
  return static_cast<ULONG>(std::max<LONG>(left, 0));
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::QueryInterface(REFIID iid, void** object) {
  return m_pOuter != nullptr ? m_pOuter->QueryInterface(iid, object) : m_inner.QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE CRkMimeFilter::AddRef() {
  return m_pOuter != nullptr ? m_pOuter->AddRef() : m_inner.AddRef();
}

ULONG STDMETHODCALLTYPE CRkMimeFilter::Release() {
  return m_pOuter != nullptr ? m_pOuter->Release() : m_inner.Release();
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  // The new filter gets this object's owner, so events of every download it handles reach the same
  // receiver.
  return CreateFilterInstance(m_pOwner, outer, iid, object);
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::LockServer(BOOL) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                               DWORD flags, HANDLE_PTR reserved) {
  m_ProtocolFlags = flags;
  // The object is registered for name spaces as well as for types. A start without filter mode is
  // a plain request for the scheme: it is logged and declined, so the default handler loads it.
  if ((flags & PI_FILTER_MODE) == 0 || reserved == 0) {
    LogRequest(bindInfo);
    return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  }
  const HRESULT result = StartFilter(url, sink, bindInfo, reserved);
  // The only report with FALSE; the owner thus learns that the download was never taken on.
  if (FAILED(result)) TerminateReport(FALSE);
  return result;
}

HRESULT CRkMimeFilter::StartFilter(LPCWSTR, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                   HANDLE_PTR reserved) {
  const auto* filterData = reinterpret_cast<const PROTOCOLFILTERDATA*>(reserved);
  if (filterData->pProtocol == nullptr) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  // The address comes from the bind information, not from the url argument, and is empty for verbs
  // other than GET and POST.
  m_Url = BindStringValue(bindInfo, BINDSTRING_URL);
  // The filter sits between two neighbours: it reads from this protocol and reports to the sink
  // stored next.
  m_pProtocolIn = filterData->pProtocol;
  m_pSinkOut = sink;
  return PrepareCollecting();
}

HRESULT CRkMimeFilter::PrepareCollecting() {
  m_bPending = false;
  // A null document is accepted here, but FinishCollecting then delivers no result at all, not
  // even the raw bytes.
  m_pResultDocument = NewResultDocument();
  m_pCollectStream.Release();
  const HRESULT created = CreateStreamOnHGlobal(nullptr, TRUE, &m_pCollectStream);
  if (FAILED(created)) {
    DropFailure(__LINE__, u"the collect stream", created);
    // Success despite the failure: with no stream, Read skips the protocol below and only serves
    // the output buffer.
    return S_OK;
  }
  m_CollectedBytes = 0;
  const CComPtr<IRkNotifyMimeEvents2> events2 = Events2();
  // Three answers matter. Success means the owner wants the chunks itself, E_NOTIMPL makes the
  // filter collect them in a temporary file, and another failure leaves the download to the
  // default handler.
  const HRESULT answer = events2 != nullptr ? events2->NotifyResponseStart(m_Url) : E_NOTIMPL;
  if (FAILED(answer) && answer != E_NOTIMPL) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  if (answer == E_NOTIMPL && FAILED(OpenTemporaryFile())) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  m_TotalBytes = 0;
  m_ReceivedBytes = 0;
  if (const CComPtr<IRkNotifyMimeEvents> events = Events()) {
    CStringArray headerLines;
    // The size is not known yet, so 0 is given; ReportData repeats this event once a size arrives.
    // A failure here declines the download.
    if (FAILED(events->NotifyTransferStart(m_Url, 0, &headerLines))) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  }
  m_OutputBuffer.Empty();
  m_OutputPosition = 0;
  return S_OK;
}

HRESULT CRkMimeFilter::OpenTemporaryFile() {
  WCHAR folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, nullptr, 0, folder))) return E_FAIL;
  // A file of its own for every instance, new and empty: one shared file kept the bytes of longer answers before.
  WCHAR path[MAX_PATH] = {};
  if (GetTempFileNameW(folder, u"rkm", 0, path) == 0) return E_FAIL;
  m_TempPath = path;
  if (!m_TempFile.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive)) {
    // GetTempFileNameW with a unique number of 0 has already created the file, so it must be
    // removed when it can't be opened.
    DeleteFileW(path);
    return E_FAIL;
  }
  m_bTempFileOpen = true;
  return S_OK;
}

void CRkMimeFilter::CloseTemporaryFile() {
  // The flag makes repeated calls harmless; the read, failure and destructor paths can all come
  // through here for one file.
  if (!m_bTempFileOpen) return;
  m_TempFile.Close();
  DeleteFileW(m_TempPath);
  m_bTempFileOpen = false;
}

HRESULT CRkMimeFilter::HandOver(const BYTE* data, ULONG count) {
  // An empty read, common at the end of the data, causes no event and counts as success.
  if (count == 0) return S_OK;
  const CComPtr<IRkNotifyMimeEvents2> events2 = Events2();
  const HRESULT taken = events2 != nullptr ? events2->NotifyDataChunk(data, count) : E_NOTIMPL;
  // Bytes are stored only when the owner does not take chunks, so they are not kept twice.
  if (taken == E_NOTIMPL) {
    const HRESULT stored = StoreChunk(data, count);
    if (FAILED(stored)) return stored;
  } else if (FAILED(taken)) {
    TerminateReport(TRUE);
    return taken;
  }
  // Counted only after the chunk was taken or stored, so progress never includes refused bytes.
  m_ReceivedBytes += count;
  const CComPtr<IRkNotifyMimeEvents> events = Events();
  // The owner can cancel the download by returning a failure from its progress event.
  if (events != nullptr && FAILED(events->NotifyTransferProgress(m_Url, m_ReceivedBytes, m_TotalBytes))) {
    TerminateReport(TRUE);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CRkMimeFilter::StoreChunk(const BYTE* data, ULONG count) {
  if (m_pCollectStream == nullptr) return E_FAIL;
  // Checked before writing, so what is stored never exceeds the limit; a chunk that reaches it
  // exactly is still accepted.
  if (m_CollectedBytes + count > kRkMimeFilterMaxCollectedBytes) {
    LogPrintf(g_pBasicLog, 3, u"CRkMimeFilter: the answer of %s is longer than %I64u bytes; it is not collected",
              RedactSecrets(m_Url), kRkMimeFilterMaxCollectedBytes);
    TerminateReport(TRUE);
    return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  }
  HRESULT result = S_OK;
  // The file is not open when the owner accepted NotifyResponseStart but then answers a chunk with
  // E_NOTIMPL; the memory stream takes such chunks.
  if (m_bTempFileOpen) {
    try {
      m_TempFile.Write(data, count);
    } catch (CException* raised) {
      raised->Delete();
      result = E_FAIL;
    }
  } else {
    ULONG written = 0;
    result = m_pCollectStream->Write(data, count, &written);
    // A short write is a failure, since the result would have a gap.
    if (SUCCEEDED(result) && written != count) result = E_FAIL;
  }
  if (FAILED(result)) {
    TerminateReport(TRUE);
    return E_FAIL;
  }
  m_CollectedBytes += count;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Read(void* buffer, ULONG size, ULONG* read) {
  if (read != nullptr) *read = 0;
  // Until Continue clears the flag, m_ReadBuffer belongs to the outstanding read and must not be
  // reused.
  if (m_bPending) return E_PENDING;
  try {
    // FinishCollecting and a refused chunk both release the stream, so later calls go straight to
    // the output.
    if (m_pCollectStream != nullptr) {
      const HRESULT below = ReadFromBelow();
      // Pending and real errors go back to the caller. S_OK comes from a refused chunk, for which
      // the output is still served.
      if (below == E_PENDING || (below != S_OK && below != S_FALSE)) return below;
      if (below == S_FALSE) FinishCollecting();
    }
  } catch (CException* raised) {
    raised->Delete();
  }
  return ServeOutput(buffer, size, read);
}

HRESULT CRkMimeFilter::ReadFromBelow() {
  for (;;) {
    ULONG count = 0;
    const HRESULT result = m_pProtocolIn->Read(m_ReadBuffer, sizeof(m_ReadBuffer), &count);
    // A read that ends pending may already have filled part of the buffer; the count is kept so
    // that Continue can hand those bytes over.
    m_ReadCount = count;
    if (result == E_PENDING) {
      m_bPending = true;
      return E_PENDING;
    }
    if (result != S_OK && result != S_FALSE) return result;
    // After a refusal collecting stops for good, yet the caller sees S_OK, so the browser gets the
    // output buffer and not an error.
    if (FAILED(HandOver(m_ReadBuffer, count))) {
      m_pCollectStream.Release();
      CloseTemporaryFile();
      return S_OK;
    }
    if (result == S_FALSE) return S_FALSE;
  }
}

void CRkMimeFilter::FinishCollecting() {
  // Sent before any output is served, so the browser treats what follows as plain text and not as
  // the type that was filtered.
  if (m_pSinkOut != nullptr) m_pSinkOut->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, kPlainText);
  try {
    if (m_Url.Find(kFileScheme) < 0 && m_pResultDocument != nullptr) {
      const CComPtr<IRkNotifyMimeEvents2> events2 = Events2();
      // An owner that accepts NotifyResponseComplete has dealt with the answer itself. Otherwise,
      // or without the second interface, the collected bytes are delivered.
      if (events2 == nullptr || FAILED(events2->NotifyResponseComplete())) {
        std::vector<BYTE> collected = CollectedBytes();
        // CollectedBytes adds one zero byte, so 100 bytes arrive as a vector of 101 and are
        // delivered with length 100. A size of 1 is an empty answer and 0 a failed Stat; neither
        // is delivered.
        if (collected.size() > 1) ProcessResult(collected.data(), static_cast<INT64>(collected.size() - 1));
      }
    }
  } catch (CException* raised) {
    raised->Delete();
  }
  // Reached after a caught CException too; releasing the stream keeps Read from collecting again.
  m_pCollectStream.Release();
  CloseTemporaryFile();
}

std::vector<BYTE> CRkMimeFilter::CollectedBytes() {
  if (m_bTempFileOpen) {
    m_TempFile.Seek(0, CFile::begin);
    std::vector<BYTE> bytes(static_cast<size_t>(m_TempFile.GetLength()) + 1, 0);
    size_t filled = 0;
    // One read may return less than asked, so the loop goes on until the last byte but one. For a
    // 10-byte file the vector has 11 bytes, and the loop ends at 10 with the final zero untouched.
    while (filled + 1 < bytes.size()) {
      const UINT got = m_TempFile.Read(bytes.data() + filled, static_cast<UINT>(bytes.size() - 1 - filled));
      if (got == 0) break;
      filled += got;
    }
    return bytes;
  }
  STATSTG stat{};
  if (FAILED(m_pCollectStream->Stat(&stat, STATFLAG_NONAME))) return {};
  std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart) + 1, 0);
  LARGE_INTEGER start{};
  // Writing left the stream's position at its end, so it must be rewound before reading.
  m_pCollectStream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  m_pCollectStream->Read(bytes.data(), static_cast<ULONG>(bytes.size() - 1), &got);
  return bytes;
}

void CRkMimeFilter::ProcessResult(const BYTE* data, INT64 length) {
  // The counters start again at zero, so the progress event in Terminate no longer shows the
  // download's figures unless new values arrive.
  m_TotalBytes = 0;
  m_ReceivedBytes = 0;
  const CComPtr<IRkNotifyMimeEvents> events = Events();
  if (events == nullptr) return;
  // The parsed document, when wanted, reaches the owner before the raw bytes.
  if (m_ParseXml) ParseResult(events, data, length);
  const HRESULT delivered = events->NotifyData(m_Url, data, length);
  if (FAILED(delivered)) DropFailure(__LINE__, u"NotifyData", delivered);
  TerminateReport(TRUE);
}

void CRkMimeFilter::ParseResult(IRkNotifyMimeEvents* events, const BYTE* data, INT64 length) {
  try {
    // The repair yields a separate text, so NotifyData still gets the bytes as received. A parse
    // that throws costs the owner only the document.
    const std::string text = RepairMimeText(data, static_cast<size_t>(length));
    XmlLoadFromMemory(m_pResultDocument, reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT32>(text.size()));
    const HRESULT shown = events->NotifyResultDocument(m_Url, m_pResultDocument);
    if (FAILED(shown)) DropFailure(__LINE__, u"NotifyResultDocument", shown);
  } catch (CException* raised) {
    raised->Delete();
  }
}

HRESULT CRkMimeFilter::ServeOutput(void* buffer, ULONG size, ULONG* read) {
  const int left = m_OutputBuffer.GetLength() - m_OutputPosition;
  const ULONG count = std::min<ULONG>(size, static_cast<ULONG>(std::max(left, 0)));
  if (count > 0 && buffer != nullptr) std::memcpy(buffer, m_OutputBuffer.GetString() + m_OutputPosition, count);
  m_OutputPosition += static_cast<int>(count);
  if (read != nullptr) *read = count;
  // S_FALSE comes together with the last bytes: 10 bytes read 4 at a time return S_OK, S_OK and
  // S_FALSE. An empty buffer gives S_FALSE and a count of 0 on the first call.
  return m_OutputPosition >= m_OutputBuffer.GetLength() ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Continue(PROTOCOLDATA* data) {
  if (m_pProtocolIn == nullptr) return E_FAIL;
  const HRESULT result = m_pProtocolIn->Continue(data);
  if (m_bPending) {
    // The bytes of the pending read are handed over before the flag is cleared, since the next
    // Read overwrites the buffer.
    if (m_pCollectStream != nullptr && FAILED(HandOver(m_ReadBuffer, m_ReadCount))) {
      m_pCollectStream.Release();
      CloseTemporaryFile();
    }
    m_bPending = false;
  }
  return result;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Abort(HRESULT reason, DWORD options) {
  return m_pProtocolIn != nullptr ? m_pProtocolIn->Abort(reason, options) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Terminate(DWORD options) {
  // Lets go of the browser's sink first; reports from below that arrive later get E_FAIL.
  m_pSinkOut.Release();
  const HRESULT result = m_pProtocolIn != nullptr ? m_pProtocolIn->Terminate(options) : E_FAIL;
  if (const CComPtr<IRkNotifyMimeEvents> events = Events()) {
    events->NotifyTransferProgress(m_Url, m_ReceivedBytes, m_TotalBytes);
  }
  // The owner may already have had this report from ProcessResult or from a failed chunk, so it
  // has to accept more than one per download.
  TerminateReport(TRUE);
  return result;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Suspend() {
  return m_pProtocolIn != nullptr ? m_pProtocolIn->Suspend() : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Resume() {
  return m_pProtocolIn != nullptr ? m_pProtocolIn->Resume() : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkMimeFilter::LockRequest(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkMimeFilter::UnlockRequest() { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkMimeFilter::Switch(PROTOCOLDATA* data) {
  return m_pSinkOut != nullptr ? m_pSinkOut->Switch(data) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::ReportProgress(ULONG status, LPCWSTR text) {
  return m_pSinkOut != nullptr ? m_pSinkOut->ReportProgress(status, text) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::ReportData(DWORD flags, ULONG progress, ULONG progressMax) {
  // Only the first non-zero maximum is taken while the total is unknown; later reports are just
  // passed up to the sink.
  if (m_TotalBytes == 0 && progressMax != 0) {
    m_TotalBytes = progressMax;
    if (const CComPtr<IRkNotifyMimeEvents> events = Events()) {
      CStringArray headerLines;
      events->NotifyTransferStart(m_Url, m_TotalBytes, &headerLines);
    }
  }
  return m_pSinkOut != nullptr ? m_pSinkOut->ReportData(flags, progress, progressMax) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkMimeFilter::ReportResult(HRESULT result, DWORD error, LPCWSTR text) {
  return m_pSinkOut != nullptr ? m_pSinkOut->ReportResult(result, error, text) : E_FAIL;
}

void CRkMimeFilter::LogRequest(IInternetBindInfo* bindInfo) {
  // Checked first because gathering the text queries the bind information again for nearly every
  // id.
  if (!g_pBasicLog.IsLevelEnabled(3) || !IsOsVersionAtLeast(7)) return;
  CString text;
  for (ULONG id = 1; id <= std::size(kBindStringNames); ++id) {
    // The password is never queried; its line appears in the log with an empty value.
    const CString value = id == BINDSTRING_PASSWORD ? CString() : BindStringValue(bindInfo, id);
    CString line;
    // Ids start at 1 and the array at 0: id 14, the address, takes the name at index 13.
    line.Format(u"\t%s:%s\n", kBindStringNames[id - 1], value);
    text += line;
  }
  text += BindStringValue(bindInfo, 0);
  CString block;
  block.Format(u"CRkMimeFilter::LogRequestData:\n%s\n", text);
  LogWriteBlock(g_pBasicLog, kSourceFile, __LINE__, block);
}

// Asked anew at each use, and null when there is no owner or it lacks the interface, so callers
// must test the result. The returned pointer holds its own reference.
CComPtr<IRkNotifyMimeEvents> CRkMimeFilter::Events() const {
  CComPtr<IRkNotifyMimeEvents> events;
  if (m_pOwner != nullptr) m_pOwner->QueryInterface(IID_IRkNotifyMimeEvents, reinterpret_cast<void**>(&events));
  return events;
}

CComPtr<IRkNotifyMimeEvents2> CRkMimeFilter::Events2() const {
  CComPtr<IRkNotifyMimeEvents2> events;
  if (m_pOwner != nullptr) m_pOwner->QueryInterface(IID_IRkNotifyMimeEvents2, reinterpret_cast<void**>(&events));
  return events;
}

void CRkMimeFilter::TerminateReport(BOOL completed) {
  // TRUE does not mean success: cancelled and failed transfers report it as well, and FALSE comes
  // only from a failed Start.
  if (const CComPtr<IRkNotifyMimeEvents> events = Events()) events->NotifyTerminateReport(completed);
}
