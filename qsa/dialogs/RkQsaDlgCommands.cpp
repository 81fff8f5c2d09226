// The album page dialog's page commands: the blocks of completed pages read into the queue (only from the pages
// that may give commands), and the idle, upload and wait states that run them one per step.
#include "platform/inet/UrlCrack.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WideCrt.h"
#include "platform/ui/WindowEnumeration.h"
#include "platform/ui/WindowPaint.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/dialogs/RkPageCommandBlock.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa/transport/XmlHelperRead.h"
#include "qsa/transport/XmlHelperResponse.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "qsa_helper/LogRedaction.h"
#include "qsa_helper/RkHtmlParser.h"

namespace {

// Turns the command blocks embedded in completed pages into actions of the dialog.
// OnDocumentComplete asks MayGiveCommands, then LoadPageCommands decodes the block and
// ParsePageCommands appends its commands to m_Commands. State_Idle runs one command from the front
// per call; a wait or an upload moves the dialog to another state, which later returns to idle.
// State_UploadResponse may put the upload back at the front or empty the queue, and it leaves a
// failure in m_UploadOk for the uploadok and uploaderr commands that follow. Each access to the
// queue here holds m_CommandLock.
constexpr LPCWSTR kErrorSource = u"qsa\\dialogs\\RkQsaDlgCommands.cpp";
constexpr UINT IDS_STATUS_WAIT = 35;
constexpr UINT IDS_STATUS_TITLE = 14;
constexpr UINT IDS_STATUS_UPLOAD = 16;
constexpr UINT IDS_UPLOAD_PREPARING = 17;
constexpr UINT IDS_READY_INIT = 10;

// Empty or non-numeric text gives 0 and trailing text is ignored, so code that must tell an absent
// value from 0, such as RestrictionInteger, tests for emptiness first.
LONG IntegerOf(const CString& text) { return static_cast<LONG>(wcstol(text.GetString(), nullptr, 10)); }

bool Is(const CString& word, LPCWSTR name) { return _wcsicmp(word.GetString(), name) == 0; }

BOOL CALLBACK InvalidateChild(HWND child, LPARAM) {
  InvalidateRect(child, nullptr, TRUE);
  // EnumChildWindows stops at the first FALSE, so TRUE is needed to reach the remaining children.
  return TRUE;
}

// An absent limit becomes -1, which keeps 0 usable as a value the page gives.
LONG RestrictionInteger(const CString& text) { return text.IsEmpty() ? -1 : IntegerOf(text); }

// Matches without regard to case, so MP4 gives 11. The result 0 covers both no format and an
// unknown one; only the unknown word is logged.
DWORD FormatCode(const CString& format) {
  static constexpr struct {
    LPCWSTR word;
    DWORD code;
  } kFormats[] = {{u"jpg", 1}, {u"mp3", 2}, {u"wma", 3}, {u"wmv", 4}, {u"flv", 8}, {u"mp4", 11}};
  for (const auto& entry : kFormats) {
    if (Is(format, entry.word)) return entry.code;
  }
  if (!format.IsEmpty()) LogPrintf(g_pBasicLog, LOG_ERR, u"Unknown restriction format='%s'", format.GetString());
  return 0;
}

DWORD PurposeCode(const CString& purpose) {
  if (Is(purpose, u"thumbnail")) return 1;
  if (Is(purpose, u"web")) return 2;
  if (Is(purpose, u"print")) return 3;
  if (!purpose.IsEmpty()) LogPrintf(g_pBasicLog, LOG_ERR, u"Unknown restriction purpose='%s'", purpose.GetString());
  return 0;
}

// Starts from a zeroed structure that carries its own size. Restrictions the page left out reach
// the owner as -1 for the integers, and as 0 for the format, the purpose and the aspect ratio.
_TCBUploadRestrict RestrictionsOf(const _TActionStruct& command) {
  _TCBUploadRestrict limits = {};
  limits.size = sizeof limits;
  limits.format = FormatCode(command.m_restrict_format);
  limits.purpose = PurposeCode(command.m_restrict_purpose);
  limits.minWidth = RestrictionInteger(command.m_restrict_minwidth);
  limits.maxWidth = RestrictionInteger(command.m_restrict_maxwidth);
  limits.minHeight = RestrictionInteger(command.m_restrict_minheight);
  limits.maxHeight = RestrictionInteger(command.m_restrict_maxheight);
  limits.minSize = RestrictionInteger(command.m_restrict_minsize);
  limits.maxSize = RestrictionInteger(command.m_restrict_maxsize);
  limits.quality = RestrictionInteger(command.m_restrict_quality);
  limits.minBitrate = RestrictionInteger(command.m_restrict_minbitrate);
  limits.maxBitrate = RestrictionInteger(command.m_restrict_maxbitrate);
  limits.channels = RestrictionInteger(command.m_restrict_channels);
  limits.sampleRate = RestrictionInteger(command.m_restrict_samplerate);
  limits.frameRate = RestrictionInteger(command.m_restrict_framerate);
  limits.videoBitrate = RestrictionInteger(command.m_restrict_videobitrate);
  limits.aspectRatio = command.m_restrict_aspectratio.IsEmpty()
                           ? 0.0
                           : wcstod(command.m_restrict_aspectratio.GetString(), nullptr);
  return limits;
}

}  // namespace

