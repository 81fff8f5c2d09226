#include "platform/inet/UrlBinding.h"

#include <cstring>
#include <memory>

#include "platform/com/ComObject.h"
#include "platform/inet/DefaultProtocol.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"

namespace platform::inet {

namespace {

// Bytes asked of each read of the reader's side.
constexpr ULONG kReadChunkBytes = 16 * 1024;

LPOLESTR TaskString(const std::u16string& text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return copy;
}

std::u16string Protocol(const std::u16string& url) {
  const size_t colon = url.find(u':');
  return colon == std::u16string::npos ? std::u16string() : url.substr(0, colon);
}

// The reader's side of one fetch: the sink of the topmost protocol (the filter, or the default protocol when no
// filter came in) and the bind information of every protocol of the fetch. It runs the fetch on the calling thread.
class Binding final : public ComObject<Binding, Answers<IInternetProtocolSink, IInternetBindInfo>, IInternetProtocolSink,
                                       IInternetBindInfo> {
 public:
  explicit Binding(const BindRequest& request);

  HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) override;
  HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE ReportData(DWORD, ULONG, ULONG) override;
  HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR) override;
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) override;
  HRESULT STDMETHODCALLTYPE GetBindString(ULONG stringId, LPOLESTR* strings, ULONG count, ULONG* fetched) override;

  BoundAnswer Run();
  // Called by the protocol's sink when the answer's type is known: puts the filter registered for it on top.
  void InsertFilter(const std::u16string& type, IInternetProtocol* below, CComPtr<IInternetProtocolSink>* route);

 private:
  ~Binding() override;

  // Whether a name-space handler took the request over (it is then the protocol on top).
  HRESULT AskNameSpaces();
  void Drive(DefaultProtocol* pump);
  void Drain();

  const BindRequest& m_request;
  std::u16string m_url;
  HGLOBAL m_postBlock = nullptr;
  CComPtr<IInternetProtocol> m_top;
  bool m_filtered = false;
  bool m_switchPending = false;
  PROTOCOLDATA m_switch{};
  bool m_dataReported = false;
  bool m_done = false;
  BoundAnswer m_answer;
};

// The sink the default protocol reports to: to the binding, or to the filter once one is on top.
class BelowSink final : public ComObject<BelowSink, Answers<IInternetProtocolSink>, IInternetProtocolSink> {
 public:
  BelowSink(Binding* binding, IInternetProtocol* below) : m_binding(binding), m_below(below), m_route(binding) {}

  HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) override { return m_route->Switch(data); }
  HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_MIMETYPEAVAILABLE && text != nullptr && !m_typeSeen) {
      m_typeSeen = true;
      m_binding->InsertFilter(text, m_below, std::addressof(m_route));
    }
    return m_route->ReportProgress(status, text);
  }
  HRESULT STDMETHODCALLTYPE ReportData(DWORD flags, ULONG progress, ULONG progressMax) override {
    return m_route->ReportData(flags, progress, progressMax);
  }
  HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR text) override {
    return m_route->ReportResult(result, error, text);
  }
  // Lets go of the binding and the filter, which hold the protocol that holds this sink.
  void Cut() {
    m_route.Release();
    m_binding = nullptr;
  }

 private:
  Binding* m_binding;
  IInternetProtocol* m_below;
  CComPtr<IInternetProtocolSink> m_route;
  bool m_typeSeen = false;
};

Binding::Binding(const BindRequest& request) : m_request(request), m_url(request.url) {
  m_answer.url = request.url;
  if (request.postData != nullptr) {
    m_postBlock = GlobalAlloc(GMEM_MOVEABLE, request.postData->size());
    void* bytes = m_postBlock != nullptr ? GlobalLock(m_postBlock) : nullptr;
    if (bytes != nullptr) std::memcpy(bytes, request.postData->data(), request.postData->size());
    if (m_postBlock != nullptr) GlobalUnlock(m_postBlock);
  }
}

Binding::~Binding() {
  if (m_postBlock != nullptr) GlobalFree(m_postBlock);
}

