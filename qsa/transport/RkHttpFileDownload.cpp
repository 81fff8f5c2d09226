/*
 * Asks a server about a remote file without reading its body, and starts whole downloads.
 * QueryRemoteFile and GetRemoteFileStatus each open their own session, check the status code and
 * let FillRemoteFileStatus turn the answer's headers into the caller's record. The first accepts
 * redirect answers and re-sends after a proxy log-in, while the second does neither. Download
 * leaves the transfer itself to CRkHttpDownload and only decides whether to run it again. Both
 * re-sending methods hold a CResendScope across the nested call, so the object's shared depth
 * count ends a loop.
 */
#include <algorithm>
#include <cstring>

#include "qsa/base/Registry.h"
#include "qsa/transport/DownloadHeaders.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpDownload.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY for the status request of a whole address.
constexpr DWORD kStatusRequestFlags = 0x80000002u;
// The key below HKEY_CLASSES_ROOT that names a MIME type's registered extension.
constexpr WCHAR kContentTypeKeyFormat[] = u"MIME\\Database\\Content Type\\%s";

// What an answer's request object tells about the remote file: its object path as the full name, its size (the
// Content-Length when the record has none) and, where the record has none, its Last-Modified date as creation
// and modification time. The size becomes the transfer's total when the record is the owner's own.
void FillRemoteFileStatus(HINTERNET request, const CString& objectPath, TRemoteFileStatus& status,
                          TTransferStatus& transfer) {
  // Zeroing first also terminates the name: at most kRemoteFileNameChars - 1 characters are copied
  // over it, so a longer path is cut and still ends in a zero.
  std::memset(&status, 0, sizeof status);
  const int chars = std::min(objectPath.GetLength(), kRemoteFileNameChars - 1);
  std::memcpy(status.m_szFullName, objectPath.GetString(), static_cast<size_t>(chars) * sizeof(WCHAR));
  CString text;
  INT64 length = 0;
  if (QueryHeaderText(request, HTTP_QUERY_CONTENT_LENGTH, text) && ParseContentLength(text, length)) {
    status.m_size = static_cast<ULONGLONG>(length);
  }
  // The record tested here is the object's own, which is the one just filled when the caller
  // passed it in, as ResolveRedirect does. A size of 0 leaves the total as it was.
  if (transfer.m_remoteStatus.m_size != 0) transfer.m_bytesTotal = static_cast<INT64>(transfer.m_remoteStatus.m_size);
  if (QueryHeaderText(request, HTTP_QUERY_LAST_MODIFIED, text)) {
    const INT64 modified = ParseLastModifiedTime(text);
    if (status.m_ctime == 0) status.m_ctime = modified;
    if (status.m_mtime == 0) status.m_mtime = modified;
  }
}

// An address that cannot be parsed gives an empty path, and so an empty full name in the record.
CString ObjectPathOf(const CString& url) {
  THttpTarget target;
  return ParseHttpTarget(url, target) ? target.object : CString();
}

}  // namespace

HRESULT CRkHttpFile::Download(const CString& url, const CString& targetFolder, BOOL deleteFirst, CString* fileName,
                              DWORD mode) {
  CResendScope scope(*this);
  if (!scope.IsWithinLimit()) return E_FAIL;
  const CRkHttpDownload::TStepResult run =
      CRkHttpDownload(*this, url, targetFolder, deleteFirst, fileName, mode).Execute();
  // The download object was a temporary and is already destroyed here, so a repeated run starts
  // with a fresh one while this call's scope still counts.
  if (run.outcome != CRkHttpDownload::Outcome::kRunAgain) return run.result;
  return Download(url, targetFolder, deleteFirst, fileName, mode);
}

HRESULT CRkHttpFile::QueryRemoteFile(const CString& url, TRemoteFileStatus* status, CStringArray* headerLines,
                                     DWORD extraFlags) {
  CResendScope scope(*this);
  if (!scope.IsWithinLimit() || url.IsEmpty() || status == nullptr) return E_FAIL;
  // The re-send waits until the try block has closed the request, connection and session; calling
  // from inside would keep them open through each nested attempt.
  BOOL again = FALSE;
  try {
    CRkInternetSession session(m_userAgent);
    THttpTarget target;
    if (!ParseHttpTarget(url, target)) return E_FAIL;
    if (target.IsHttps()) VerifyHttpsHost(url);
    CRkInternetHandle connection;
    CRkInternetHandle request;
    if (FAILED(OpenHttpRequest(session, target, u"GET", INTERNET_FLAG_EXISTING_CONNECT | extraFlags, connection,
                               request))) {
      return E_FAIL;
    }
    DWORD code = 0;
    if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0) || !QueryStatusCode(request, code)) return E_FAIL;
    if (code == 407) {
      if (LoginProxyInBrowser(url) != 0) return E_FAIL;
      again = TRUE;
    } else if (code >= 400) {
      return E_FAIL;
    } else {
      // Codes below 400 arrive here, 3xx included: ResolveRedirect passes the no-redirect flag and
      // needs the Location line of a 302 answer.
      FillRemoteFileStatus(request, target.object, *status, m_transferStatus);
      CString rawHeaders;
      if (headerLines != nullptr && QueryRawHeaders(request, rawHeaders)) {
        headerLines->RemoveAll();
        SplitHeaderLines(rawHeaders, *headerLines);
      }
    }
  } catch (...) {
    return CaughtExceptionResult({u"" __FILE__, __LINE__});
  }
  return again ? QueryRemoteFile(url, status, headerLines, extraFlags) : S_OK;
}

HRESULT CRkHttpFile::GetRemoteFileStatus(const CString& url, TRemoteFileStatus* status, const CArray<DWORD>* queries,
                                         CStringArray* values) {
  if (url.IsEmpty() || status == nullptr) return E_FAIL;
  try {
    CRkInternetSession session(m_userAgent);
    CRkInternetHandle request(
        InternetOpenUrlW(session, url.GetString(), nullptr, 0, kStatusRequestFlags, session.GetContext()));
    DWORD code = 0;
    // The handle is tested first, so a failed open is never queried. A 407 fails here like any
    // other code from 300 up.
    if (!request || !QueryStatusCode(request, code) || code >= 300) return E_FAIL;
    FillRemoteFileStatus(request, ObjectPathOf(url), *status, m_transferStatus);
    if (queries != nullptr && values != nullptr && queries->GetSize() > 0) {
      values->RemoveAll();
      // Sizing up front keeps values[i] paired with queries[i]: with three queries and the second
      // header absent, values[1] stays empty and the third keeps its place.
      values->SetSize(queries->GetSize());
      for (INT_PTR i = 0; i < queries->GetSize(); ++i) {
        CString value;
        if (QueryHeaderText(request, (*queries)[i], value)) values->SetAt(i, value);
      }
    }
  } catch (...) {
    return CaughtExceptionResult({u"" __FILE__, __LINE__});
  }
  return S_OK;
}

CString CRkHttpFile::GetExtensionForContentType(const CString& contentType) {
  if (contentType.IsEmpty()) return CString();
  CString key;
  // The type is used whole as the key's last part: image/png is looked up under
  // MIME\Database\Content Type\image/png.
  key.Format(kContentTypeKeyFormat, contentType.GetString());
  CRegistryBuffer value;
  if (!CRegistry::QueryValueEx(key.GetString(), u"Extension", value, HKEY_CLASSES_ROOT, 0) || !value.IsString()) {
    return CString();
  }
  return value.GetText();
}
