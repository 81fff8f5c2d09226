// The album page dialog's first two states: the start document fetched with the Internet functions, which also
// brings the connection up, with its retries and time-out.
#include "platform/types/LastError.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// Fetches the start document asynchronously and counts its bytes without keeping them.
// State_HttpGet opens the request, and State_Download is called repeatedly until the data has been
// read, then goes on to StartRedirect. InternetStatusCallback reports progress by storing the
// handle in m_UrlHandle and setting m_RequestComplete under m_DownloadLock. A failure goes to
// OnHttpGetFailed, which closes the handles and either returns to the first state or gives up.
constexpr LPCWSTR kErrorSource = u"qsa\\dialogs\\RkQsaDlgStartDocument.cpp";
constexpr HRESULT kTimedOut = -1460;
constexpr UINT IDS_NO_CONNECTION = 80;
constexpr UINT IDS_STATUS_ONLINE = 34;
constexpr DWORD kOpenUrlFlags = 0x98000000;
// The Windows error of a call that goes on in the background.
constexpr DWORD kIoPending = 997;

// Null marks a value without a name here; the callback then logs its number.
LPCWSTR StatusName(DWORD status) {
  switch (status) {
    case 10: return u"INTERNET_STATUS_RESOLVING_NAME";
    case 11: return u"INTERNET_STATUS_NAME_RESOLVED";
    case 20: return u"INTERNET_STATUS_CONNECTING_TO_SERVER";
    case 21: return u"INTERNET_STATUS_CONNECTED_TO_SERVER";
    case 30: return u"INTERNET_STATUS_SENDING_REQUEST";
    case 31: return u"INTERNET_STATUS_REQUEST_SENT";
    case 40: return u"INTERNET_STATUS_RECEIVING_RESPONSE";
    case 41: return u"INTERNET_STATUS_RESPONSE_RECEIVED";
    case 42: return u"INTERNET_STATUS_CTL_RESPONSE_RECEIVED";
    case 43: return u"INTERNET_STATUS_PREFETCH";
    case 50: return u"INTERNET_STATUS_CLOSING_CONNECTION";
    case 51: return u"INTERNET_STATUS_CONNECTION_CLOSED";
    case 60: return u"INTERNET_STATUS_HANDLE_CREATED";
    case 70: return u"INTERNET_STATUS_HANDLE_CLOSING";
    case 100: return u"INTERNET_STATUS_REQUEST_COMPLETE";
    case 110: return u"INTERNET_STATUS_REDIRECT";
    case 120: return u"INTERNET_STATUS_INTERMEDIATE_RESPONSE";
    case 200: return u"INTERNET_STATUS_STATE_CHANGE";
    default: return nullptr;
  }
}

// Windows errors travel as their negated value, so 12029 becomes -12029; kTimedOut follows the
// same form.
[[noreturn]] void ThrowWindowsError(int line, DWORD error) {
  throw new CRkQsaException(kErrorSource, line, -static_cast<HRESULT>(error), 0);
}

}  // namespace

void CRkQsaDlg::State_HttpGet() {
  SetStatusText(LoadText(IDS_STATUS_ONLINE));
  if (m_pPageOwner != nullptr) {
    m_pPageOwner->CB_SetAddInfoRes(IDS_STATUS_ONLINE);
    m_pPageOwner->GetStartUrl(m_CurrentUrl, true, true);
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"HTTP-GET url=%s", m_CurrentUrl.GetString());
  if (m_pPageOwner != nullptr) m_pPageOwner->CheckOffline(true, m_hWnd, m_CurrentUrl.GetString());
  {
    // Reset before the session is opened, so a leftover completion or byte count from an earlier
    // attempt cannot be taken for this one.
    CSingleLock hold(&m_DownloadLock, TRUE);
    m_RequestComplete = 0;
    m_BytesReceived = 0;
    m_BytesRead = 0;
  }
  m_Session.Reset(InternetOpenW(u"ORVEKQSA", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_FirstInternetSession.hdl = 0x%08lx", m_Session.Get());
  if (!m_Session) ThrowWindowsError(__LINE__, GetLastError());
  // Has to be installed before the request is opened, because the new handle inherits the callback
  // from the session.
  if (InternetSetStatusCallbackW(m_Session, &CRkQsaDlg::InternetStatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
    throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, 0);
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"BeforeInternetOpenURL");
  HINTERNET url = InternetOpenUrlW(m_Session, m_CurrentUrl.GetString(), nullptr, 0, kOpenUrlFlags,
                                   reinterpret_cast<DWORD_PTR>(this));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"InternetOpenUrl returned hdl=0x%08lx", url);
  // A handle returned directly means the request is already complete. Otherwise error 997 means
  // that it goes on, and the callback delivers the handle and the completion.
  if (url != nullptr) {
    m_UrlHandle.store(url);
    CSingleLock hold(&m_DownloadLock, TRUE);
    m_RequestComplete = 1;
  } else {
    const DWORD error = GetLastError();
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"::GetLastError() returned hdl=0x%08lx", error);
    if (error != kIoPending) ThrowWindowsError(__LINE__, error);
  }
  m_DownloadTimer.SetInterval(ReadSettingInt(u"qsa", u"httptimeout", 10000));
  m_DownloadTimer.Restart();
  SetState(QSADLG_ST_DOWNLOAD);
}

