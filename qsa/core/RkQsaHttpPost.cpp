/*
 * Sends one POST over WinINet, with the body streamed in pieces. Open must succeed first, because
 * it creates the connection and request handles that the other methods use; then come AddHeaders,
 * Begin, Write, End and, last, GetStatus and ReadAnswer. The session's context value goes into the
 * calls that take one. A failing layer call is logged with its error code and becomes E_FAIL,
 * except in GetStatus.
 */
#include "qsa/core/RkQsaHttpPost.h"

#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxInet.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/UserAgent.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr DWORD kReadChunkBytes = 64 * 1024;

// Call this directly after the failing layer call: GetLastError is read as an argument, before
// LogPrintf runs, and another API call in between could replace the code.
HRESULT LayerFailure() {
  LogPrintf(g_pBasicLog, LOG_ERR, u"Internet layer failed, error %ld", GetLastError());
  return E_FAIL;
}

}  // namespace

CRkQsaHttpPost::CRkQsaHttpPost() : m_session(GetUserAgent()) {}

HRESULT CRkQsaHttpPost::Open(const CString& url) {
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, service, server, object, port)) return E_FAIL;
  DWORD flags = 0;
  if (service == AFX_INET_SERVICE_HTTP) {
    flags = INTERNET_FLAG_EXISTING_CONNECT;
  } else if (service == AFX_INET_SERVICE_HTTPS) {
    flags = INTERNET_FLAG_SECURE;
  } else {
    return E_FAIL;
  }
  m_connection.Reset(
      InternetConnectW(m_session, server, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, m_session.GetContext()));
  if (!m_connection) return LayerFailure();
  m_request.Reset(
      HttpOpenRequestW(m_connection, u"POST", object, nullptr, nullptr, nullptr, flags, m_session.GetContext()));
  if (!m_request) return LayerFailure();
  // These options belong to the request handle, so they are set once it exists and before Begin
  // sends anything.
  DWORD timeout = static_cast<DWORD>(GetInternetTimeout());
  if (!InternetSetOptionW(m_request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout) ||
      !InternetSetOptionW(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout)) {
    return LayerFailure();
  }
  return S_OK;
}

HRESULT CRkQsaHttpPost::AddHeaders(const CString& lines) {
  if (!HttpAddRequestHeadersW(m_request, lines, static_cast<DWORD>(lines.GetLength()), HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
    return LayerFailure();
  }
  return S_OK;
}

HRESULT CRkQsaHttpPost::Begin(DWORD total) {
  INTERNET_BUFFERSW buffers = {};
  buffers.dwStructSize = sizeof buffers;
  // The total is announced to the server as the body's length, so the Write calls must add up to
  // exactly this many bytes before End.
  buffers.dwBufferTotal = total;
  if (!HttpSendRequestExW(m_request, &buffers, nullptr, 0, m_session.GetContext())) return LayerFailure();
  return S_OK;
}

HRESULT CRkQsaHttpPost::Write(const BYTE* bytes, DWORD count) {
  DWORD written = 0;
  if (!InternetWriteFile(m_request, bytes, count, &written) || written != count) return LayerFailure();
  return S_OK;
}

HRESULT CRkQsaHttpPost::End() {
  if (!HttpEndRequestW(m_request, nullptr, 0, m_session.GetContext())) return LayerFailure();
  return S_OK;
}

DWORD CRkQsaHttpPost::GetStatus() {
  DWORD status = 0;
  DWORD length = sizeof status;
  // The number flag makes WinINet store a DWORD instead of text, which is why four bytes are
  // enough.
  if (!HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) return 0;
  return status;
}

HRESULT CRkQsaHttpPost::ReadAnswer(std::string& answer) {
  answer.clear();
  std::string chunk(kReadChunkBytes, '\0');
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(m_request, chunk.data(), kReadChunkBytes, &read)) return LayerFailure();
    // A successful read of zero bytes marks the end of the answer.
    if (read == 0) return S_OK;
    // Tested before appending, so answer never grows past the limit: exactly 16,777,216 bytes
    // pass, one more fails. On failure the chunks read so far stay in answer.
    if (answer.size() + read > kMaxPostAnswerBytes) {
      LogPrintf(g_pBasicLog, LOG_ERR, u"The answer is longer than %ld bytes", static_cast<LONG>(kMaxPostAnswerBytes));
      return E_FAIL;
    }
    answer.append(chunk.data(), read);
  }
}
