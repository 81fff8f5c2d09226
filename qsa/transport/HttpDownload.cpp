/*
 * Downloads one address into a folder and continues a partial file when its note matches the
 * remote version. Run queries the server, names and opens the target, then requests and copies the
 * answer. The steps share the owner's transfer status, whose m_bytesDone and m_bytesTotal decide
 * about resuming, size checks and success. An outcome of kFinish passes through Finish,
 * kReturnAtOnce skips it, and kRunAgain goes back to the caller after a proxy login.
 */
#include "qsa/transport/HttpDownload.h"

#include <algorithm>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/CInternetException.h"
#include "platform/kernel/Clock.h"
#include "platform/types/LastError.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/OnlineState.h"
#include "qsa/transport/DownloadHeaders.h"
#include "qsa/transport/DownloadLimits.h"
#include "qsa/transport/DownloadNames.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY: always from the server, bytes as they are.
constexpr DWORD kDownloadRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY;

void LogText(int line, const CString& text) { CRkHttpFile::LogLongText(u"" __FILE__, line, text); }

void LogLastErrorText(int line) { LogText(line, FormatLastErrorText(GetLastError())); }

}  // namespace

CRkHttpDownload::CRkHttpDownload(CRkHttpFile& owner, const CString& url, const CString& targetFolder,
                                 BOOL deleteFirst, CString* fileName, DWORD mode)
    : m_owner(owner),
      m_url(url),
      m_targetFolder(targetFolder),
      m_deleteFirst(deleteFirst),
      m_pFileName(fileName),
      m_mode(mode) {}

CRkHttpDownload::TStepResult CRkHttpDownload::Execute() {
  TStepResult step{E_FAIL, Outcome::kFinish};
  try {
    step = Run();
  } catch (...) {
    // Internet exceptions, such as those thrown when a request or read fails, report a lost
    // connection with their own text. Other kinds give E_FAIL and log the last error.
    step = {CaughtExceptionResult({.file = u"" __FILE__,
                                   .line = __LINE__,
                                   .library = {E_FAIL, ECaughtLog::kLastErrorText},
                                   .internet = TCaughtRule{QSA_E_NOT_CONNECTED, ECaughtLog::kText}}),
            Outcome::kFinish};
  }
  if (step.outcome == Outcome::kFinish) return {Finish(step.result), Outcome::kFinish};
  // Finish is skipped on this path, so an empty file created by this run is removed here.
  if (step.outcome == Outcome::kReturnAtOnce && FAILED(step.result)) RemoveEmptyCreatedFile();
  return step;
}

CRkHttpDownload::TStepResult CRkHttpDownload::Run() {
  TTransferStatus& status = m_owner.GetTransferStatus();
  // A missing address or folder is acceptable as long as the transfer status already holds one.
  if ((m_url.IsEmpty() && status.m_url.IsEmpty()) || (m_targetFolder.IsEmpty() && status.m_target.IsEmpty())) {
    return {E_FAIL, Outcome::kReturnAtOnce};
  }
  if ((m_mode & HTTPFILE_MODE_CHECK_ONLINE) != 0 &&
      CheckOnlineState(m_url, (m_mode & HTTPFILE_MODE_INTERACTIVE) != 0, true, nullptr)) {
    // Despite the function's name, a true answer from CheckOnlineState is the failing case here.
    return {QSA_E_NOT_CONNECTED, Outcome::kReturnAtOnce};
  }
  m_buffer.assign(GetTransferChunkBytes(), 0);
  m_session = std::make_unique<CRkInternetSession>(m_owner.GetUserAgent());
  status.Reset();
  // A failed query does not stop the download. Its result is kept so that StopResult can report it
  // if a later step fails.
  m_queryResult = m_owner.QueryRemoteFile(m_url, &status.m_remoteStatus, &m_headerLines, 0);
  m_validator = GetVersionValidator(m_headerLines);
  const HRESULT prepared = PrepareTarget();
  if (FAILED(prepared)) return {prepared, Outcome::kFinish};
  const TStepResult opened = OpenTarget();
  // S_FALSE from OpenTarget means the file is already complete. It becomes S_OK and ends the run
  // without a request.
  if (opened.result != S_OK) return {SUCCEEDED(opened.result) ? S_OK : opened.result, opened.outcome};
  return RequestAndCopy();
}

