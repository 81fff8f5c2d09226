// One run of CRkHttpFile::Download: it asks the server about the file, names and opens the local file, continues
// a partial file of the same address and version with a byte range, copies the answer in chunks with the progress
// tick within the download limits (size of an unsized answer, least speed) and ends by checking that the whole file
// arrived. It lives on the stack of the Download call.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"
#include "qsa/transport/DownloadLimits.h"
#include "qsa/transport/DownloadResumeRecord.h"
#include "qsa/transport/InternetHandle.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/LocalFile.h"
#include "qsa/transport/NetworkStatistics.h"

class CRkHttpFile;

// The resume header with the bytes already in the local file, and the validator's condition on it.
inline constexpr WCHAR kRangeHeaderFormat[] = u"Range: bytes=%I64d-\r\n";
inline constexpr WCHAR kIfRangeHeaderFormat[] = u"If-Range: %s\r\n";

class CRkHttpDownload {
 public:
  CRkHttpDownload(CRkHttpFile& owner, const CString& url, const CString& targetFolder, BOOL deleteFirst,
                  CString* fileName, DWORD mode);
  CRkHttpDownload(const CRkHttpDownload&) = delete;
  CRkHttpDownload& operator=(const CRkHttpDownload&) = delete;

  // How a step's result is taken: through the end step; at once (the checks before the request and the early failures
  // of opening and emptying the file); or, after a proxy log-in in the browser succeeded, as the sign for the caller
  // to start the download again from the beginning.
  enum class Outcome { kFinish, kReturnAtOnce, kRunAgain };
  struct TStepResult {
    HRESULT result;
    Outcome outcome;
  };

  TStepResult Execute();

 private:
  // How the answer's bytes go into the local file.
  enum class Placement { kAppend, kFromStart, kRestartWithoutRange, kRefused };

  TStepResult Run();
  HRESULT PrepareTarget();
  // S_FALSE when the file is already complete.
  TStepResult OpenTarget();
  TStepResult RequestAndCopy();
  // Opens the address with the headers; FALSE when the answer's status code cannot be read.
  BOOL SendRequest(const CString& headers, DWORD& code);
  Placement PlaceAnswer(DWORD code, BOOL codeRead);
  TStepResult CopyAnswer(Placement placement);
  // Empties the file for an answer from the first byte and writes the resume note for it; FALSE when it cannot.
  BOOL StartOver();
  // Writes one chunk of read bytes within the limits of the answer; S_OK to go on reading, else the result.
  HRESULT StoreChunk(DWORD read, BOOL unsized, CDownloadLimits& limits, CRkNetworkStatistics& statistics);
  // Whether the answer gives its length (a Content-Length that parses).
  BOOL AnswerHasLength() const;
  // Whether the answer has no byte beyond those read.
  BOOL AnswerHasEnded();
  HRESULT Finish(HRESULT result);
  // A failed call takes away the file it created when no byte went into it.
  void RemoveEmptyCreatedFile();
  // The result of a download that stops before the transfer: the status query's failure, else E_FAIL.
  HRESULT StopResult() const;
  CString BuildRangeHeaders() const;

  CRkHttpFile& m_owner;
  const CString m_url;
  const CString m_targetFolder;
  const BOOL m_deleteFirst;
  CString* m_pFileName;
  const DWORD m_mode;

  std::vector<BYTE> m_buffer;
  std::unique_ptr<CRkInternetSession> m_session;
  CRkInternetHandle m_request;
  CRkLocalFile m_file;
  std::unique_ptr<CDownloadResumeRecord> m_record;
  CStringArray m_headerLines;
  CString m_fullPath;
  CString m_validator;
  HRESULT m_queryResult = E_FAIL;
  DWORD m_flags = 0;
  BOOL m_existed = FALSE;
  // The file did not exist before this call: it is removed again when the call fails before any byte arrived.
  BOOL m_createdHere = FALSE;
  BOOL m_resume = FALSE;
};
