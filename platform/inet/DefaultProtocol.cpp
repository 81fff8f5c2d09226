#include "platform/inet/DefaultProtocol.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/inet/AnswerText.h"
#include "platform/inet/CookieJar.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"
#include "platform/types/LastError.h"

namespace platform::inet {

namespace {

// The state a Switch of this protocol hands over: a piece of the body (or its end) is there.
constexpr DWORD kPieceState = 1;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;

std::u16string BindString(IInternetBindInfo* bindInfo, ULONG id) {
  LPOLESTR text = nullptr;
  ULONG fetched = 0;
  if (FAILED(bindInfo->GetBindString(id, &text, 1, &fetched)) || fetched == 0 || text == nullptr) return {};
  std::u16string value(text);
  CoTaskMemFree(text);
  return value;
}

// The POST data of the bind information, or false when the verb is another.
bool PostData(IInternetBindInfo* bindInfo, std::string* data) {
  DWORD bindFlags = 0;
  BINDINFO info{};
  info.cbSize = sizeof(info);
  if (FAILED(bindInfo->GetBindInfo(&bindFlags, &info))) return false;
  if (info.dwBindVerb != BINDVERB_POST) {
    ReleaseBindInfo(&info);
    return false;
  }
  if (info.stgmedData.tymed == TYMED_HGLOBAL && info.stgmedData.hGlobal != nullptr) {
    const SIZE_T size = std::min<SIZE_T>(GlobalSize(info.stgmedData.hGlobal), info.cbstgmedData);
    const void* bytes = GlobalLock(info.stgmedData.hGlobal);
    if (bytes != nullptr) data->assign(static_cast<const char*>(bytes), size);
    GlobalUnlock(info.stgmedData.hGlobal);
  }
  ReleaseBindInfo(&info);
  return true;
}

DWORD QueryNumber(HINTERNET request, DWORD level) {
  DWORD number = 0;
  DWORD size = sizeof(number);
  DWORD index = 0;
  return HttpQueryInfoW(request, level | HTTP_QUERY_FLAG_NUMBER, &number, &size, &index) ? number : 0;
}

}  // namespace

DefaultProtocol::DefaultProtocol(std::shared_ptr<CookieJar> cookieJar) : m_cookieJar(std::move(cookieJar)) {}

DefaultProtocol::~DefaultProtocol() { CloseHandles(); }

HRESULT STDMETHODCALLTYPE DefaultProtocol::Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                                 DWORD, HANDLE_PTR) {
  if (url == nullptr || sink == nullptr || bindInfo == nullptr) return E_INVALIDARG;
  m_sink = sink;
  m_finalUrl = url;
  m_error = SendRequest(m_finalUrl, bindInfo);
  if (m_error != ERROR_SUCCESS) {
    m_ended = m_endReported = true;
    m_sink->ReportResult(INET_E_DOWNLOAD_FAILURE, m_error, nullptr);
    return INET_E_DOWNLOAD_FAILURE;
  }
  ReadAnswerHead();
  if (m_finalUrl != url) m_sink->ReportProgress(BINDSTATUS_REDIRECTING, m_finalUrl.c_str());
  m_sink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, m_contentType.c_str());
  return S_OK;
}

DWORD DefaultProtocol::SendRequest(const std::u16string& url, IInternetBindInfo* bindInfo) {
  const std::u16string agent = BindString(bindInfo, BINDSTRING_USER_AGENT);
  const std::u16string headers = BindString(bindInfo, BINDSTRING_HEADERS);
  m_session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (m_session == nullptr) return GetLastError();
  if (m_cookieJar && !SetSessionCookieJar(m_session, m_cookieJar)) return GetLastError();
  std::string post;
  if (!PostData(bindInfo, &post)) {
    m_request = InternetOpenUrlW(m_session, url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                 static_cast<DWORD>(headers.size()), kRequestFlags, 0);
    return m_request != nullptr ? ERROR_SUCCESS : GetLastError();
  }
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return GetLastError();
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  const std::u16string object = std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  m_connection = InternetConnectW(m_session, host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (m_connection == nullptr) return GetLastError();
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  m_request = HttpOpenRequestW(m_connection, u"POST", object.empty() ? u"/" : object.c_str(), nullptr, nullptr,
                               nullptr, secure | kRequestFlags, 0);
  if (m_request == nullptr) return GetLastError();
  if (!HttpSendRequestW(m_request, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                        post.data(), static_cast<DWORD>(post.size()))) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

void DefaultProtocol::ReadAnswerHead() {
  m_finalUrl = platform::inet::QueryFinalUrl(m_request, m_finalUrl);
  m_status = QueryNumber(m_request, HTTP_QUERY_STATUS_CODE);
  m_contentLength = QueryNumber(m_request, HTTP_QUERY_CONTENT_LENGTH);
  m_contentType = platform::inet::QueryAnswerText(m_request, HTTP_QUERY_CONTENT_TYPE);
}

bool DefaultProtocol::Pump() {
  if (m_ended || m_request == nullptr) return false;
  m_piece.resize(kPieceBytes);
  m_pieceTaken = 0;
  DWORD read = 0;
  if (!InternetReadFile(m_request, m_piece.data(), kPieceBytes, &read)) {
    m_error = GetLastError();
    read = 0;
  }
  m_piece.resize(read);
  m_received += read;
  m_ended = read == 0;
  PROTOCOLDATA data{PI_FORCE_ASYNC, kPieceState, nullptr, 0};
  m_sink->Switch(&data);
  return true;
}

HRESULT STDMETHODCALLTYPE DefaultProtocol::Continue(PROTOCOLDATA* data) {
  if (data == nullptr || data->dwState != kPieceState) return E_INVALIDARG;
  if (m_sink == nullptr || m_endReported) return S_OK;
  DWORD flags = m_firstReported ? BSCF_INTERMEDIATEDATANOTIFICATION : BSCF_FIRSTDATANOTIFICATION;
  if (m_contentLength == 0) flags |= BSCF_AVAILABLEDATASIZEUNKNOWN;
  if (m_ended) flags = BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;
  m_firstReported = true;
  const CComPtr<IInternetProtocolSink> sink = m_sink;
  sink->ReportData(flags, m_received, m_contentLength);
  if (m_ended) {
    m_endReported = true;
    sink->ReportResult(m_error == ERROR_SUCCESS ? S_OK : INET_E_DOWNLOAD_FAILURE, m_error, nullptr);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DefaultProtocol::Read(void* buffer, ULONG size, ULONG* read) {
  if (read != nullptr) *read = 0;
  if (buffer == nullptr && size != 0) return E_INVALIDARG;
  const size_t count = std::min<size_t>(size, m_piece.size() - m_pieceTaken);
  if (count > 0) std::memcpy(buffer, m_piece.data() + m_pieceTaken, count);
  m_pieceTaken += count;
  if (read != nullptr) *read = static_cast<ULONG>(count);
  if (count > 0) return S_OK;
  if (m_ended) return m_error == ERROR_SUCCESS ? S_FALSE : INET_E_DOWNLOAD_FAILURE;
  return E_PENDING;
}

HRESULT STDMETHODCALLTYPE DefaultProtocol::Abort(HRESULT, DWORD) {
  m_ended = m_endReported = true;
  CloseHandles();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DefaultProtocol::Terminate(DWORD) {
  m_sink.Release();
  CloseHandles();
  return S_OK;
}

void DefaultProtocol::CloseHandles() {
  for (HINTERNET* handle : {&m_request, &m_connection, &m_session}) {
    if (*handle != nullptr) InternetCloseHandle(*handle);
    *handle = nullptr;
  }
}

}  // namespace platform::inet