CString CRkQsaDlg::OriginOf(const CString& url) {
  WCHAR scheme[16] = {};
  WCHAR host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  // One less than the buffer, which leaves room for the terminating null; the host name is handled
  // in the same way.
  parts.dwSchemeLength = 15;
  parts.lpszHostName = host;
  parts.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH;
  if (url.IsEmpty() || !InternetCrackUrlW(url.GetString(), 0, 0, &parts)) return CString();
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return CString();
  CString origin;
  origin.Format(u"%s://%s:%ld", scheme, host, static_cast<LONG>(parts.nPort));
  origin.MakeLower();
  return origin;
}

// Accepts web addresses and pages from the component's own resources; other schemes, such as file,
// have an empty origin and are refused.
bool CRkQsaDlg::IsAllowedTarget(const CString& url) const {
  return !OriginOf(url).IsEmpty() || IsOwnResourcePage(url);
}

// Decides whether a completed page's commands are read. Outside ShowResourcePage the event must
// come from the dialog's own browser object, and the page must be an own resource page or share
// the origin in m_PageOrigin. With m_PageOrigin empty, no web page qualifies.
bool CRkQsaDlg::MayGiveCommands(IDispatch* disp, const CString& url) {
  if (m_InResourcePage) return true;
  if (disp == nullptr || !m_Msie) return false;
  CComPtr<IUnknown> source;
  CComPtr<IUnknown> own;
  // COM guarantees one IUnknown pointer per object, whereas other interface pointers of the same
  // object may differ. Both sides are therefore asked for IUnknown before they are compared; a
  // frame inside the page is a different object and fails here.
  disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&source));
  m_Msie->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&own));
  if (!source || source != own) return false;
  if (IsOwnResourcePage(url)) return true;
  return !m_PageOrigin.IsEmpty() && OriginOf(url) == m_PageOrigin;
}

// Takes over the page's title, reads its commands if it may give them, and repaints the browser
// area. ShowResourcePage also calls this directly, with an empty address, after it has filled in a
// page.
void CRkQsaDlg::OnDocumentComplete(IDispatch* disp, VARIANT* url) {
  if (url == nullptr) throw new CRkQsaException(kErrorSource, __LINE__, E_POINTER, 0);
  const CString address = url->vt == VT_BSTR && url->bstrVal != nullptr ? CString(url->bstrVal) : CString();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"*ie* OnDocumentComplete (this=0x%08lx, disp=0x%08lx, URL='%s')", this, disp,
            address.GetString());
  CComPtr<IWebBrowser2> browser;
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  if (disp != nullptr && SUCCEEDED(disp->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) &&
      browser && SUCCEEDED(browser->get_Document(&dispatch)) && dispatch &&
      SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)))) {
    CComBSTR title;
    if (SUCCEEDED(document->get_title(&title)) && SysStringLen(title) != 0) SetTitle(CString(title.m_str));
    CComBSTR location;
    // The check uses the location the browser itself reports; the address passed with the event
    // goes only to the log.
    browser->get_LocationURL(&location);
    const CString page(location.m_str != nullptr ? location.m_str : u"");
    if (MayGiveCommands(disp, page)) {
      CComPtr<IHTMLElement> body;
      CComBSTR inner;
      if (SUCCEEDED(document->get_body(&body)) && body && SUCCEEDED(body->get_innerHTML(&inner))) {
        LoadPageCommands(std::u16string_view(inner.m_str != nullptr ? inner.m_str : u""));
      }
    } else {
      LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsaDlg: commands of '%s' ignored", RedactSecrets(page).GetString());
    }
  }
  if (m_BrowserHost != nullptr) {
    EnumChildWindows(m_BrowserHost, &InvalidateChild, 0);
    InvalidateRect(m_BrowserHost, nullptr, TRUE);
  }
}