HRESULT CRkHttpDownload::PrepareTarget() {
  TTransferStatus& status = m_owner.GetTransferStatus();
  const CString& url = m_url.IsEmpty() ? status.m_url : m_url;
  const CString name = ChooseDownloadFileName(m_pFileName != nullptr ? *m_pFileName : CString(), url,
                                              CRkHttpFile::GetHeaderValue(m_headerLines, u"Content-Type"));
  CString folder = m_targetFolder.IsEmpty() ? status.m_target : m_targetFolder;
  AppendMissingBackslash(folder);
  status.m_fileName = name;
  status.m_percent = 0;
  // The request, the note and the log all read the address from the status, so it must be stored
  // before OpenTarget runs.
  if (!m_url.IsEmpty()) status.m_url = m_url;
  if (!m_targetFolder.IsEmpty()) status.m_target = m_targetFolder;
  MakeValidPath(folder);
  if (!CreateDirectoryPath(folder.GetString())) return StopResult();
  m_fullPath.Format(u"%s%s", folder.GetString(), name.GetString());
  CString entry;
  entry.Format(u"CRkHttpFile::Download:\n\tURL: %s\n\tto:\n%s", status.m_url.GetString(), m_fullPath.GetString());
  LogText(__LINE__, entry);
  return S_OK;
}

CRkHttpDownload::TStepResult CRkHttpDownload::OpenTarget() {
  TTransferStatus& status = m_owner.GetTransferStatus();
  m_flags = kDownloadRequestFlags;
  THttpTarget target;
  if (ParseHttpTarget(status.m_url, target) && target.IsHttps()) {
    m_flags |= INTERNET_FLAG_SECURE;
    m_owner.VerifyHttpsHost(status.m_url);
  }
  m_record = std::make_unique<CDownloadResumeRecord>(m_fullPath);
  // Deleting comes before the existence test below, so the download then starts as if the file had
  // never been there.
  if (m_deleteFirst) {
    DeleteFileW(m_fullPath.GetString());
    m_record->Remove();
  }
  // Existence must be read before opening, because OPEN_ALWAYS creates a missing file and would
  // hide the difference.
  m_existed = GetFileAttributesW(m_fullPath.GetString()) != INVALID_FILE_ATTRIBUTES;
  if (!m_file.OpenForWriting(m_fullPath, OPEN_ALWAYS)) return {E_FAIL, Outcome::kReturnAtOnce};
  // Set only once the open has succeeded, so cleanup never deletes a file that was there before.
  m_createdHere = !m_existed;
  if (!m_existed) return {S_OK, Outcome::kFinish};
  status.m_bytesDone = std::max<INT64>(GetOpenFileLength(m_file), 0);
  const BOOL hasRecord = m_record->Load();
  // Finish removes the note on success, so a file of full length without one counts as done. With
  // a note it is still unconfirmed and goes on to a request.
  if (status.m_bytesTotal != 0 && status.m_bytesTotal == status.m_bytesDone && !hasRecord) {
    return {S_FALSE, Outcome::kFinish};
  }
  // Resuming needs a known total, some bytes already stored but no more than the total, and a note
  // for the same address and validator. Otherwise the file is fetched from its start.
  m_resume = status.m_bytesDone != 0 && status.m_bytesTotal != 0 && status.m_bytesDone <= status.m_bytesTotal &&
             !m_url.IsEmpty() && m_record->Matches(status.m_url, m_validator);
  return {S_OK, Outcome::kFinish};
}

CString CRkHttpDownload::BuildRangeHeaders() const {
  CString headers;
  headers.Format(kRangeHeaderFormat, m_owner.GetTransferStatus().m_bytesDone);
  // If-Range makes the server send the whole file when the version has changed. That answer is not
  // a 206, so PlaceAnswer starts over instead of joining two versions.
  if (!m_validator.IsEmpty()) headers.AppendFormat(kIfRangeHeaderFormat, m_validator.GetString());
  return headers;
}

CRkHttpDownload::TStepResult CRkHttpDownload::RequestAndCopy() {
  const TTransferStatus& status = m_owner.GetTransferStatus();
  CString headers = m_resume ? BuildRangeHeaders() : CString();
  // At most two requests are sent: a restart needs m_resume, which is cleared before the second
  // one.
  for (;;) {
    DWORD code = 0;
    const BOOL codeRead = SendRequest(headers, code);
    if (codeRead && code == 407) {
      if (m_owner.LoginProxyInBrowser(m_url) != 0) return {StopResult(), Outcome::kFinish};
      // After a successful proxy login this object does not repeat the request itself but asks the
      // caller to run the download again.
      return {S_OK, Outcome::kRunAgain};
    }
    const BOOL unsatisfiable = codeRead && code == 416 && m_resume;
    // With 1000 of 1000 bytes stored and a matching note, the range starts at the end of the file
    // and a 416 confirms that nothing is left. A 416 at any other length restarts without a range.
    if (unsatisfiable && status.m_bytesDone == status.m_bytesTotal) return {S_OK, Outcome::kFinish};
    if (codeRead && code >= 400 && !unsatisfiable) return {StopResult(), Outcome::kFinish};
    const Placement placement = unsatisfiable ? Placement::kRestartWithoutRange : PlaceAnswer(code, codeRead);
    if (placement == Placement::kRefused) return {E_FAIL, Outcome::kFinish};
    if (placement != Placement::kRestartWithoutRange) return CopyAnswer(placement);
    m_request.Close();
    m_resume = FALSE;
    headers.Empty();
  }
}

