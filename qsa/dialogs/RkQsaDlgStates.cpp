// The album page dialog's state machine up to the first page: the redirect document, the engage request and its
// answer, with their retries, and the step that runs each state.
#include <utility>

#include "qsa/base/RkQsaException.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperRead.h"
#include "qsa/transport/XmlHelperResponse.h"
#include "platform/types/WideCrt.h"
#include "platform/ui/WindowStyles.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr LPCWSTR kErrorSource = u"qsa\\dialogs\\RkQsaDlgStates.cpp";
constexpr HRESULT kCancelled = 1223;
constexpr HRESULT kTimedOut = -1460;
constexpr UINT IDS_CLOSED_BY_USER = 58;
constexpr UINT IDS_XMLHTTP_MISSING = 78;
constexpr UINT IDS_REQUEST_FAILED = 79;
constexpr UINT IDS_NO_CONNECTION = 80;
constexpr UINT IDS_UNEXPECTED_DATA = 81;
constexpr UINT IDS_STATUS_ERROR = 18;
constexpr UINT IDS_STATUS_REDIRECT = 19;
constexpr UINT IDS_STATUS_REDIRECT_STATE = 20;
constexpr UINT IDS_STATUS_PREPARING = 7;
constexpr UINT IDS_STATUS_CONNECTING = 8;
constexpr UINT IDS_STATUS_ENGAGE = 9;
constexpr UINT IDS_STATUS_TITLE = 14;
constexpr UINT IDS_READY_INIT = 10;
constexpr UINT IDS_READY_SENDING = 11;
constexpr UINT IDS_READY_RECEIVING = 12;
constexpr UINT IDS_READY_OK = 13;
constexpr WCHAR kHttpsPrefix[] = u"https://";

}  // namespace

DWORD CRkQsaDlg::GetState() {
  CSingleLock hold(&m_StateLock, TRUE);
  return m_State;
}

// Each lock covers one access, so a GetState followed by a SetState is not one atomic change.
void CRkQsaDlg::SetState(DWORD state) {
  CSingleLock hold(&m_StateLock, TRUE);
  m_State = state;
}

// Runs one pass on the state read at the start; a state set inside takes effect at the next call.
// A failure first moves the dialog to its error or close state through OnStepFailed and then still
// reaches the caller.
void CRkQsaDlg::Step() {
  const DWORD state = GetState();
  if (m_pPageOwner != nullptr && m_pPageOwner->CB_IsAbortRequested()) {
    EndDialog(IDCANCEL);
    // Closing an error page keeps the error it shows as the run's error.
    if (state == QSADLG_ST_ERROR_SHOWN && PeekCaughtException() != nullptr) return;
    m_pPageOwner->SetAbortRequested();
    throw new CRkQsaException(kErrorSource, __LINE__, kCancelled, IDS_CLOSED_BY_USER);
  }
  try {
    // The exchange empties m_PageError before the throw, so a stored page error is raised once.
    // Thrown inside the try, it goes through OnStepFailed like an error of a state.
    if (CException* pageError = std::exchange(m_PageError, nullptr)) throw pageError;
    RunState(state);
  } catch (CException* error) {
    OnStepFailed(error);
    throw;
  }
  UpdateLockIcon();
}

