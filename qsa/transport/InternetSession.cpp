#include "qsa/transport/InternetSession.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/mfc/CException.h"
#include "platform/types/CodePage.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/MessagePump.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/XmlHelperLog.h"

namespace {

// The most characters taken from a status notification's text information.
constexpr int kMaxStatusInfoChars = 2048;
// The information of a request-complete notification that carries a result record.
constexpr DWORD kAsyncResultLength = 16;

// The sessions alive in the process: a notification whose context names no live session is not passed on, so a
// stale or foreign context never reaches a destroyed object.
struct LiveSessions {
  // Guards sessions.
  std::mutex lock;
  std::set<const CRkInternetSession*> sessions;
};

LiveSessions& TheLiveSessions() {
  static LiveSessions live;
  return live;
}

void LogLastError(int line) {
  const DWORD error = GetLastError();
  LogWriteErrorBlock(g_pBasicLog, u"" __FILE__, line, FormatLastErrorText(error));
  SetLastError(error);
}

// Text information of a notification, read no further than its length and kMaxStatusInfoChars.
CString WideInfo(LPVOID information, DWORD length) {
  if (information == nullptr) return CString();
  const auto* text = static_cast<const WCHAR*>(information);
  const int most = static_cast<int>(std::min<DWORD>(length / sizeof(WCHAR), kMaxStatusInfoChars));
  int count = 0;
  while (count < most && text[count] != u'\0') ++count;
  return CString(text, count);
}

CString NarrowInfo(const void* information, DWORD length) {
  if (information == nullptr) return CString();
  const auto* text = static_cast<const char*>(information);
  const int most = static_cast<int>(std::min<DWORD>(length, kMaxStatusInfoChars));
  int count = 0;
  while (count < most && text[count] != '\0') ++count;
  return CString(CStringA(text, count));
}

// The notifications whose text carries what came from outside (a server name, an address); the others are fixed
// words and numbers of the component's own.
bool CarriesOutsideText(DWORD status) {
  return status == INTERNET_STATUS_RESOLVING_NAME || status == INTERNET_STATUS_NAME_RESOLVED ||
         status == INTERNET_STATUS_CONNECTING_TO_SERVER;
}

void CALLBACK SessionStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                                    DWORD informationLength) {
  auto* session = reinterpret_cast<CRkInternetSession*>(context);
  {
    LiveSessions& live = TheLiveSessions();
    std::lock_guard<std::mutex> hold(live.lock);
    if (live.sessions.count(session) == 0) session = nullptr;
  }
  if (session != nullptr) {
    session->OnStatusCallback(handle, context, status, information, informationLength);
  } else {
    PumpMessages(0, 0);
  }
}

}  // namespace

