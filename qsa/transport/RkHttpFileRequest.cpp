// The text and XML exchange of the HTTP client: WriteString posts (puts, patches) a text and takes the answer as
// text, SendXML and LoadXML put the answer's bytes through the XML parser, LoadString gets an address as text, and
// the redirect helpers read the target an answer names.
#include <new>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/mfc/CInternetException.h"
#include "platform/types/LastError.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpResponseText.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa/transport/XmlHelperText.h"

namespace {

const WCHAR kSourceFile[] = u"" __FILE__;
// The message shown when a text exchange ends with a failure status; its argument is the address.
constexpr UINT IDS_REQUEST_FAILED = 79;
// Request flags of the text exchange: the component decides itself where a body may follow a redirect.
constexpr DWORD kWriteStringFlags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD kLoadStringFlags =
    INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_TRANSFER_BINARY;
constexpr DWORD kHttpStatusProxyAuthRequired = 407;
constexpr DWORD kHttpStatusFirstError = 400;

void LogText(int line, const CString& text) { CRkHttpFile::LogLongText(kSourceFile, line, text); }

template <class... A>
void LogFormatted(int line, LPCWSTR format, const A&... args) {
  CString text;
  text.Format(format, args...);
  LogText(line, text);
}

// An error entry at level 3 with the text; like every log entry of the exchange it never raises.
void LogErrorText(int line, const CString& text) {
  try {
    LogWriteErrorBlock(g_pBasicLog, kSourceFile, line, text);
  } catch (CException* raised) {
    ExceptionResult(raised, {kSourceFile, line});
  }
}

// Dispatches the thread's waiting messages once the request's handles are closed, before its session goes.
class CPumpAfterRequest {
 public:
  CPumpAfterRequest() = default;
  CPumpAfterRequest(const CPumpAfterRequest&) = delete;
  CPumpAfterRequest& operator=(const CPumpAfterRequest&) = delete;
  ~CPumpAfterRequest() { PumpMessages(0, 0); }
};

// True when the caller is to send nothing: the mode asks for the online check and it reports offline.
bool IsOffline(const CString& url, DWORD mode, bool showMessage) {
  if ((mode & HTTPFILE_MODE_CHECK_ONLINE) == 0) return false;
  return CheckOnlineState(url, showMessage && (mode & HTTPFILE_MODE_INTERACTIVE) != 0, true, nullptr);
}

LPCWSTR SelectVerb(DWORD mode) {
  if ((mode & HTTPFILE_MODE_PUT) != 0) return u"PUT";
  if ((mode & HTTPFILE_MODE_PATCH) != 0) return u"PATCH";
  return u"POST";
}

bool IsRedirectStatus(DWORD status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// The object's extra header lines; a line the layer refuses is logged and left out.
void AddExtraHeaders(HINTERNET request, const CStringArray& lines) {
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    if (lines[i].IsEmpty()) continue;
    if (!HttpAddRequestHeadersW(request, lines[i].GetString(), static_cast<DWORD>(lines[i].GetLength()),
                                HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
      CRkHttpFile::LogLastError(kSourceFile, __LINE__);
    }
  }
}

// Starts the request with the body's length and writes the body. A failure of the layer here is only logged: ending
// the request tells whether anything came of it.
void SendBody(HINTERNET request, DWORD_PTR context, const CStringA& body) {
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.GetLength());
  BOOL sent = HttpSendRequestExW(request, &buffers, nullptr, HSR_INITIATE, context);
  if (sent && body.GetLength() > 0) {
    DWORD written = 0;
    sent = InternetWriteFile(request, body.GetString(), static_cast<DWORD>(body.GetLength()), &written);
  }
  if (!sent) LogText(__LINE__, GetWinInetErrorText(GetLastError()));
}

// A target given as a path, as servers may send it, names a place on the current address's server.
CString AbsoluteRedirectTarget(const CString& current, const CString& target) {
  if (target.GetLength() < 1 || target[0] != u'/' || (target.GetLength() > 1 && target[1] == u'/')) return target;
  const int scheme = current.Find(u"://");
  if (scheme < 0) return target;
  int end = scheme + 3;
  while (end < current.GetLength() && current[end] != u'/' && current[end] != u'?' && current[end] != u'#') ++end;
  return current.Left(end) + target;
}

WCHAR LowerAscii(WCHAR ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<WCHAR>(ch - u'A' + u'a') : ch; }

// Header names match without regard to the case of ASCII letters; every other character must be the same.
bool EqualsAsciiNoCase(const CString& left, const CString& right) {
  if (left.GetLength() != right.GetLength()) return false;
  for (int i = 0; i < left.GetLength(); ++i) {
    if (LowerAscii(left[i]) != LowerAscii(right[i])) return false;
  }
  return true;
}

// The extra header lines as one header text, each line ended by CR LF.
CString JoinHeaderLines(const CStringArray& lines) {
  CString joined;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    if (lines[i].IsEmpty()) continue;
    joined += lines[i];
    joined += u"\r\n";
  }
  return joined;
}

