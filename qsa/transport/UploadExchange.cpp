#include "qsa/transport/UploadExchange.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/CInternetException.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpHeaders.h"
#include "qsa/transport/NetworkStatistics.h"

namespace {

constexpr int kDefaultReceiveTimeout = 60000;
constexpr WCHAR kOctetStreamPart[] = u"Content-Type: application/octet-stream\r\n";

// Receive time-out of an upload's session in milliseconds.
DWORD ReadReceiveTimeout() {
  const int timeout = ReadSettingInt(kInternetSettingsSectionName, u"TimeoutReceive", kDefaultReceiveTimeout, TRUE, 0);
  return static_cast<DWORD>(timeout > 0 ? timeout : kDefaultReceiveTimeout);
}

LPCWSTR VerbOf(DWORD mode) { return (mode & HTTPFILE_MODE_PUT) != 0 ? u"PUT" : u"POST"; }

}  // namespace

CString FormatUploadFileDisposition(const CString& fileName) {
  CString escaped;
  for (int i = 0; i < fileName.GetLength(); ++i) {
    const WCHAR c = fileName[i];
    if (c == u'"') {
      escaped += u"%22";
    } else if (c == u'\r') {
      escaped += u"%0D";
    } else if (c == u'\n') {
      escaped += u"%0A";
    } else {
      escaped += c;
    }
  }
  CString line;
  line.Format(u"Content-Disposition: form-data; name=\"userfile\"; filename=\"%s\"\r\n", escaped.GetString());
  return line;
}

CRkUploadExchange::CRkUploadExchange(CRkHttpFile& file, const CString& url, BOOL multipart,
                                     const CString& contentType, DWORD mode)
    : m_file(file),
      m_url(url),
      m_multipart(multipart),
      m_contentType(contentType),
      m_mode(mode),
      m_session(file.GetUserAgent()) {}

HRESULT CRkUploadExchange::Run(CRkUploadSourceFile& source) {
  if (m_multipart && !IsSafeHeaderValue(m_contentType)) return E_INVALIDARG;
  HRESULT hr = OpenRequest();
  if (FAILED(hr)) return hr;
  hr = AddRequestHeaders();
  if (FAILED(hr)) return hr;
  const DWORD bufferSize = GetTransferChunkBytes();
  StartRequest(GetBodyLength());
  if (m_multipart) WriteText(m_file.GetLeadingFormParts());
  hr = SendFile(source, bufferSize);
  if (FAILED(hr)) return hr;
  if (m_multipart) WriteText(m_file.GetTrailingFormParts());
  m_bodySent = TRUE;
  if (!HttpEndRequestW(m_request, nullptr, 0, m_session.GetContext())) AfxThrowInternetException(1);
  if (!QueryStatusCode(m_request, m_status)) return E_FAIL;
  return ReceiveAnswer(bufferSize);
}

HRESULT CRkUploadExchange::OpenRequest() {
  DWORD timeout = ReadReceiveTimeout();
  if (!InternetSetOptionW(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout)) {
    CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
  }
  THttpTarget target;
  if (!ParseHttpTarget(m_url, target)) return E_FAIL;
  if (target.IsHttps()) m_file.VerifyHttpsHost(m_url);
  // The operation decides on every redirect itself: the layer would follow a 301 or 302 as a GET and drop the body.
  DWORD flags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;
  return OpenHttpRequest(m_session, target, VerbOf(m_mode), flags, m_connection, m_request);
}

HRESULT CRkUploadExchange::AddRequestHeaders() {
  if (m_multipart) {
    if (m_file.GetLeadingFormParts().IsEmpty()) {
      m_file.AddFormPart(FormatUploadFileDisposition(m_file.GetTransferStatus().m_fileName), TRUE);
      m_file.AddFormPart(kOctetStreamPart, FALSE);
    }
    // The line end after the close delimiter is optional for the multipart grammar but required by strict
    // parsers, which refuse a body that ends right after "--".
    CString closing;
    closing.Format(u"\r\n--%s--\r\n", m_file.GetBoundary().GetString());
    m_file.AddTrailingFormPart(closing);
  }
  const CStringArray& lines = m_file.GetHeaderLines();
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    if (!lines[i].IsEmpty() && !AddHeader(lines[i], FALSE)) CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
  }
  if (m_multipart) {
    CString contentType;
    contentType.Format(u"Content-Type: %s; boundary=%s\r\n", m_contentType.GetString(),
                       m_file.GetBoundary().GetString());
    if (!AddHeader(contentType, TRUE)) return E_FAIL;
  }
  CString contentLength;
  contentLength.Format(u"Content-Length: %I64u\r\n", GetBodyLength());
  return AddHeader(contentLength, TRUE) ? S_OK : E_FAIL;
}

