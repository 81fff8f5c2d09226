#include <new>

#include "platform/fs/ShellPath.h"
#include "platform/mfc/CException.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/Utf8Text.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/UploadExchange.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// "An error occurred while sending a server request ... URL: %s"
constexpr UINT IDS_SERVER_REQUEST_FAILED = 79;

// The mode a redirect target is read with when the caller takes the target instead of a re-send.
constexpr DWORD kRedirectReadMode = HTTPFILE_MODE_INTERACTIVE | HTTPFILE_MODE_CHECK_ONLINE;

// The result of an Internet-layer failure. For a caller to whom the sent file is enough (HTTPFILE_MODE_SENT_IS_ENOUGH),
// an answer that timed out after the whole body was handed over has a failure of its own, so that it can be told
// from a failure while sending; it is never turned into a success, as nobody confirmed the upload.
HRESULT InternetFailureResult(DWORD error, BOOL bodySent, DWORD mode) {
  if (error == ERROR_INTERNET_TIMEOUT && bodySent && (mode & HTTPFILE_MODE_SENT_IS_ENOUGH) != 0) {
    return QSA_E_UPLOAD_ANSWER_TIMEOUT;
  }
  return QSA_E_INTERNET_BASE | static_cast<HRESULT>(error);
}

// Runs the attempt and turns whatever it raises into the result.
HRESULT RunExchange(CRkUploadExchange& exchange, CRkUploadSourceFile& source, DWORD mode) {
  const TCatchSite site{
      .file = u"" __FILE__,
      .line = __LINE__,
      .library = {E_FAIL, ECaughtLog::kLastErrorEntry},
      .component = ECaughtLog::kLastErrorEntry,
      .internet = TCaughtRule{E_FAIL, ECaughtLog::kText},
      .internetResult = [&](DWORD error) { return InternetFailureResult(error, exchange.IsBodySent(), mode); },
      .outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kNothing}};
  try {
    return exchange.Run(source);
  } catch (CException* raised) {
    return ExceptionResult(raised, site);
  } catch (const std::bad_alloc&) {
    return CaughtExceptionResult(site);
  }
}

void SeekToEnd(IStream* stream) {
  LARGE_INTEGER none = {};
  stream->Seek(none, STREAM_SEEK_END, nullptr);
}

void HandOut(IStream* stream, IStream** answer) {
  if (answer == nullptr || stream == nullptr) return;
  SeekToEnd(stream);
  stream->AddRef();
  *answer = stream;
}

// A Location that names only a path is taken on the server of the address used.
CString AbsoluteTarget(const CString& usedUrl, const CString& target) {
  if (target.IsEmpty() || target[0] != u'/' || (target.GetLength() > 1 && target[1] == u'/')) return target;
  const int scheme = usedUrl.Find(u"://");
  if (scheme < 0) return target;
  const int path = usedUrl.Find(u'/', scheme + 3);
  return (path < 0 ? usedUrl : usedUrl.Left(path)) + target;
}

// A memory stream holding the text's UTF-16 characters without a terminator, positioned at its end.
HRESULT TextStream(const CString& text, CComPtr<IStream>& stream) {
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p)) || !stream) return E_FAIL;
  const ULONG bytes = static_cast<ULONG>(text.GetLength()) * sizeof(WCHAR);
  ULONG written = 0;
  if (FAILED(stream->Write(text.GetString(), bytes, &written)) || written != bytes) return E_FAIL;
  return S_OK;
}

BOOL IsExistingFile(const CString& path) {
  return !path.IsEmpty() && PathFileExistsW(path.GetString()) && !PathIsDirectoryW(path.GetString());
}

// One call of UploadFile: its arguments and the address it sends to.
struct TUploadCall {
  const CString& url;
  CString usedUrl;
  const CString& localPath;
  IStream** answer;
  BOOL multipart;
  const CString& contentType;
  DWORD mode;
};

// What one attempt brought back.
struct TUploadAttempt {
  DWORD status = 0;
  CString target;
  CComPtr<IStream> answer;
};

// Sends the file once; the file, session and request are closed before the answer is looked at.
HRESULT RunAttempt(CRkHttpFile& file, const TUploadCall& call, TUploadAttempt& attempt) {
  TTransferStatus& status = file.GetTransferStatus();
  CRkUploadSourceFile source;
  INT64 length = 0;
  if (!source.Open(call.localPath) || !source.GetLength(length)) return E_FAIL;
  const INT64 start = (call.mode & HTTPFILE_MODE_FROM_OFFSET) != 0 ? file.GetUploadStartOffset() : 0;
  if (start < 0 || length - start <= 0 || !source.SeekTo(start)) return E_FAIL;
  status.m_bytesTotal = length - start;
  CRkUploadExchange exchange(file, call.usedUrl, call.multipart, call.contentType, call.mode);
  const HRESULT hr = RunExchange(exchange, source, call.mode);
  attempt.status = exchange.GetStatus();
  attempt.target = AbsoluteTarget(call.usedUrl, exchange.GetRedirectTarget());
  attempt.answer = exchange.GetAnswer();
  return hr;
}

// A 301 to 303 answer: the target handed out instead of a re-send when the caller asks for it, else the file sent
// again, but only to where it may go.
HRESULT FollowRedirect(CRkHttpFile& file, const TUploadCall& call, const CString& target) {
  if (target.IsEmpty()) return E_FAIL;
  if ((call.mode & HTTPFILE_MODE_NO_AUTO_REDIRECT) != 0) {
    CComPtr<IStream> targetStream;
    if (FAILED(TextStream(target, targetStream))) return E_FAIL;
    CString ignored;
    file.LoadString(target, ignored, FALSE, kRedirectReadMode);
    HandOut(targetStream, call.answer);
    return S_OK;
  }
  if (!IsSafeRedirect(call.usedUrl, target)) {
    CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, u"UploadFile: the file is not sent again to " + target);
    return E_FAIL;
  }
  return file.UploadFile(target, call.localPath, call.answer, call.multipart, call.contentType, call.mode);
}