void CRkQsaDlg::RunState(DWORD state) {
  switch (state) {
    case QSADLG_ST_HTTPGET:
      try {
        State_HttpGet();
      } catch (CException* error) {
        try {
          OnHttpGetFailed(error);
        } catch (CException* final) {
          // The Internet functions end the request inside the call: an address that cannot be reached fails here,
          // and as with a failed download, the redirect request decides.
          final->Delete();
          // A failure of this first send leaves RunState and ends in OnStepFailed; the retry count
          // applies once the state is QSADLG_ST_ENGAGE.
          StartRedirect();
        }
      }
      break;
    case QSADLG_ST_DOWNLOAD:
      State_Download();
      break;
    case QSADLG_ST_ENGAGE:
      try {
        // State_Engage also makes the first send of the engage request. If that send fails, the
        // redirect request is repeated, not the engage request.
        State_Engage();
      } catch (CException* error) {
        OnRedirectFailed(error);
      }
      break;
    case QSADLG_ST_ENGAGE_RESPONSE:
      try {
        State_EngageResponse();
      } catch (CException* error) {
        OnEngageFailed(error);
      }
      break;
    case QSADLG_ST_IDLE:
    case QSADLG_ST_ERROR_SHOWN:
      State_Idle();
      break;
    case QSADLG_ST_SHOW:
      State_UploadResponse();
      break;
    case QSADLG_ST_WAIT:
      State_Wait();
      break;
    case QSADLG_ST_CLOSE:
      EndDialog(PeekCaughtException() != nullptr ? IDCANCEL : IDOK);
      break;
    default:
      break;
  }
}

void CRkQsaDlg::ClearRequests() {
  m_EngageDocument.Release();
  m_EngageRequest.Release();
  m_UploadRequest.Release();
  m_UploadResult.Release();
  CSingleLock hold(&m_CommandLock, TRUE);
  m_Commands.clear();
}

void CRkQsaDlg::OnStepFailed(CException* error) {
  ClearRequests();
  if (m_pPageOwner != nullptr && m_pPageOwner->CB_IsAbortRequested()) {
    SetState(QSADLG_ST_CLOSE);
    return;
  }
  try {
    // An error raised while showing the page is dropped so that it cannot replace the one Step
    // throws on; the state becomes QSADLG_ST_ERROR_SHOWN either way.
    ShowErrorPage(error);
  } catch (CException* ignored) {
    ignored->Delete();
  }
  SetState(QSADLG_ST_ERROR_SHOWN);
  SetStatusText(LoadText(IDS_STATUS_ERROR));
}

void CRkQsaDlg::UpdateLockIcon() {
  if (!m_Msie || m_Lock.GetSafeHwnd() == nullptr) return;
  CComBSTR location;
  m_Msie->get_LocationURL(&location);
  const bool secure = _wcsnicmp(location.m_str != nullptr ? location.m_str : u"", kHttpsPrefix, 8) == 0;
  const bool visible = m_Lock.IsWindowVisible() != FALSE;
  if (visible && !secure) m_Lock.ShowWindow(SW_HIDE);
  if (!visible && secure) m_Lock.ShowWindow(SW_SHOW);
}

// Returns a request that is opened but not sent. It is opened asynchronously, so send does not
// wait for the answer and the states poll for it through CheckXmlHttpReady. The headers are set
// after open because the request object takes them only once it is open.
CComPtr<IXMLHTTPRequest> CRkQsaDlg::OpenRequest(LPCWSTR method, const CString& url) {
  CComPtr<IXMLHTTPRequest> request;
  const HRESULT created = CoCreateCOMObject(request, ReadXmlSetting(kXmlHttpKey, kXmlHttpDefault).GetString());
  if (FAILED(created)) throw new CRkQsaException(kErrorSource, __LINE__, created, IDS_XMLHTTP_MISSING);
  const HRESULT opened = request->open(CComBSTR(method), CComBSTR(url.GetString()), CComVariant(true),
                                       CComVariant(u""), CComVariant(u""));
  if (FAILED(opened)) throw new CRkQsaException(kErrorSource, __LINE__, opened, IDS_REQUEST_FAILED, url.GetString());
  if (m_pPageOwner != nullptr) m_pPageOwner->SetRequestHeaders(request);
  return request;
}

void CRkQsaDlg::StartRedirect() {
  CloseDownload();
  m_RedirectAttempts = ReadSettingInt(u"qsa", u"redirectretrycnt", 3);
  Helper_SendRedirectRequest();
}