// Decodes the block in the page text and loads it as XML through a memory stream. A page without a
// decodable block, or a parser object that cannot be created, ends this quietly; stream failures
// throw.
void CRkQsaDlg::LoadPageCommands(std::u16string_view body) {
  std::vector<BYTE> bytes;
  if (!DecodePageCommandBlock(body, bytes)) return;
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Embedded data block (%ld Bytes)", static_cast<LONG>(bytes.size()));
  CComPtr<IXMLDOMDocument> document;
  if (FAILED(CoCreateCOMObject(document, ReadXmlSetting(kXmlDomDocumentKey, kXmlDomDocumentDefault).GetString()))) {
    return;
  }
  XmlPrepareDocument(document, nullptr);
  CComPtr<IStream> stream;
  // TRUE ties the memory to the stream, which frees it on its last release.
  const HRESULT created = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(created) || !stream) throw new CRkQsaException(kErrorSource, __LINE__, FAILED(created) ? created : E_FAIL, 0);
  ULONG written = 0;
  const HRESULT wrote = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(wrote)) throw new CRkQsaException(kErrorSource, __LINE__, wrote, 0);
  if (written < bytes.size()) throw new CRkQsaException(kErrorSource, __LINE__, E_OUTOFMEMORY, 0);
  // Writing leaves the position behind the last byte, so without going back to the start the
  // parser would find nothing to read.
  LARGE_INTEGER start{};
  const HRESULT rewound = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(rewound)) throw new CRkQsaException(kErrorSource, __LINE__, rewound, 0);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->load(CComVariant(static_cast<IUnknown*>(stream.p)), &loaded);
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"LOG_WRITE_XML", document, u"    ");
  // The flag stays VARIANT_FALSE when load fails or the text is not well-formed, and the block is
  // then dropped as a whole.
  if (loaded == VARIANT_TRUE) ParsePageCommands(document);
}

// Appends a page's commands in document order. They are read before the lock is taken, which keeps
// the locked part short. If they would push the queue over kMaxPageCommands, none of them is added
// and the exception leaves the queue as it was.
void CRkQsaDlg::ParsePageCommands(IXMLDOMDocument* document) {
  std::vector<_TActionStruct> commands = ReadPageCommands(document);
  CSingleLock hold(&m_CommandLock, TRUE);
  if (m_Commands.size() + commands.size() > kMaxPageCommands) {
    hold.Unlock();
    throw new CRkQsaException(kErrorSource, __LINE__, E_INVALIDARG, 81);
  }
  for (_TActionStruct& command : commands) m_Commands.push_back(std::move(command));
}

// Looks only at the front command and leaves it in place; a close further back does not count
// until the ones before it have run.
bool CRkQsaDlg::IsClosePending() {
  CSingleLock hold(&m_CommandLock, TRUE);
  return !m_Commands.empty() && Is(m_Commands.front().m_action, u"close");
}

void CRkQsaDlg::NavigateCommand(const _TActionStruct& command) {
  if (!IsAllowedTarget(command.m_url)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"'%s' -> address refused", command.m_action.GetString());
    return;
  }
  Navigate2(command.m_url.GetString(), command.m_target.GetString());
}