BOOL CRkHttpDownload::SendRequest(const CString& headers, DWORD& code) {
  m_request.Reset(InternetOpenUrlW(*m_session, m_owner.GetTransferStatus().m_url.GetString(),
                                   headers.IsEmpty() ? nullptr : headers.GetString(),
                                   static_cast<DWORD>(headers.GetLength()), m_flags, m_session->GetContext()));
  // The exception leaves through RequestAndCopy and Run and becomes a result in Execute.
  if (!m_request) AfxThrowInternetException(m_session->GetContext());
  if (!QueryStatusCode(m_request, code)) return FALSE;
  CString entry;
  entry.Format(u"QueryInfoStatusCode(%d)", static_cast<int>(code));
  LogText(__LINE__, entry);
  return TRUE;
}

CRkHttpDownload::Placement CRkHttpDownload::PlaceAnswer(DWORD code, BOOL codeRead) {
  // An answer other than 206 carries the whole content, even when a range was asked for, so it
  // replaces what the file holds.
  if (!codeRead || code != 206) return Placement::kFromStart;
  LogText(__LINE__, u"partial content request is accepted");
  const INT64 done = m_owner.GetTransferStatus().m_bytesDone;
  CString range;
  INT64 first = -1;
  const BOOL parsed = QueryHeaderText(m_request, HTTP_QUERY_CONTENT_RANGE, range) && ParseContentRangeStart(range, first);
  // With 500 bytes stored, only a range starting at 500 may be appended, as another start would
  // leave a gap or an overlap. A 206 nobody asked for is taken only if it starts at 0.
  if (parsed && first == (m_resume ? done : 0)) {
    if (!m_resume) return Placement::kFromStart;
    if (m_file.PositionAtEnd(done)) return Placement::kAppend;
    LogLastErrorText(__LINE__);
  }
  // A resumed request can be retried without its range. One that had no range would only be
  // repeated, so it is refused.
  return m_resume ? Placement::kRestartWithoutRange : Placement::kRefused;
}

CRkHttpDownload::TStepResult CRkHttpDownload::CopyAnswer(Placement placement) {
  TTransferStatus& status = m_owner.GetTransferStatus();
  // For kAppend the file has already been positioned at its end and keeps its bytes.
  if (placement == Placement::kFromStart && !StartOver()) return {E_FAIL, Outcome::kReturnAtOnce};
  CRkNetworkStatistics statistics;
  statistics.Start(status.m_bytesTotal);
  statistics.SetStart(GetCurrentTime64());
  CDownloadLimits limits = CDownloadLimits::FromSettings();
  // The cap applies only when neither the earlier query nor this answer gives a usable length.
  const BOOL unsized = status.m_bytesTotal == 0 && !AnswerHasLength();
  limits.StartPeriod(GetTickCount64());
  const DWORD size = static_cast<DWORD>(m_buffer.size());
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(m_request, m_buffer.data(), size, &read)) AfxThrowInternetException(m_session->GetContext());
    // End of data is not yet proof of success: Finish still compares the bytes done with the
    // total.
    if (read == 0) return {S_OK, Outcome::kFinish};
    const HRESULT result = StoreChunk(read, unsized, limits, statistics);
    if (result != S_OK) return {result, Outcome::kFinish};
  }
}

BOOL CRkHttpDownload::StartOver() {
  TTransferStatus& status = m_owner.GetTransferStatus();
  if (!m_file.Truncate()) return FALSE;
  status.m_bytesDone = 0;
  status.m_percent = 0;
  status.m_remainingTime.Empty();
  status.m_rate.Empty();
  // The old note goes first, so if saving the new one fails, no stale note stays beside the new
  // bytes. The download continues in that case, but a later run cannot resume it.
  m_record->Remove();
  m_record->Save(status.m_url, m_validator);
  return TRUE;
}