HRESULT STDMETHODCALLTYPE Binding::Switch(PROTOCOLDATA* data) {
  if (data == nullptr) return E_INVALIDARG;
  m_switch = *data;
  m_switchPending = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Binding::ReportProgress(ULONG status, LPCWSTR text) {
  if (text == nullptr) return S_OK;
  if (status == BINDSTATUS_MIMETYPEAVAILABLE || status == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE) {
    m_answer.contentType = text;
  } else if (status == BINDSTATUS_REDIRECTING) {
    m_url = text;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Binding::ReportData(DWORD, ULONG, ULONG) {
  m_dataReported = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Binding::ReportResult(HRESULT result, DWORD error, LPCWSTR) {
  if (FAILED(result) && m_answer.error == ERROR_SUCCESS) m_answer.error = error != 0 ? error : static_cast<DWORD>(result);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Binding::GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) {
  if (bindFlags == nullptr || bindInfo == nullptr) return E_INVALIDARG;
  *bindFlags = BINDF_ASYNCHRONOUS | BINDF_PULLDATA | BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE;
  const ULONG size = bindInfo->cbSize;
  std::memset(bindInfo, 0, sizeof(*bindInfo));
  bindInfo->cbSize = size;
  if (m_request.postData == nullptr) return S_OK;
  bindInfo->dwBindVerb = BINDVERB_POST;
  bindInfo->stgmedData.tymed = TYMED_HGLOBAL;
  bindInfo->stgmedData.hGlobal = m_postBlock;
  // The block stays the binding's: the reference lent with it keeps it alive until the caller releases it.
  bindInfo->stgmedData.pUnkForRelease = static_cast<IInternetBindInfo*>(this);
  AddRef();
  bindInfo->cbstgmedData = static_cast<DWORD>(m_request.postData->size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Binding::GetBindString(ULONG stringId, LPOLESTR* strings, ULONG count, ULONG* fetched) {
  if (strings == nullptr || fetched == nullptr || count == 0) return E_INVALIDARG;
  *fetched = 0;
  std::u16string value;
  switch (stringId) {
    case BINDSTRING_HEADERS:
      value = m_request.headers;
      break;
    case BINDSTRING_USER_AGENT:
      value = m_request.userAgent;
      break;
    case BINDSTRING_URL:
      value = m_url;
      break;
    case BINDSTRING_ACCEPT_MIMES:
      value = u"*/*";
      break;
    case BINDSTRING_POST_DATA_MIME:
      if (m_request.postData != nullptr) value = u"application/x-www-form-urlencoded";
      break;
    default:
      break;
  }
  if (value.empty()) return E_FAIL;
  strings[0] = TaskString(value);
  if (strings[0] == nullptr) return E_OUTOFMEMORY;
  *fetched = 1;
  return S_OK;
}

void Binding::InsertFilter(const std::u16string& type, IInternetProtocol* below,
                           CComPtr<IInternetProtocolSink>* route) {
  const CComPtr<IClassFactory> factory = MimeFilterFor(type);
  CComPtr<IInternetProtocol> filter;
  if (factory == nullptr ||
      FAILED(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&filter))) ||
      filter == nullptr) {
    return;
  }
  CComPtr<IInternetProtocolSink> filterSink;
  if (FAILED(filter.QueryInterface(&filterSink))) return;
  PROTOCOLFILTERDATA data{sizeof(PROTOCOLFILTERDATA), this, below, nullptr, 0};
  if (FAILED(filter->Start(m_url.c_str(), this, this, PI_FILTER_MODE | PI_FORCE_ASYNC,
                           reinterpret_cast<HANDLE_PTR>(&data)))) {
    return;
  }
  *route = filterSink;
  m_top = filter;
  m_filtered = true;
}

HRESULT Binding::AskNameSpaces() {
  for (const CComPtr<IClassFactory>& factory : NameSpacesFor(Protocol(m_request.url))) {
    CComPtr<IInternetProtocol> handler;
    if (FAILED(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&handler))) ||
        handler == nullptr) {
      continue;
    }
    const HRESULT started = handler->Start(m_request.url.c_str(), this, this, 0, 0);
    if (started == INET_E_USE_DEFAULT_PROTOCOLHANDLER) continue;
    if (FAILED(started)) return started;
    m_top = handler;
    return S_OK;
  }
  return S_FALSE;
}

BoundAnswer Binding::Run() {
  const HRESULT handled = AskNameSpaces();
  if (FAILED(handled)) {
    m_answer.error = static_cast<DWORD>(handled);
    return m_answer;
  }
  if (handled == S_OK) {
    Drive(nullptr);
    m_top->Terminate(0);
    return m_answer;
  }
  CComPtr<DefaultProtocol> protocol;
  protocol.Attach(new DefaultProtocol(m_request.cookieJar));
  CComPtr<BelowSink> sink;
  sink.Attach(new BelowSink(this, protocol));
  m_top = protocol.p;
  if (SUCCEEDED(protocol->Start(m_request.url.c_str(), sink, this, PI_FORCE_ASYNC, 0))) Drive(protocol);
  m_top->Terminate(0);
  if (m_filtered) protocol->Terminate(0);
  sink->Cut();
  m_top.Release();
  if (m_answer.error == ERROR_SUCCESS) m_answer.error = protocol->Error();
  m_answer.status = protocol->Status();
  m_answer.url = protocol->FinalUrl();
  return m_answer;
}

void Binding::Drive(DefaultProtocol* pump) {
  while (!m_done) {
    if (m_switchPending) {
      PROTOCOLDATA data = m_switch;
      m_switchPending = false;
      m_top->Continue(&data);
    }
    if (m_dataReported) {
      m_dataReported = false;
      Drain();
    }
    if (m_done || m_switchPending) continue;
    if (pump == nullptr || !pump->Pump()) break;
  }
}

void Binding::Drain() {
  char chunk[kReadChunkBytes];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = m_top->Read(chunk, sizeof(chunk), &read);
    if (m_answer.body.size() + read > m_request.maxBodyBytes) {
      m_answer.error = ERROR_INSUFFICIENT_BUFFER;
      m_done = true;
      return;
    }
    m_answer.body.append(chunk, read);
    if (result == S_OK) continue;
    if (result == E_PENDING) return;
    if (FAILED(result) && m_answer.error == ERROR_SUCCESS) m_answer.error = static_cast<DWORD>(result);
    m_done = true;
    return;
  }
}

}  // namespace

BoundAnswer BindToUrl(const BindRequest& request) {
  CComPtr<Binding> binding;
  binding.Attach(new Binding(request));
  return binding->Run();
}

}  // namespace platform::inet