HRESULT DecideOnAnswer(CRkHttpFile& file, const TUploadCall& call, const TUploadAttempt& attempt) {
  switch (attempt.status) {
    case 200:
    case 201:
      HandOut(attempt.answer, call.answer);
      return S_OK;
    case 301:
    case 302:
    case 303:
      return FollowRedirect(file, call, attempt.target);
    case 407:
      if (file.LoginProxyInBrowser(call.usedUrl) != 0) return E_FAIL;
      return file.UploadFile(call.url, call.localPath, call.answer, call.multipart, call.contentType, call.mode);
    default: {
      CString text;
      text.Format(u"HTTP_STATUS: %lu\n%s", attempt.status, ReadStreamText(attempt.answer).GetString());
      CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, text);
      HandOut(attempt.answer, call.answer);
      if ((call.mode & HTTPFILE_MODE_INTERACTIVE) != 0) {
        ShowQsaError(u"" __FILE__, __LINE__, E_FAIL, IDS_SERVER_REQUEST_FAILED, call.usedUrl);
      }
      return E_FAIL;
    }
  }
}

// Loads the whole answer into the document: S_OK for a parsed document, S_FALSE for an answer that is not
// well-formed XML, or the failure of rewinding or loading.
HRESULT LoadAnswer(IXMLDOMDocument* document, IStream* stream) {
  document->put_validateOnParse(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  LARGE_INTEGER none = {};
  HRESULT hr = stream->Seek(none, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = document->load(source, &loaded);
  return hr == S_OK && loaded != VARIANT_TRUE ? S_FALSE : hr;
}

}  // namespace

void CRkHttpFile::ResetUpload() {
  m_leadingFormParts.Empty();
  m_trailingFormParts.Empty();
  m_headerLines.RemoveAll();
  m_transferStatus.Reset();
}

void CRkHttpFile::AddFormPart(const CString& part, BOOL open) {
  if (part.IsEmpty()) return;
  if (open) {
    CString delimiter;
    delimiter.Format(m_leadingFormParts.IsEmpty() ? u"--%s\r\n" : u"\r\n--%s\r\n", m_boundary.GetString());
    m_leadingFormParts += delimiter;
    m_leadingFormParts += part;
  } else {
    m_leadingFormParts += part;
    m_leadingFormParts += u"\r\n";
  }
}

void CRkHttpFile::AddTrailingFormPart(const CString& part) {
  if (part.IsEmpty()) return;
  m_trailingFormParts += part;
}

HRESULT CRkHttpFile::UploadFile(const CString& url, const CString& localPath, IStream** answer, BOOL multipart,
                                const CString& contentType, DWORD mode) {
  CResendScope scope(*this);
  if (answer != nullptr) *answer = nullptr;
  if (!scope.IsWithinLimit()) {
    LogLongText(u"" __FILE__, __LINE__, u"UploadFile: too many redirects and proxy log-ins, given up at " + url);
    return HRESULT_FROM_WIN32(ERROR_HTTP_REDIRECT_FAILED);
  }
  const TUploadCall call{url, (mode & HTTPFILE_MODE_RESOLVE_REDIRECT) != 0 ? ResolveRedirect(url) : url, localPath,
                         answer, multipart, contentType, mode};
  CString entry;
  entry.Format(u"UploadFile:\n\tURL: %s\n\tURL used: %s\n\tFile: %s", url.GetString(), call.usedUrl.GetString(),
               localPath.GetString());
  LogLongText(u"" __FILE__, __LINE__, entry);
  if (!IsExistingFile(localPath)) return E_FAIL;
  if ((mode & HTTPFILE_MODE_CHECK_ONLINE) != 0 &&
      CheckOnlineState(call.usedUrl, (mode & HTTPFILE_MODE_INTERACTIVE) != 0, true, nullptr)) {
    return QSA_E_NOT_CONNECTED;
  }
  m_transferStatus.Reset();
  m_transferStatus.m_fileName = GetFileNameFromPath(localPath.GetString(), TRUE);
  m_transferStatus.m_target = GetDirectoryFromPath(localPath.GetString());
  m_transferStatus.m_url = call.usedUrl;
  TUploadAttempt attempt;
  const HRESULT hr = RunAttempt(*this, call, attempt);
  return FAILED(hr) ? hr : DecideOnAnswer(*this, call, attempt);
}

HRESULT CRkHttpFile::UploadXML(const CString& url, const CString& localPath, IXMLDOMDocument** document,
                               BOOL multipart, const CString& contentType, DWORD mode) {
  if (document == nullptr) return E_FAIL;
  *document = nullptr;
  CComPtr<IStream> stream;
  HRESULT hr = UploadFile(url, localPath, &stream.p, multipart, contentType, mode);
  if (!stream) return hr;
  if (SUCCEEDED(hr)) {
    CComPtr<IXMLDOMDocument> parsed;
    if (FAILED(CreateXmlDomDocument(parsed))) return hr;
    hr = LoadAnswer(parsed, stream);
    if (hr == S_OK) {
      LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"CRkHttpFile::UploadXML", parsed, u"\t");
      *document = parsed.Detach();
      return S_OK;
    }
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkHttpFile::Upload: \n\t%s", RedactSecrets(ReadStreamText(stream)));
  return hr == S_OK ? E_FAIL : hr;
}