CRkInternetSession::CRkInternetSession(const CString& userAgent) {
  {
    LiveSessions& live = TheLiveSessions();
    std::lock_guard<std::mutex> hold(live.lock);
    live.sessions.insert(this);
  }
  m_hSession = InternetOpenW(userAgent.GetString(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (m_hSession == nullptr) {
    LogLastError(__LINE__);
    return;
  }
  ApplySettings();
}

CRkInternetSession::~CRkInternetSession() {
  Close();
  LiveSessions& live = TheLiveSessions();
  std::lock_guard<std::mutex> hold(live.lock);
  live.sessions.erase(this);
}

DWORD_PTR CRkInternetSession::GetContext() const { return reinterpret_cast<DWORD_PTR>(this); }

void CRkInternetSession::Close() {
  if (m_hSession == nullptr) return;
  InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

void CRkInternetSession::ApplySettings() {
  DWORD timeout = static_cast<DWORD>(GetInternetTimeout());
  DWORD retries = static_cast<DWORD>(GetInternetRetries());
  DWORD_PTR context = GetContext();
  if (!InternetSetOptionW(m_hSession, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout) ||
      !InternetSetOptionW(m_hSession, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries) ||
      !InternetSetOptionW(m_hSession, INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      InternetSetStatusCallbackW(m_hSession, SessionStatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
    LogLastError(__LINE__);
  }
}

CString CRkInternetSession::FormatStatus(DWORD status, LPVOID information, DWORD informationLength,
                                         BOOL* logged) const {
  const DWORD ownHandle = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(m_hSession));
  *logged = TRUE;
  CString text;
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
      text.Format(u"Resolving name '%s'", WideInfo(information, informationLength));
      break;
    case INTERNET_STATUS_NAME_RESOLVED:
      text.Format(u"Name resolved '%s'", NarrowInfo(information, informationLength));
      break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      text.Format(u"Connecting to socket address '%s'",
                  information != nullptr && informationLength > 2
                      ? NarrowInfo(static_cast<const char*>(information) + 2, informationLength - 2)
                      : CString());
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
      text = u"Connected to socket address";
      break;
    case INTERNET_STATUS_SENDING_REQUEST:
      text = u"Sending request";
      *logged = FALSE;
      break;
    case INTERNET_STATUS_REQUEST_SENT:
      text.Format(u"Request sent %d", information != nullptr && informationLength >= sizeof(DWORD)
                                          ? static_cast<int>(*static_cast<const DWORD*>(information))
                                          : 0);
      *logged = FALSE;
      break;
    case INTERNET_STATUS_RECEIVING_RESPONSE:
      text = u"Receiving response";
      *logged = FALSE;
      break;
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      text = u"Response received";
      *logged = FALSE;
      break;
    case INTERNET_STATUS_CLOSING_CONNECTION:
      text = u"Closing the connection to the server";
      break;
    case INTERNET_STATUS_CONNECTION_CLOSED:
      text = u"Connection to the server closed";
      break;
    case INTERNET_STATUS_HANDLE_CREATED:
      text.Format(u"Handle created %8.8X", ownHandle);
      break;
    case INTERNET_STATUS_HANDLE_CLOSING:
      text.Format(u"Handle closed %8.8X", ownHandle);
      break;
    case INTERNET_STATUS_DETECTING_PROXY:
      text = u"Proxy detected";
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
      if (information != nullptr && informationLength == kAsyncResultLength) {
        const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
        text.Format(u"Request complete, dwResult = %8.8X, dwError = %8.8X", static_cast<DWORD>(result->dwResult),
                    result->dwError);
      } else {
        text = u"Request complete";
      }
      break;
    case INTERNET_STATUS_REDIRECT:
      text = u"Being redirected";
      break;
    default:
      text.Format(u"Unknown status: %d", static_cast<int>(status));
      break;
  }
  return text;
}

void CRkInternetSession::OnStatusCallback(HINTERNET, DWORD_PTR, DWORD status, LPVOID information,
                                          DWORD informationLength) {
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) m_bRequestComplete = TRUE;
  try {
    BOOL logged = FALSE;
    const CString text = FormatStatus(status, information, informationLength, &logged);
    if (logged) WriteStatus(text, CarriesOutsideText(status));
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
  PumpMessages(0, 0);
}

void CRkInternetSession::NotifyStatus(const CString& text) { WriteStatus(text, true); }

void CRkInternetSession::WriteStatus(const CString& text, bool fromOutside) {
  CString message;
  message.Format(u"NotifyStatus(%s)\n", text);
  if (fromOutside) {
    LogWriteBlock(g_pBasicLog, u"" __FILE__, __LINE__, message);
  } else {
    LogWriteOwnBlock(g_pBasicLog, u"" __FILE__, __LINE__, message);
  }
}

CString FormatLastErrorText(DWORD error) {
  CString text = GetSystemErrorMessage(error);
  text.TrimRight(u"\r\n");
  return text.IsEmpty() ? GetWinInetErrorText(error) : text;
}

CStringA ToUtf8Bytes(const CString& text) {
  if (text.IsEmpty()) return CStringA();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return CStringA();
  CStringA bytes;
  char* buffer = bytes.GetBufferSetLength(size);
  const int written = WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), buffer, size, nullptr,
                                          nullptr);
  bytes.ReleaseBuffer(written > 0 ? written : 0);
  return bytes;
}

DWORD GetUtf8Length(const CString& text) { return static_cast<DWORD>(ToUtf8Bytes(text).GetLength()); }
