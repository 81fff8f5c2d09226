#include "qsa/transport/HttpPing.h"

#include "platform/mfc/CException.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/kernel/Clock.h"
#include "platform/types/LastError.h"
#include "qsa/base/UserAgent.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpHeaders.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/XmlHelperLog.h"

namespace {

// A ping is tried once: the probe wants a quick answer, not a patient one.
constexpr DWORD kPingConnectRetries = 1;
// From this status on the server itself is in trouble, and the ping has failed.
constexpr DWORD kFirstServerErrorStatus = 500;

// Adds the component's header lines to the request not yet sent; each line and whether it went in is logged.
void AddServiceHeaders(HINTERNET request) {
  CMapStringToString headers;
  THttpHeaderInfo info;
  info.m_mandant = kPingMandant;
  info.m_userAgent = GetUserAgent();
  info.m_service = kPingService;
  FillHttpHeaders(headers, info);
  for (POSITION position = headers.GetStartPosition(); position != nullptr;) {
    CString name;
    CString value;
    headers.GetNextAssoc(position, name, value);
    if (value.IsEmpty()) continue;
    CString line;
    line.Format(u"%s: %s\r\n", name, value);
    const BOOL added =
        HttpAddRequestHeadersW(request, line.GetString(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    CString report;
    report.Format(u"%s = %s\n", name, added ? u"true" : u"false");
    CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, report);
  }
}

// Sends the ping and reads its status; FALSE, with the layer's reason in GetLastError, when nothing was answered.
BOOL SendPing(THttpPing& ping) {
  CRkInternetSession session(GetUserAgent());
  // Options set on a null handle would change every later session of the process.
  if (session.GetHandle() == nullptr) return FALSE;
  DWORD timeout = ping.m_dwTimeout;
  DWORD retries = kPingConnectRetries;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
  THttpTarget target;
  if (!ParseHttpTarget(ping.m_strAddress, target)) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  CRkInternetHandle connection;
  CRkInternetHandle request;
  if (FAILED(OpenHttpRequest(session, target, u"GET", ping.m_dwOpenFlags, connection, request))) return FALSE;
  // The lines go in before the request is sent, so that the server sees them.
  if (IsServiceDomainHost(target.server)) AddServiceHeaders(request);
  if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return FALSE;
  DWORD status = 0;
  if (!QueryStatusCode(request, status)) return FALSE;
  ping.m_dwStatus = status;
  return TRUE;
}

}  // namespace

HRESULT HttpPing(THttpPing& ping) {
  HRESULT result = E_FAIL;
  const DWORD start = GetTickCount();
  try {
    if (!SendPing(ping)) {
      CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
    } else if (ping.m_dwStatus >= kFirstServerErrorStatus) {
      CString report;
      report.Format(u"HTTP-Ping to %s answered with status %d\n", ping.m_strAddress, ping.m_dwStatus);
      LogWriteErrorBlock(g_pBasicLog, u"" __FILE__, __LINE__, report);
    } else {
      result = S_OK;
    }
  } catch (CException* raised) {
    result = ExceptionResult(raised, {.file = u"" __FILE__, .line = __LINE__, .library = {E_FAIL, ECaughtLog::kText}});
  }
  // Unsigned arithmetic keeps the span right across the wrap of the tick count.
  ping.m_dwElapsed = GetTickCount() - start;
  CString report;
  report.Format(u"HTTP-Ping to %s\n\ttime=%dms", ping.m_strAddress, ping.m_dwElapsed);
  CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, report);
  return result;
}

BOOL IsServiceDomainHost(const CString& host) {
  CString label(kServiceDomainLabel);
  label += u'.';
  CString lower(host);
  lower.MakeLower();
  return lower.Find(label) >= 0;
}