// The raw response headers as trimmed lines in place of what the caller's array (when given) held, logged.
void TakeResponseHeaders(HINTERNET request, CStringArray* headerLines) {
  CString raw;
  if (!QueryRawHeaders(request, raw)) return;
  if (headerLines != nullptr) {
    headerLines->RemoveAll();
    SplitHeaderLines(raw, *headerLines);
  }
  LogText(__LINE__, raw);
}

// A new document from the settings' ProgID list, loaded from the answer's bytes, so the parser reads them in the
// encoding their byte-order mark or declaration names. S_OK hands the document out; S_FALSE (nothing handed out)
// for bytes that are not well-formed XML, with the parse error logged; any other failure as it came.
HRESULT LoadAnswerDocument(const std::string& bytes, IXMLDOMDocument** document) {
  CComPtr<IXMLDOMDocument> loaded;
  const HRESULT created = CreateXmlDomDocument(loaded);
  if (FAILED(created)) return created;
  if (!loaded) return E_POINTER;
  try {
    XmlPrepareDocument(loaded, nullptr);
    XmlLoadFromMemory(loaded, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT32>(bytes.size()));
  } catch (CRkQsaException* raised) {
    const HRESULT failure =
        ExceptionResult(raised, {.file = kSourceFile, .line = __LINE__, .component = ECaughtLog::kNothing});
    const CString parseError = XmlParseErrorText(loaded);
    if (parseError.IsEmpty()) return FAILED(failure) ? failure : E_FAIL;
    LogErrorText(__LINE__, parseError);
    return S_FALSE;
  }
  *document = loaded.Detach();
  return S_OK;
}

// The exchange of WriteString on its own session; failures of the layer raise CInternetException.
class CRkWriteStringExchange {
 public:
  CRkWriteStringExchange(CRkHttpFile& file, const CString& url, const CString& request, CString& response,
                         BOOL showErrors, CStringArray* headerLines, DWORD mode)
      : m_file(file), m_url(url), m_request(request), m_response(response), m_showErrors(showErrors),
        m_headerLines(headerLines), m_mode(mode) {}

  HRESULT Run() {
    CRkInternetSession session(m_file.GetUserAgent());
    CPumpAfterRequest pump;
    THttpTarget target;
    if (!ParseHttpTarget(m_url, target)) return E_FAIL;
    if (target.IsHttps()) m_file.VerifyHttpsHost(m_url);
    CRkInternetHandle connection;
    CRkInternetHandle request;
    if (FAILED(OpenHttpRequest(session, target, SelectVerb(m_mode), kWriteStringFlags, connection, request))) {
      CRkHttpFile::LogLastError(kSourceFile, __LINE__);
      return E_FAIL;
    }
    TTransferStatus& status = m_file.GetTransferStatus();
    status.m_percent = 0;
    status.m_url = m_url;
    status.m_fileName = GetFileNameFromUrl(m_url, nullptr);
    AddExtraHeaders(request, m_file.GetHeaderLines());
    SendBody(request, session.GetContext(), ToUtf8Bytes(m_request));
    if (!HttpEndRequestW(request, nullptr, 0, session.GetContext())) AfxThrowInternetException(1);
    DWORD code = 0;
    if (!QueryStatusCode(request, code)) return E_FAIL;
    std::string body;
    const HRESULT collected = CollectResponseBody(request, GetTransferChunkBytes(), nullptr, body);
    if (FAILED(collected)) {
      LogFormatted(__LINE__, u"WriteString: the answer of %s could not be read (0x%08lx)", m_url, collected);
      return collected;
    }
    m_response = ResponseBytesToText(body);
    const HRESULT result = Answer(request, code);
    TakeResponseHeaders(request, m_headerLines);
    return result;
  }

 private:
  HRESULT Answer(HINTERNET request, DWORD code) {
    if (code >= 200 && code <= 206) {
      LogFormatted(__LINE__, u"\n\tResponse:\n%s\n\t%s", m_url, m_response);
      return S_OK;
    }
    if (IsRedirectStatus(code)) return FollowRedirect(request);
    if (code == kHttpStatusProxyAuthRequired) {
      if (m_file.LoginProxyInBrowser(m_url) != 0) return E_FAIL;
      return m_file.WriteString(m_url, m_request, m_response, m_showErrors, nullptr, m_mode);
    }
    LogFormatted(__LINE__, u"HTTP_STATUS: %d\n%s", static_cast<int>(code), m_response);
    if (m_showErrors) ShowQsaError(kSourceFile, __LINE__, E_FAIL, IDS_REQUEST_FAILED, m_url);
    return E_FAIL;
  }

