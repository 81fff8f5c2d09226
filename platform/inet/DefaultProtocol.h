// The default protocol of http and https under the URL monikers: one request through the Internet functions (the
// bind information's verb, POST data, user agent and header lines), whose body it hands on piece by piece as it
// arrives. Start sends the request and reports the answer's Content-Type text; the binding that drives it calls
// Pump to wait for the next piece, which the protocol announces with Switch and reports with ReportData when the
// binding gives it back through Continue. Read answers E_PENDING while the piece at hand is used up.
#pragma once

#include <memory>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/inet/InternetProtocol.h"
#include "platform/inet/WinInetTypes.h"

namespace platform::inet {

class CookieJar;

class DefaultProtocol final
    : public ComObject<DefaultProtocol, Answers<IInternetProtocolRoot, IInternetProtocol>, IInternetProtocol> {
 public:
  // Bytes asked of the Internet functions for one piece.
  static constexpr DWORD kPieceBytes = 16 * 1024;

  // The request's session keeps its cookies in the jar; in the process's when it is empty.
  explicit DefaultProtocol(std::shared_ptr<CookieJar> cookieJar);

  HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                                  HANDLE_PTR reserved) override;
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override;
  HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override;
  HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override;
  HRESULT STDMETHODCALLTYPE Suspend() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

  // Waits for the next piece of the body (or its end) and announces it with Switch; false when the body has
  // already ended or no request runs.
  bool Pump();
  // The answer's status code (0 without an answer), the address it came from after redirects, and the Internet
  // functions' error when the request or the body failed (ERROR_SUCCESS otherwise).
  DWORD Status() const { return m_status; }
  const std::u16string& FinalUrl() const { return m_finalUrl; }
  const std::u16string& ContentType() const { return m_contentType; }
  DWORD Error() const { return m_error; }

 private:
  ~DefaultProtocol() override;

  DWORD SendRequest(const std::u16string& url, IInternetBindInfo* bindInfo);
  void ReadAnswerHead();
  void CloseHandles();

  std::shared_ptr<CookieJar> m_cookieJar;
  CComPtr<IInternetProtocolSink> m_sink;
  HINTERNET m_session = nullptr;
  HINTERNET m_connection = nullptr;
  HINTERNET m_request = nullptr;
  DWORD m_status = 0;
  DWORD m_error = 0;
  std::u16string m_finalUrl;
  std::u16string m_contentType;
  ULONG m_contentLength = 0;
  // The piece at hand and how much of it Read has handed out.
  std::string m_piece;
  size_t m_pieceTaken = 0;
  ULONG m_received = 0;
  bool m_firstReported = false;
  bool m_ended = false;
  bool m_endReported = false;
};

}  // namespace platform::inet