// Resends come through here too. With an owner the start address is fetched again, replacing a
// redirect target that State_Engage may have put into m_CurrentUrl, and the timer restarts so that
// each attempt has the full interval.
void CRkQsaDlg::Helper_SendRedirectRequest() {
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Executing CRkQsaDlg::Helper_SendRedirectRequest()");
  SetStatusText(LoadText(IDS_STATUS_REDIRECT));
  if (m_pPageOwner != nullptr) m_pPageOwner->GetStartUrl(m_CurrentUrl, true, true);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"HTTP-GET url=%s", m_CurrentUrl.GetString());
  m_RedirectRequest = OpenRequest(u"GET", m_CurrentUrl);
  const HRESULT sent = m_RedirectRequest->send(CComVariant());
  if (FAILED(sent)) {
    throw new CRkQsaException(kErrorSource, __LINE__, sent, IDS_REQUEST_FAILED, m_CurrentUrl.GetString());
  }
  m_RedirectTimer.SetInterval(ReadSettingInt(u"qsa", u"redirecttimeout", 20000));
  m_RedirectTimer.Restart();
  SetState(QSADLG_ST_ENGAGE);
}

void CRkQsaDlg::State_Engage() {
  if (!CheckXmlHttpReady(m_RedirectRequest, IDS_STATUS_REDIRECT_STATE, u"")) {
    // The time limit is tested only while the answer is incomplete, so a complete answer is still
    // read after the interval has passed.
    if (m_RedirectTimer.IsElapsed()) {
      throw new CRkQsaException(kErrorSource, __LINE__, kTimedOut, IDS_NO_CONNECTION);
    }
    return;
  }
  CComPtr<IXMLDOMDocument> redirect;
  ReadResponse(m_RedirectRequest, &redirect);
  // The present address is the fallback: an answer without the url attribute leaves it in place,
  // and the engage request goes to the address that gave the answer.
  m_CurrentUrl = XmlGetXPathText(redirect, u"zem/redirect/@url", m_CurrentUrl.GetString());
  if (m_CurrentUrl.IsEmpty()) throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, IDS_UNEXPECTED_DATA);
  SetTitledStatus(IDS_STATUS_PREPARING);
  m_pPageOwner->CB_FillAlbumInformation(nullptr);
  // A pass repeated after a failure may find the earlier document still here; it is released
  // before the pointer's address is handed out for a new one.
  m_EngageDocument.Release();
  m_pPageOwner->QSA_CreateEngageRequest(&m_EngageDocument);
  // The count starts anew with each usable redirect answer and is set before the send. Resends
  // reuse m_EngageDocument and m_CurrentUrl as they stand.
  m_EngageAttempts = ReadSettingInt(u"qsa", u"engageretrycnt", 2);
  Helper_SendEngageRequest();
}

void CRkQsaDlg::OnRedirectFailed(CException* error) {
  ResendOrFail(error, m_RedirectRequest, m_RedirectAttempts, &CRkQsaDlg::Helper_SendRedirectRequest);
}

void CRkQsaDlg::Helper_SendEngageRequest() {
  SetTitledStatus(IDS_STATUS_CONNECTING);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"HTTP-POST url=%s", m_CurrentUrl.GetString());
  m_EngageRequest = OpenRequest(u"POST", m_CurrentUrl);
  const HRESULT sent = m_EngageRequest->send(CComVariant(static_cast<IUnknown*>(m_EngageDocument.p)));
  if (FAILED(sent)) {
    throw new CRkQsaException(kErrorSource, __LINE__, sent, IDS_REQUEST_FAILED, m_CurrentUrl.GetString());
  }
  m_EngageTimer.SetInterval(ReadSettingInt(u"qsa", u"engagetimeout", 60000));
  m_EngageTimer.Restart();
  SetState(QSADLG_ST_ENGAGE_RESPONSE);
}