// Runs at most one command per call and returns at once on an empty queue. An unknown word is
// logged and its command is dropped.
void CRkQsaDlg::State_Idle() {
  _TActionStruct command;
  {
    // The block ends the lock before the command runs, so navigation and uploads do not hold up
    // others that need the queue.
    CSingleLock hold(&m_CommandLock, TRUE);
    if (m_Commands.empty()) return;
    command = std::move(m_Commands.front());
    m_Commands.pop_front();
  }
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::State_Idle(this=0x%08lx) - Executing command", this);
  // The entries pair up by index with kNames, 22 in each; a field added to one list needs its text
  // at the same place in the other.
  const CString* fields[] = {&command.m_action, &command.m_url, &command.m_target, &command.m_name,
                             &command.m_album,  &command.m_retry, &command.m_id,   &command.m_width,
                             &command.m_height, &command.m_status, &command.m_restrict_format,
                             &command.m_restrict_purpose, &command.m_restrict_minwidth, &command.m_restrict_maxwidth,
                             &command.m_restrict_minheight, &command.m_restrict_maxheight,
                             &command.m_restrict_minsize, &command.m_restrict_maxsize, &command.m_restrict_quality,
                             &command.m_restrict_minbitrate, &command.m_restrict_maxbitrate,
                             &command.m_restrict_channels};
  static constexpr LPCWSTR kNames[] = {
      u"m_action = %s", u"m_url = %s", u"m_target = %s", u"m_name = %s", u"m_album = %s", u"m_retry = %s",
      u"m_id = %s", u"m_width = %s", u"m_height = %s", u"m_status = %s", u"m_restrict_format = %s",
      u"m_restrict_purpose = %s", u"m_restrict_minwidth = %s", u"m_restrict_maxwidth = %s",
      u"m_restrict_minheight = %s", u"m_restrict_maxheight = %s", u"m_restrict_minsize = %s",
      u"m_restrict_maxsize = %s", u"m_restrict_quality = %s", u"m_restrict_minbitrate = %s",
      u"m_restrict_maxbitrate = %s", u"m_restrict_channels = %s"};
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (!fields[i]->IsEmpty()) LogPrintf(g_pBasicLog, LOG_DEBUG, kNames[i], RedactSecrets(*fields[i]).GetString());
  }
  const CString& word = command.m_action;
  if (Is(word, u"close")) {
    SetState(QSADLG_ST_CLOSE);
  } else if (Is(word, u"resize")) {
    const LONG width = IntegerOf(command.m_width);
    const LONG height = IntegerOf(command.m_height);
    // A negative size keeps the current one: with a browser rectangle from 100 to 740, a width of
    // -1 gives 640.
    ResizeBrowser(SIZE{width < 0 ? m_BrowserRect.right - m_BrowserRect.left : width,
                       height < 0 ? m_BrowserRect.bottom - m_BrowserRect.top : height});
  } else if (Is(word, u"iehandler")) {
    if (!command.m_status.IsEmpty() && !command.m_name.IsEmpty()) {
      m_pPageOwner->QSA_SetIEHandler(command.m_name.GetString(), IntegerOf(command.m_status) != 0);
    }
  } else if (Is(word, u"uploadok")) {
    // Works as a pair with uploaderr. After an upload answered with status 1, m_UploadOk is false:
    // uploadok is skipped, then uploaderr navigates and sets the flag back to true for the next
    // upload.
    if (m_UploadOk) NavigateCommand(command);
  } else if (Is(word, u"uploaderr")) {
    if (!m_UploadOk) {
      m_UploadOk = true;
      NavigateCommand(command);
    }
  } else if (Is(word, u"refurl")) {
    NavigateCommand(command);
  } else if (Is(word, u"startbrowser")) {
    if (IsAllowedTarget(command.m_url)) OpenUrlInDefaultBrowser(command.m_url.GetString());
  } else if (Is(word, u"storealbumid")) {
    m_pPageOwner->CB_SetAlbumID(command.m_album.GetString(), command.m_id.GetString());
  } else if (Is(word, u"upload") || Is(word, u"upload_media")) {
    // The variable word refers into command, so it must not be read after this move.
    Action_Upload(std::move(command));
  } else if (Is(word, u"wait")) {
    Action_Wait(command);
  } else if (Is(word, u"refresh")) {
    RefreshHtmlDocument(m_Msie);
  } else {
    LogPrintf(g_pBasicLog, LOG_ERR, u"'%s' -> command not known", word.GetString());
  }
}

// Takes the waiting time in milliseconds from m_id. An id of 5000 sets the deadline 5000 ticks
// ahead; zero, negative or missing values return at once and the dialog stays idle.
void CRkQsaDlg::Action_Wait(const _TActionStruct& command) {
  const DWORD now = GetTickCount();
  const DWORD deadline = now + static_cast<DWORD>(IntegerOf(command.m_id));
  if (static_cast<LONG>(deadline - now) <= 0) return;
  m_WaitDeadline = deadline;
  SetStatusText(LoadText(IDS_STATUS_WAIT));
  SetState(QSADLG_ST_WAIT);
}

void CRkQsaDlg::State_Wait() {
  // The signed difference stays right when the tick counter wraps. With a deadline of 0x1288 and a
  // count of 0xFFFFFFF0 it is negative, so the wait goes on, where a plain comparison would end it
  // early.
  if (static_cast<LONG>(GetTickCount() - m_WaitDeadline) < 0) return;
  SetState(QSADLG_ST_IDLE);
  SetTitledStatus(IDS_STATUS_TITLE);
}