HRESULT CRkHttpDownload::StoreChunk(DWORD read, BOOL unsized, CDownloadLimits& limits,
                                    CRkNetworkStatistics& statistics) {
  const TTransferStatus& status = m_owner.GetTransferStatus();
  const INT64 reached = status.m_bytesDone + read;
  // Checked before writing, so surplus bytes never reach the file: with a total of 1000 and 900
  // done, a chunk of 200 reaches 1100 and is refused whole.
  if (status.m_bytesTotal != 0 && reached > status.m_bytesTotal) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  if (unsized && reached > limits.GetMaxUnsizedBytes()) {
    CString entry;
    entry.Format(u"download stopped: an answer without Content-Length passed %I64d bytes",
                 limits.GetMaxUnsizedBytes());
    LogText(__LINE__, entry);
    return QSA_E_NOT_CONNECTED;
  }
  if (!m_file.WriteAll(m_buffer.data(), read)) {
    LogLastErrorText(__LINE__);
    return E_FAIL;
  }
  const BOOL complete = status.m_bytesTotal != 0 && reached == status.m_bytesTotal;
  // The file is complete only when the answer ends here too: no progress of 100 percent before that is known.
  if (complete && !AnswerHasEnded()) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // The chunk that completes the file is exempt, so a finished download is not stopped for being
  // slow.
  if (!complete && !limits.KeepsPace(GetTickCount64(), read)) {
    CString entry;
    entry.Format(u"download stopped: fewer than %d bytes a second for %d seconds", limits.GetLowSpeedLimit(),
                 limits.GetLowSpeedTime());
    LogText(__LINE__, entry);
    return QSA_E_NOT_CONNECTED;
  }
  // This class does not add the chunk to m_bytesDone itself, so the next size check relies on the
  // owner counting it here.
  const HRESULT progress = m_owner.OnChunkTransferred(statistics, read, FALSE);
  // CopyAnswer stops at anything but S_OK, so other success codes are folded into it.
  return FAILED(progress) ? progress : S_OK;
}

HRESULT CRkHttpDownload::Finish(HRESULT result) {
  TTransferStatus& status = m_owner.GetTransferStatus();
  m_request.Close();
  m_file.Close();
  // The caller's name is replaced by the full path on failure too.
  if (m_pFileName != nullptr) *m_pFileName = m_fullPath;
  // With no known total, the bytes received become the total, so the length check below cannot
  // fail.
  if (status.m_bytesTotal == 0) status.m_bytesTotal = status.m_bytesDone;
  // An answer that ends early fails here: 600 of 1000 bytes give QSA_E_NOT_CONNECTED. The partial
  // file and its note stay for a later resume.
  if (SUCCEEDED(result) && status.m_bytesTotal != status.m_bytesDone) result = QSA_E_NOT_CONNECTED;
  if (SUCCEEDED(result)) {
    status.m_percent = 100;
    if (m_record) m_record->Remove();
  } else {
    RemoveEmptyCreatedFile();
  }
  m_session.reset();
  m_buffer.clear();
  return result;
}

BOOL CRkHttpDownload::AnswerHasLength() const {
  CString text;
  INT64 length = 0;
  // A length that does not parse counts as absent, which brings the cap for unsized answers into
  // force.
  return QueryHeaderText(m_request, HTTP_QUERY_CONTENT_LENGTH, text) && ParseContentLength(text, length);
}

BOOL CRkHttpDownload::AnswerHasEnded() {
  BYTE extra = 0;
  DWORD read = 0;
  // Asks for one byte past the expected total. Getting one means the answer is longer than
  // announced, and StoreChunk then rejects the download.
  if (!InternetReadFile(m_request, &extra, 1, &read)) AfxThrowInternetException(m_session->GetContext());
  return read == 0;
}

void CRkHttpDownload::RemoveEmptyCreatedFile() {
  // m_createdHere is set after m_record is made, so the note can be used below without a null
  // test.
  if (!m_createdHere) return;
  m_file.Close();
  WIN32_FILE_ATTRIBUTE_DATA facts = {};
  if (!GetFileAttributesExW(m_fullPath.GetString(), GetFileExInfoStandard, &facts) || facts.nFileSizeHigh != 0 ||
      facts.nFileSizeLow != 0) {
    // A file that holds bytes is kept together with its note, as a later run may continue it.
    return;
  }
  DeleteFileW(m_fullPath.GetString());
  m_record->Remove();
}

// The first query's error says more about the cause than a plain E_FAIL, so it is preferred when
// there is one.
HRESULT CRkHttpDownload::StopResult() const { return FAILED(m_queryResult) ? m_queryResult : E_FAIL; }