void CRkQsaDlg::State_EngageResponse() {
  if (!CheckXmlHttpReady(m_EngageRequest, IDS_STATUS_ENGAGE, u"")) {
    if (m_EngageTimer.IsElapsed()) throw new CRkQsaException(kErrorSource, __LINE__, kTimedOut, IDS_NO_CONNECTION);
    return;
  }
  CComPtr<IXMLDOMDocument> response;
  ReadResponse(m_EngageRequest, &response);
  CString page;
  m_pPageOwner->QSA_HandleEngageResponse(page, response);
  m_PageOrigin = OriginOf(page);
  // The state is set before Navigate2, so a state set during navigation is not overwritten here. A
  // refused address is logged and not opened, and the dialog still goes idle.
  SetState(QSADLG_ST_IDLE);
  if (IsAllowedTarget(page)) {
    Navigate2(page.GetString(), u"");
  } else {
    LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsaDlg: page address refused '%s'", page.GetString());
  }
  SetTitledStatus(IDS_STATUS_TITLE);
}

void CRkQsaDlg::OnEngageFailed(CException* error) {
  ResendOrFail(error, m_EngageRequest, m_EngageAttempts, &CRkQsaDlg::Helper_SendEngageRequest);
}

// Takes over the caught error: it is deleted when a resend gets out and thrown again otherwise.
// With attempts at 3, the first failure leaves 2 and resends, the second leaves 1 and resends, the
// third leaves 0 and fails, so the setting counts sends, not repeats. A resend that fails at once
// ends the tries, and the error passed on is the one that led to it.
void CRkQsaDlg::ResendOrFail(CException* error, CComPtr<IXMLHTTPRequest>& request, LONG& attempts,
                             void (CRkQsaDlg::*resend)()) {
  request.Release();
  if (attempts-- > 1) {
    try {
      (this->*resend)();
      error->Delete();
      return;
    } catch (CException* resendError) {
      resendError->Delete();
    }
  }
  SetConnectionErrorPage(error, nullptr);
  throw error;
}

bool CRkQsaDlg::CheckXmlHttpReady(IXMLHTTPRequest* request, UINT messageId, LPCWSTR extra) {
  if (request == nullptr) throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, 0);
  LONG ready = 0;
  const HRESULT hr = request->get_readyState(&ready);
  if (FAILED(hr)) throw new CRkQsaException(kErrorSource, __LINE__, hr, 0);
  // readyState 0 keeps this first text, 1 and 2 count as sending, 3 as receiving and 4 as
  // complete.
  UINT stateText = IDS_READY_INIT;
  if (ready == 1 || ready == 2) stateText = IDS_READY_SENDING;
  if (ready == 3) stateText = IDS_READY_RECEIVING;
  if (ready == 4) stateText = IDS_READY_OK;
  CString text;
  // The engage message takes the title first and the state second; the other messages take the
  // state first and extra second. The order here must follow the placeholders of the loaded text.
  if (messageId == IDS_STATUS_ENGAGE) {
    text.Format(LoadText(messageId).GetString(), TitleOrDefault().GetString(), LoadText(stateText).GetString());
  } else {
    text.Format(LoadText(messageId).GetString(), LoadText(stateText).GetString(), extra);
  }
  if (!text.IsEmpty()) {
    SetStatusText(text);
    if (m_pPageOwner != nullptr) m_pPageOwner->CB_SetAddInfo(text);
  }
  return ready == 4;
}

bool CRkQsaDlg::ReportRequestDone(IXMLDOMDocument* result, UINT messageId, LPCWSTR extra) {
  if (result == nullptr) throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, 0);
  CString text;
  text.Format(LoadText(messageId).GetString(), LoadText(IDS_READY_OK).GetString(), extra);
  if (!text.IsEmpty()) {
    SetStatusText(text);
    if (m_pPageOwner != nullptr) m_pPageOwner->CB_SetAddInfo(text);
  }
  return true;
}

void CRkQsaDlg::ReadResponse(IXMLHTTPRequest* request, IXMLDOMDocument** document) {
  try {
    ReadXmlHttpResponse(request, document, LOG_DEBUG, LOG_ERR);
  } catch (CException* error) {
    SetConnectionErrorPage(error, request);
    throw;
  }
}