BOOL CRkUploadExchange::AddHeader(const CString& line, BOOL logged) {
  if (logged) CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, line);
  return HttpAddRequestHeadersW(m_request, line.GetString(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
}

ULONGLONG CRkUploadExchange::GetBodyLength() const {
  ULONGLONG length = static_cast<ULONGLONG>(m_file.GetTransferStatus().m_bytesTotal);
  if (m_multipart) {
    length += static_cast<ULONGLONG>(ToUtf8Bytes(m_file.GetLeadingFormParts()).GetLength());
    length += static_cast<ULONGLONG>(ToUtf8Bytes(m_file.GetTrailingFormParts()).GetLength());
  }
  return length;
}

void CRkUploadExchange::StartRequest(ULONGLONG bodyLength) {
  // The layer takes the body length from the Content-Length header, which carries all 64 bits; the 32-bit total
  // of the buffers record repeats it only when it fits.
  INTERNET_BUFFERSW buffers = {};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = bodyLength <= 0xFFFFFFFFull ? static_cast<DWORD>(bodyLength) : 0;
  if (!HttpSendRequestExW(m_request, &buffers, nullptr, HSR_INITIATE, m_session.GetContext())) {
    AfxThrowInternetException(1);
  }
}

void CRkUploadExchange::WriteText(const CString& text) {
  if (text.IsEmpty()) return;
  CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, text);
  const CStringA bytes = ToUtf8Bytes(text);
  WriteBytes(bytes.GetString(), static_cast<DWORD>(bytes.GetLength()));
}

void CRkUploadExchange::WriteBytes(const void* bytes, DWORD size) {
  DWORD written = 0;
  if (size == 0) return;
  if (!InternetWriteFile(m_request, bytes, size, &written)) AfxThrowInternetException(1);
  if (written != size) AfxThrowInternetException(1, ERROR_INTERNET_CONNECTION_ABORTED);
}

HRESULT CRkUploadExchange::SendFile(CRkUploadSourceFile& source, DWORD bufferSize) {
  TTransferStatus& status = m_file.GetTransferStatus();
  CRkNetworkStatistics statistics;
  statistics.Start(status.m_bytesTotal);
  statistics.SetStart(GetCurrentTime64());
  std::vector<BYTE> buffer(bufferSize, 0);
  while (status.m_bytesDone < status.m_bytesTotal) {
    // Never more than announced: a file that grows meanwhile is sent as long as it was.
    const INT64 left = status.m_bytesTotal - status.m_bytesDone;
    const DWORD wanted = static_cast<DWORD>(std::min<INT64>(left, bufferSize));
    DWORD read = 0;
    if (!source.Read(buffer.data(), wanted, read)) return E_FAIL;
    if (read == 0) break;
    WriteBytes(buffer.data(), read);
    const HRESULT progress = m_file.OnChunkTransferred(statistics, read, TRUE);
    if (FAILED(progress)) return progress;
  }
  // A file that shrank meanwhile cannot fill the announced length.
  return status.m_bytesDone == status.m_bytesTotal ? S_OK : E_FAIL;
}

HRESULT CRkUploadExchange::ReceiveAnswer(DWORD bufferSize) {
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &m_answer.p);
  if (FAILED(hr)) return hr;
  if (!m_answer) return E_POINTER;
  hr = ReadBodyIntoStream(m_request, m_answer, bufferSize, nullptr);
  if (FAILED(hr)) return hr;
  CString headers;
  if (QueryRawHeaders(m_request, headers)) CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, headers);
  if (m_status == 301 || m_status == 302 || m_status == 303) m_redirectTarget = m_file.GetRedirectLocation(m_request);
  return S_OK;
}
