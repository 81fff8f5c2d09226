// One attempt of an upload: opens the request, puts the form parts and headers on it, streams the form parts and
// the file in chunks with progress, ends the request and collects the answer with its status. What the answer
// means (success, re-send, failure) is decided by the caller once the attempt's handles are closed.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/InternetHandle.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/UploadSourceFile.h"

// Row 2 of the default file part: the form field "userfile" with the file name as plain text, in which '"', CR and
// LF are escaped as %22, %0D and %0A, so that a name can neither end the header line nor add one.
CString FormatUploadFileDisposition(const CString& fileName);

class CRkUploadExchange {
 public:
  // The file's transfer status already holds the file name and bytes total of this attempt.
  CRkUploadExchange(CRkHttpFile& file, const CString& url, BOOL multipart, const CString& contentType, DWORD mode);
  CRkUploadExchange(const CRkUploadExchange&) = delete;
  CRkUploadExchange& operator=(const CRkUploadExchange&) = delete;

  // Sends the source's bytes from its read position to the end of the transfer's bytes total. The Internet
  // layer's failures raise CInternetException; other failures are the result (E_FAIL, a progress slot's failure,
  // the answer stream's or its cap's error).
  HRESULT Run(CRkUploadSourceFile& source);

  // TRUE once every byte of the body has been handed to the layer.
  BOOL IsBodySent() const { return m_bodySent; }
  DWORD GetStatus() const { return m_status; }
  // The Location of a 301 to 303 answer, else empty.
  const CString& GetRedirectTarget() const { return m_redirectTarget; }
  // The answer body, positioned at its end; null until it has been read.
  IStream* GetAnswer() const { return m_answer; }

 private:
  HRESULT OpenRequest();
  HRESULT AddRequestHeaders();
  BOOL AddHeader(const CString& line, BOOL logged);
  void StartRequest(ULONGLONG bodyLength);
  void WriteText(const CString& text);
  void WriteBytes(const void* bytes, DWORD size);
  HRESULT SendFile(CRkUploadSourceFile& source, DWORD bufferSize);
  HRESULT ReceiveAnswer(DWORD bufferSize);
  ULONGLONG GetBodyLength() const;

  CRkHttpFile& m_file;
  const CString m_url;
  const BOOL m_multipart;
  const CString m_contentType;
  const DWORD m_mode;
  CRkInternetSession m_session;
  CRkInternetHandle m_connection;
  CRkInternetHandle m_request;
  BOOL m_bodySent = FALSE;
  DWORD m_status = 0;
  CString m_redirectTarget;
  CComPtr<IStream> m_answer;
};
