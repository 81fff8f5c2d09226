#include <new>

#include "platform/fs/ShellPath.h"
#include "platform/mfc/CInternetException.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/Utf8Text.h"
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

// The result of an Internet-layer failure: an answer that timed out after the whole body was handed over is told
// apart, when the caller asks for it, from a failure while sending.
HRESULT InternetFailureResult(DWORD error, BOOL bodySent, DWORD mode) {
  if (error == ERROR_INTERNET_TIMEOUT && bodySent && (mode & HTTPFILE_MODE_SENT_IS_ENOUGH) != 0) {
    return QSA_E_UPLOAD_ANSWER_TIMEOUT;
  }
  return QSA_E_INTERNET_BASE | static_cast<HRESULT>(error);
}

// Runs the attempt and turns whatever it raises into the result.
HRESULT RunExchange(CRkUploadExchange& exchange, CRkUploadSourceFile& source, DWORD mode) {
  try {
    return exchange.Run(source);
  } catch (CInternetException* raised) {
    const DWORD error = raised->m_dwError;
    raised->Delete();
    CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, GetWinInetErrorText(error));
    return InternetFailureResult(error, exchange.IsBodySent(), mode);
  } catch (CRkQsaException* raised) {
    const HRESULT hr = raised->m_hr;
    raised->Delete();
    CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
    return hr;
  } catch (CException* raised) {
    raised->Delete();
    CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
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
  const CString usedUrl = (mode & HTTPFILE_MODE_RESOLVE_REDIRECT) != 0 ? ResolveRedirect(url) : url;
  CString entry;
  entry.Format(u"UploadFile:\n\tURL: %s\n\tURL used: %s\n\tFile: %s", url.GetString(), usedUrl.GetString(),
               localPath.GetString());
  LogLongText(u"" __FILE__, __LINE__, entry);
  if (!IsExistingFile(localPath)) return E_FAIL;
  if ((mode & HTTPFILE_MODE_CHECK_ONLINE) != 0 &&
      CheckOnlineState(usedUrl, (mode & HTTPFILE_MODE_INTERACTIVE) != 0, true, nullptr)) {
    return QSA_E_NOT_CONNECTED;
  }
  m_transferStatus.Reset();
  m_transferStatus.m_fileName = GetFileNameFromPath(localPath.GetString(), TRUE);
  m_transferStatus.m_target = GetDirectoryFromPath(localPath.GetString());
  m_transferStatus.m_url = usedUrl;

  CComPtr<IStream> stream;
  DWORD status = 0;
  CString target;
  HRESULT hr = S_OK;
  {
    CRkUploadSourceFile source;
    INT64 total = 0;
    if (!source.Open(localPath) || !source.GetLength(total)) return E_FAIL;
    const INT64 start = (mode & HTTPFILE_MODE_FROM_OFFSET) != 0 ? m_uploadStartOffset : 0;
    if (start < 0 || total - start <= 0 || !source.SeekTo(start)) return E_FAIL;
    m_transferStatus.m_bytesTotal = total - start;
    CRkUploadExchange exchange(*this, usedUrl, multipart, contentType, mode);
    hr = RunExchange(exchange, source, mode);
    stream = exchange.GetAnswer();
    status = exchange.GetStatus();
    target = AbsoluteTarget(usedUrl, exchange.GetRedirectTarget());
  }
  if (FAILED(hr)) return hr;

  switch (status) {
    case 200:
    case 201:
      HandOut(stream, answer);
      return S_OK;
    case 301:
    case 302:
    case 303: {
      if (target.IsEmpty()) return E_FAIL;
      if ((mode & HTTPFILE_MODE_NO_AUTO_REDIRECT) != 0) {
        CComPtr<IStream> targetStream;
        if (FAILED(TextStream(target, targetStream))) return E_FAIL;
        CString ignored;
        LoadString(target, ignored, FALSE, kRedirectReadMode);
        HandOut(targetStream, answer);
        return S_OK;
      }
      if (!IsSafeRedirect(usedUrl, target)) {
        LogLongText(u"" __FILE__, __LINE__, u"UploadFile: the file is not sent again to " + target);
        return E_FAIL;
      }
      return UploadFile(target, localPath, answer, multipart, contentType, mode);
    }
    case 407:
      if (LoginProxyInBrowser(usedUrl) != 0) return E_FAIL;
      return UploadFile(url, localPath, answer, multipart, contentType, mode);
    default: {
      CString text;
      text.Format(u"HTTP_STATUS: %lu\n%s", status, ReadStreamText(stream).GetString());
      LogLongText(u"" __FILE__, __LINE__, text);
      HandOut(stream, answer);
      if ((mode & HTTPFILE_MODE_INTERACTIVE) != 0) {
        ShowQsaError(u"" __FILE__, __LINE__, E_FAIL, IDS_SERVER_REQUEST_FAILED, usedUrl);
      }
      return E_FAIL;
    }
  }
}

HRESULT CRkHttpFile::UploadXML(const CString& url, const CString& localPath, IXMLDOMDocument** document,
                               BOOL multipart, const CString& contentType, DWORD mode) {
  if (document == nullptr) return E_FAIL;
  *document = nullptr;
  CComPtr<IStream> stream;
  HRESULT hr = UploadFile(url, localPath, &stream.p, multipart, contentType, mode);
  CComPtr<IXMLDOMDocument> parsed;
  if (SUCCEEDED(hr)) {
    if (!stream || FAILED(CreateXmlDomDocument(parsed))) return hr;
    parsed->put_validateOnParse(VARIANT_FALSE);
    parsed->put_resolveExternals(VARIANT_FALSE);
    LARGE_INTEGER none = {};
    hr = stream->Seek(none, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) {
      VARIANT source;
      VariantInit(&source);
      source.vt = VT_UNKNOWN;
      source.punkVal = stream;
      VARIANT_BOOL loaded = VARIANT_FALSE;
      hr = parsed->load(source, &loaded);
      if (hr == S_OK && loaded == VARIANT_TRUE) {
        LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"CRkHttpFile::UploadXML", parsed, u"\t");
        *document = parsed.Detach();
        return S_OK;
      }
      if (SUCCEEDED(hr)) hr = S_FALSE;
    }
  } else if (!stream) {
    return hr;
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkHttpFile::Upload: \n\t%s", RedactSecrets(ReadStreamText(stream)));
  return hr == S_OK ? E_FAIL : hr;
}