// Starts one upload and counts down the tries left. With a retry of 3 the stored copy says 2, and
// State_UploadResponse queues that copy again on failure, so at most three uploads run. Without a
// retry the copy says 0, which allows a single upload.
void CRkQsaDlg::Action_Upload(_TActionStruct command) {
  // Drops the previous upload's objects first, since both pointers are filled through their
  // addresses below.
  m_UploadRequest.Release();
  m_UploadResult.Release();
  if (!command.m_retry.IsEmpty() && IntegerOf(command.m_retry) < 1) return;
  const LONG left = command.m_retry.IsEmpty() ? 0 : IntegerOf(command.m_retry) - 1;
  command.m_retry.Format(u"%ld", left);
  // Stored after the count is lowered; storing it earlier would let a failing upload repeat
  // without end.
  m_CurrentCommand = command;
  CString text;
  text.Format(LoadText(IDS_STATUS_UPLOAD).GetString(), LoadText(IDS_UPLOAD_PREPARING).GetString(),
              command.m_name.GetString());
  SetStatusText(text);
  const _TCBUploadRestrict limits = RestrictionsOf(command);
  if ((m_pPageOwner->GetRunFlags() & QSA_RUNFLAG_UPLOAD_HTTPFILE) != 0) {
    // One attempt per execution: the command's retry count repeats the execution, so every try is its own post.
    m_pPageOwner->UploadFilesViaHttpFile(&m_UploadResult, command.m_name, command.m_album, command.m_url, limits, 1);
  } else {
    m_pPageOwner->UploadFilesViaXmlHttp(&m_UploadRequest, command.m_name, command.m_album, command.m_url, limits);
  }
  text.Format(LoadText(IDS_STATUS_UPLOAD).GetString(), LoadText(IDS_READY_INIT).GetString(),
              command.m_name.GetString());
  SetStatusText(text);
  SetState(QSADLG_ST_SHOW);
}

// Returns until the upload is finished, then acts on the status: 0 goes on, 1 marks a failure and
// goes on, 2 marks a failure and clears the queue, and other values repeat the upload.
void CRkQsaDlg::State_UploadResponse() {
  // Must give the same answer as in Action_Upload, because the flag selects which of the two
  // pointers was filled.
  const bool viaHttpFile = (m_pPageOwner->GetRunFlags() & QSA_RUNFLAG_UPLOAD_HTTPFILE) != 0;
  const LPCWSTR name = m_CurrentCommand.m_name.GetString();
  if (viaHttpFile ? !ReportRequestDone(m_UploadResult, IDS_STATUS_UPLOAD, name)
                  : !CheckXmlHttpReady(m_UploadRequest, IDS_STATUS_UPLOAD, name)) {
    return;
  }
  // A response that cannot be read or has no status counts as 3 and so leads to another try.
  LONG status = 3;
  CString showUrl;
  CString showTarget;
  try {
    CComPtr<IXMLDOMDocument> response;
    if (viaHttpFile) {
      response = m_UploadResult;
    } else {
      ReadXmlHttpResponse(m_UploadRequest, &response, LOG_DEBUG, LOG_ERR);
    }
    status = IntegerOf(XmlGetXPathText(response, u"zem/response/@status", u"3"));
    showUrl = XmlGetXPathText(response, u"zem/response/show/@url", u"");
    showTarget = XmlGetXPathText(response, u"zem/response/show/@target", u"");
  } catch (CException* error) {
    error->Delete();
  }
  if (status == 1 || status == 2) m_UploadOk = false;
  if (status == 2) {
    CSingleLock hold(&m_CommandLock, TRUE);
    m_Commands.clear();
  } else if (status != 0 && status != 1) {
    CSingleLock hold(&m_CommandLock, TRUE);
    // At the front the repeated upload runs before the commands queued behind it, which may depend
    // on its result.
    m_Commands.push_front(m_CurrentCommand);
  }
  SetState(QSADLG_ST_IDLE);
  SetTitledStatus(IDS_STATUS_TITLE);
  // An address named by the server passes the same check as one from a page, and it is shown
  // whatever the status was.
  if (!showUrl.IsEmpty() && IsAllowedTarget(showUrl)) Navigate2(showUrl.GetString(), showTarget.GetString());
}