// Returns while an operation is pending and otherwise reads until a read yields zero bytes.
void CRkQsaDlg::State_Download() {
  try {
    CSingleLock hold(&m_DownloadLock, TRUE);
    if (m_RequestComplete == 0) {
      if (m_DownloadTimer.IsElapsed()) throw new CRkQsaException(kErrorSource, __LINE__, kTimedOut, IDS_NO_CONNECTION);
      return;
    }
    for (;;) {
      // A pending read fills m_ReadBuffer and m_BytesRead later, so both are members. On the next
      // call a count above zero is that finished read, which is processed before another one
      // starts.
      if (m_BytesRead == 0 && !InternetReadFile(m_UrlHandle.load(), m_ReadBuffer, sizeof m_ReadBuffer, &m_BytesRead)) {
        const DWORD error = GetLastError();
        LogPrintf(g_pBasicLog, LOG_DEBUG, u"STATUS: InternetReadFile 0x%08lx", error);
        if (error != kIoPending) ThrowWindowsError(__LINE__, error);
        // Cleared while the lock is still held: a completion arriving on another thread waits for
        // it and sets the flag afterwards, so it is not lost.
        m_RequestComplete = 0;
        return;
      }
      if (m_BytesRead == 0) {
        LogPrintf(g_pBasicLog, LOG_DEBUG, u"HTTP Download ready, %ld Bytes overall received", m_BytesReceived);
        break;
      }
      LogPrintf(g_pBasicLog, LOG_DEBUG, u"Download %ld bytes", m_BytesRead);
      // Restarted with each block, so the time-out limits the silence between blocks and not the
      // whole download.
      m_DownloadTimer.Restart();
      m_BytesReceived += m_BytesRead;
      m_BytesRead = 0;
      if (m_BytesReceived > kMaxStartDocumentBytes) {
        throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, IDS_NO_CONNECTION);
      }
    }
  } catch (CException* error) {
    try {
      // The lock has gone with the try block above, so closing the handles does not happen under
      // it. A return means another attempt is set up; on the last failure the exception comes
      // back, is deleted, and StartRedirect still runs.
      OnHttpGetFailed(error);
      return;
    } catch (CException* final) {
      final->Delete();
    }
  }
  StartRedirect();
}

void CRkQsaDlg::CloseDownload() {
  // Taking the handle out in one atomic step keeps it from being closed twice.
  HINTERNET url = m_UrlHandle.exchange(nullptr);
  if (url != nullptr) InternetCloseHandle(url);
  m_Session.Close();
}

void CRkQsaDlg::OnHttpGetFailed(CException* error) {
  CloseDownload();
  // Compares the value before the decrement: starting from 3, the first two failures are retried
  // and the third gives up, rethrowing the exception with its error page set.
  if (m_HttpAttempts-- < 2) {
    SetConnectionErrorPage(error, nullptr);
    throw error;
  }
  error->Delete();
  SetState(QSADLG_ST_HTTPGET);
}

void CALLBACK CRkQsaDlg::InternetStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                                DWORD infoLength) {
  try {
    CString name(StatusName(status));
    if (name.IsEmpty()) name.Format(u"0x%08lx", status);
    C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                              u"*wininet* InternetStatusCallback(hInternet=0x%08lx, dwContext=0x%08lx, "
                              u"dwInternetStatus=%s, lpvSI=0x%08lx, sil=%ld)",
                              handle, context, name.GetString(), info, infoLength);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Status Data (%ld Bytes)", infoLength < 256 ? infoLength : 256);
    auto* self = reinterpret_cast<CRkQsaDlg*>(context);
    if (self == nullptr) return;
    if (status == INTERNET_STATUS_HANDLE_CREATED && info != nullptr && infoLength >= sizeof(HINTERNET)) {
      self->m_UrlHandle.store(*static_cast<HINTERNET*>(info));
    } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
      HINTERNET expected = handle;
      // Clears the member only if it still holds the closing handle, so a newer request's handle
      // survives.
      self->m_UrlHandle.compare_exchange_strong(expected, nullptr);
    } else if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
      CSingleLock hold(&self->m_DownloadLock, TRUE);
      self->m_RequestComplete = 1;
    }
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"_self->m_FirstInternetSessionHttpFile.hdl = 0x%08lx", self->m_UrlHandle.load());
  } catch (CException* error) {
    error->Delete();
  }
}
