#include "platform/msxml/XmlHttpExchange.h"

#include <memory>

#include "platform/inet/AnswerText.h"
#include "platform/inet/HttpRequest.h"
#include "platform/types/LastError.h"

namespace {

// The most bytes one InternetReadFile call is asked for.
constexpr DWORD kReadChunkBytes = 64u * 1024u;

struct InternetHandleCloser {
  void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

void XmlHttpExchange::Run() {
  HINTERNET session = InternetOpenW(u"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) {
    m_result = LastErrorResult();
  } else if (!Adopt(session)) {
    m_result = E_ABORT;
  } else {
    m_result = Exchange(session);
    CloseSession();
  }
  m_progress.store(kDone, std::memory_order_release);
}

void XmlHttpExchange::Cancel() {
  {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    m_cancelled = true;
  }
  CloseSession();
}

bool XmlHttpExchange::Adopt(HINTERNET session) {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  if (m_cancelled) {
    InternetCloseHandle(session);
    return false;
  }
  m_session = session;
  return true;
}

void XmlHttpExchange::CloseSession() {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  if (m_session == nullptr) return;
  // Closing the session closes the connection and request below it, and a call running on them returns.
  InternetCloseHandle(m_session);
  m_session = nullptr;
}

HRESULT XmlHttpExchange::Exchange(HINTERNET session) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  const std::u16string& url = m_outgoing.url;
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return LastErrorResult();
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  std::u16string path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path.push_back(u'/');

  const std::u16string& user = m_outgoing.user;
  const std::u16string& password = m_outgoing.password;
  const InternetHandle connection(InternetConnectW(session, host.c_str(), parts.nPort,
                                                   user.empty() ? nullptr : user.c_str(),
                                                   password.empty() ? nullptr : password.c_str(),
                                                   INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return LastErrorResult();
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  const InternetHandle request(HttpOpenRequestW(connection.get(), m_outgoing.method.c_str(), path.c_str(), nullptr,
                                                nullptr, nullptr, flags, 0));
  if (!request) return LastErrorResult();
  std::u16string headerText;
  for (const auto& [name, content] : m_outgoing.headers) headerText += name + u": " + content + u"\r\n";
  // The body goes to the request as it is: an upload is held once, not copied again for the send.
  auto body = std::make_shared<const std::string>(std::move(m_outgoing.body));
  if (!platform::inet::SendRequestWithBody(request.get(), headerText, std::move(body))) {
    return LastErrorResult();
  }
  m_progress.store(kReceiving, std::memory_order_release);
  return Receive(request.get());
}

HRESULT XmlHttpExchange::Receive(HINTERNET request) {
  std::string received;
  auto chunk = std::make_unique<char[]>(kReadChunkBytes);
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk.get(), kReadChunkBytes, &read)) return LastErrorResult();
    if (read == 0) break;
    if (received.size() + read > kMaxXmlHttpResponseBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    received.append(chunk.get(), read);
  }

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return LastErrorResult();
  }
  m_answer.status = static_cast<LONG>(status);
  m_answer.statusText = platform::inet::QueryAnswerText(request, HTTP_QUERY_STATUS_TEXT);
  m_answer.contentType = platform::inet::QueryAnswerText(request, HTTP_QUERY_CONTENT_TYPE);
  const std::u16string raw = platform::inet::QueryAnswerText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
  const size_t firstLine = raw.find(u"\r\n");
  std::u16string& headers = m_answer.headers;
  headers = firstLine == std::u16string::npos ? std::u16string() : raw.substr(firstLine + 2);
  while (headers.size() >= 4 && headers.ends_with(u"\r\n\r\n")) headers.resize(headers.size() - 2);
  m_answer.body = std::move(received);
  return S_OK;
}