  // The body goes again only to the same server, never from https down to http.
  HRESULT FollowRedirect(HINTERNET request) {
    const CString target = AbsoluteRedirectTarget(m_url, m_file.GetRedirectLocation(request));
    if (target.IsEmpty()) return E_FAIL;
    if (!IsSafeRedirect(m_url, target)) {
      LogFormatted(__LINE__, u"WriteString: redirect from %s to %s refused: the request goes to its own server only",
                   m_url, target);
      return E_FAIL;
    }
    return m_file.WriteString(target, m_request, m_response, m_showErrors, nullptr, m_mode);
  }

  CRkHttpFile& m_file;
  // Copies: the caller may pass one text for several arguments, or a text the exchange itself changes.
  const CString m_url;
  const CString m_request;
  CString& m_response;
  const BOOL m_showErrors;
  CStringArray* const m_headerLines;
  const DWORD m_mode;
};

// The exchange of LoadString on its own session; failures of the layer raise CInternetException.
class CRkLoadStringExchange {
 public:
  CRkLoadStringExchange(CRkHttpFile& file, const CString& url, CString& text, BOOL appendNewline)
      : m_file(file), m_url(url), m_text(text), m_appendNewline(appendNewline) {}

  HRESULT Run() {
    CRkInternetSession session(m_file.GetUserAgent());
    CPumpAfterRequest pump;
    THttpTarget target;
    if (!ParseHttpTarget(m_url, target)) return E_FAIL;
    DWORD flags = kLoadStringFlags;
    if (target.IsHttps()) {
      flags |= INTERNET_FLAG_SECURE;
      m_file.VerifyHttpsHost(m_url);
    }
    TTransferStatus& status = m_file.GetTransferStatus();
    status.Reset();
    status.m_percent = 0;
    status.m_url = m_url;
    const CString headers = JoinHeaderLines(m_file.GetHeaderLines());
    CRkInternetHandle request(InternetOpenUrlW(session, m_url.GetString(), headers.IsEmpty() ? nullptr : headers.GetString(),
                                               static_cast<DWORD>(headers.GetLength()), flags, session.GetContext()));
    if (!request) AfxThrowInternetException(1);
    DWORD code = 0;
    if (!QueryStatusCode(request, code)) return E_FAIL;
    if (code == kHttpStatusProxyAuthRequired) {
      if (m_file.LoginProxyInBrowser(m_url) != 0) return E_FAIL;
      return m_file.LoadString(m_url, m_text, m_appendNewline, HTTPFILE_MODE_CHECK_ONLINE);
    }
    if (code >= kHttpStatusFirstError) {
      LogFormatted(__LINE__, u"HTTP_STATUS: %d\n%s", static_cast<int>(code), m_url);
      return E_FAIL;
    }
    CRkNetworkStatistics statistics;
    statistics.Reset();
    std::string body;
    const auto onChunk = [&](DWORD chunk) { return m_file.OnChunkTransferred(statistics, chunk, FALSE); };
    const HRESULT collected = CollectResponseBody(request, GetTransferChunkBytes(), onChunk, body);
    if (FAILED(collected)) {
      LogFormatted(__LINE__, u"LoadString: the answer of %s could not be read (0x%08lx)", m_url, collected);
      return collected;
    }
    m_text = ResponseBytesToText(body);
    if (m_appendNewline) m_text += u"\n";
    return S_OK;
  }

 private:
  CRkHttpFile& m_file;
  // A copy: the caller may pass a text the exchange itself changes.
  const CString m_url;
  CString& m_text;
  const BOOL m_appendNewline;
};

}  // namespace

HRESULT CRkHttpFile::WriteString(const CString& url, const CString& request, CString& response, BOOL showErrors,
                                 CStringArray* headerLines, DWORD mode) {
  if (url.IsEmpty()) return E_FAIL;
  CResendScope scope(*this);
  if (!scope.IsWithinLimit()) {
    LogFormatted(__LINE__, u"WriteString: %s was sent again too often, giving up", url);
    return E_FAIL;
  }
  LogFormatted(__LINE__, u"WriteString:\n\tURL: %s\n\tRequest:\n%s", url, request);
  if (IsOffline(url, mode, showErrors != FALSE)) return QSA_E_NOT_CONNECTED;
  const TCatchSite site{.file = kSourceFile,
                        .line = __LINE__,
                        .component = ECaughtLog::kNothing,
                        .internet = TCaughtRule{QSA_E_NOT_CONNECTED, ECaughtLog::kText},
                        .outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kNothing}};
  try {
    return CRkWriteStringExchange(*this, url, request, response, showErrors, headerLines, mode).Run();
  } catch (CException* raised) {
    return ExceptionResult(raised, site);
  } catch (const std::bad_alloc&) {
    return CaughtExceptionResult(site);
  }
}

HRESULT CRkHttpFile::SendXML(const CString& url, IXMLDOMDocument* request, IXMLDOMDocument** response) {
  if (url.IsEmpty() || request == nullptr || response == nullptr) return E_INVALIDARG;
  *response = nullptr;
  LogFormatted(__LINE__, u"SendXML:\n\tURL: %s\n", url);
  PumpMessages(WM_PAINT, WM_PAINT);
  CComBSTR xml;
  if (FAILED(request->get_xml(&xml))) return E_FAIL;
  const CString requestText = BstrToCString(xml);
  LogText(__LINE__, requestText);
  CString responseText;
  const HRESULT sent = WriteString(url, requestText, responseText, FALSE, nullptr, HTTPFILE_MODE_CHECK_ONLINE);
  if (FAILED(sent)) return sent;
  const std::string bytes = ResponseTextToBytes(responseText);
  LogText(__LINE__, DecodeUtf8String(responseText));
  return LoadAnswerDocument(bytes, response);
}

HRESULT CRkHttpFile::LoadXML(const CString& url, IXMLDOMDocument** document, DWORD mode) {
  if (url.IsEmpty() || document == nullptr) return E_INVALIDARG;
  *document = nullptr;
  LogFormatted(__LINE__, u"LoadXML:\n\tURL: %s\n", url);
  CString text;
  const HRESULT loaded = LoadString(url, text, FALSE, mode);
  if (FAILED(loaded)) return loaded;
  return LoadAnswerDocument(ResponseTextToBytes(text), document);
}

HRESULT CRkHttpFile::LoadString(const CString& url, CString& text, BOOL appendNewline, DWORD mode) {
  if (url.IsEmpty()) return E_FAIL;
  CResendScope scope(*this);
  if (!scope.IsWithinLimit()) {
    LogFormatted(__LINE__, u"LoadString: %s was asked again too often, giving up", url);
    return E_FAIL;
  }
  if (IsOffline(url, mode, true)) return QSA_E_NOT_CONNECTED;
  const TCatchSite site{.file = kSourceFile,
                        .line = __LINE__,
                        .library = {E_FAIL, ECaughtLog::kLastErrorEntry},
                        .component = ECaughtLog::kLastErrorEntry,
                        .internet = TCaughtRule{QSA_E_NOT_CONNECTED, ECaughtLog::kText},
                        .outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kLastErrorEntry}};
  try {
    return CRkLoadStringExchange(*this, url, text, appendNewline).Run();
  } catch (CException* raised) {
    return ExceptionResult(raised, site);
  } catch (const std::bad_alloc&) {
    return CaughtExceptionResult(site);
  }
}

CString CRkHttpFile::ResolveRedirect(const CString& url) {
  CStringArray headerLines;
  QueryRemoteFile(url, &m_transferStatus.m_remoteStatus, &headerLines, INTERNET_FLAG_NO_AUTO_REDIRECT);
  m_transferStatus.Reset();
  const CString target = FindLocationHeader(headerLines);
  return target.IsEmpty() ? url : target;
}

CString CRkHttpFile::GetRedirectLocation(HINTERNET request) {
  CString raw;
  if (!QueryRawHeaders(request, raw)) return CString();
  LogText(__LINE__, raw);
  CStringArray lines;
  SplitHeaderLines(raw, lines);
  return FindLocationHeader(lines);
}

CString CRkHttpFile::FindLocationHeader(const CStringArray& headerLines) {
  const CString location = GetHeaderValue(headerLines, u"location");
  return location.IsEmpty() ? GetHeaderValue(headerLines, u"content-location") : location;
}

CString CRkHttpFile::GetHeaderValue(const CStringArray& headerLines, const CString& name) {
  CString wanted = name;
  wanted.MakeLower();
  for (INT_PTR i = 0; i < headerLines.GetSize(); ++i) {
    wanted.TrimRight(u':');
    wanted.Trim();
    const CString& line = headerLines[i];
    const int colon = line.Find(u':');
    if (colon < 0 || !EqualsAsciiNoCase(line.Left(colon), wanted)) continue;
    CString value = line.Mid(colon);
    value.TrimLeft(u':');
    value.Trim();
    return value;
  }
  return CString();
}
