// The object behind an HTTP request handle (HttpOpenRequestW, InternetOpenUrlW): what the caller set up (verb,
// object, version, referrer, accept types, flags, header lines), the sending of the request with its redirects, the
// streamed request body, and the response with its body as it arrives. One call at a time works on a request: a
// second thread waits for the first, and a call made from inside a running one (by a window procedure while the
// thread's messages are dispatched) fails with ERROR_INTERNET_INCORRECT_HANDLE_STATE, except the queries, adding
// header lines and the closing of the handle.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/HttpHeaders.h"
#include "platform/inet/HttpTransfer.h"
#include "platform/inet/InternetConnection.h"
#include "platform/inet/InternetHandles.h"
#include "platform/inet/WaitPump.h"

namespace platform::inet {

struct RequestSetup {
  std::u16string verb = u"GET";
  std::u16string object = u"/";
  bool http10 = false;
  std::u16string referrer;
  std::vector<std::u16string> acceptTypes;
  DWORD flags = 0;
};

class RequestObject : public InternetObject {
 public:
  // The most redirects one send follows.
  static constexpr int kMaxRedirects = 10;
  // The most bytes of a redirect answer's body read (and dropped) to keep its connection; a longer body closes it.
  static constexpr size_t kMaxRedirectBodyBytes = 64 * 1024;
  // How long one wait for the network lasts before the thread's messages are dispatched again.
  static constexpr int kWaitSliceMs = 10;

  // parent is the handle the request hangs below (its connection, or the session for InternetOpenUrlW).
  RequestObject(std::shared_ptr<InternetObject> parent, std::shared_ptr<ConnectObject> connection, RequestSetup setup,
                DWORD_PTR context);
  ~RequestObject() override;

  // The operations of the request calls: each answers ERROR_SUCCESS or the error.
  DWORD AddHeaders(std::u16string_view text, DWORD modifiers);
  DWORD Send(std::u16string_view headers, const void* optional, DWORD optionalLength);
  // The same with a body the request shares rather than copies (null: none).
  DWORD Send(std::u16string_view headers, std::shared_ptr<const std::string> body);
  DWORD SendStreamed(std::u16string_view headers, const void* initial, DWORD initialLength, DWORD total);
  DWORD Write(const void* data, DWORD size, DWORD* written);
  DWORD End();
  DWORD Read(void* buffer, DWORD size, DWORD* read);
  DWORD QueryAvailable(DWORD* available);

  // What the queries read; safe from any thread and from inside a running call.
  bool Response(ResponseHead* head) const;
  // The request headers: as they went out once the request was sent, else as they stand; *requestLine is the
  // request's first line.
  HttpHeaderList RequestHeaders(std::string* requestLine) const;
  std::u16string Url() const;
  std::u16string Verb() const;
  bool Secure() const;

 private:
  enum class State { kOpen, kWriting, kReceiving, kDone, kFailed };
  enum class Wait { kHeaders, kSending, kBody };
  class Busy;

  // Where the current hop goes.
  struct Target {
    bool secure = false;
    std::u16string host;
    INTERNET_PORT port = 0;
    // Path and query, as written by the caller or the Location header.
    std::u16string path;
  };

  Target InitialTarget() const;
  DWORD BeginSend(std::u16string_view headers);
  DWORD EndSend(DWORD error);
  DWORD WriteBody(const void* data, DWORD size, DWORD* written);
  DWORD AwaitBody();
  DWORD StartHop();
  DWORD AwaitResponse();
  DWORD FollowRedirects();
  void DrainBody();
  DWORD Drive(const std::function<bool()>& done, Wait wait);
  bool TimedOut(Wait wait) const;
  void DeliverEvents();
  TransferSpec BuildSpec() const;
  std::vector<std::string> WireHeaders(const Target& target) const;
  void KeepResponse();
  void ReleaseTransfer();
  // The pool key of the request's first hop.
  std::string PoolKeyOf(const TransferSpec& spec) const;
  static std::u16string UrlOf(const Target& target);
  bool SameServer() const;
  State CurrentState() const;
  void SetState(State state);

  const std::shared_ptr<ConnectObject> connection_;
  const RequestSetup setup_;
  WaitPump pump_;

  // Guards busy_, busyThread_ and everything a query reads: state_, headers_, response_, haveResponse_,
  // sentHeaders_ and target_.
  mutable std::mutex lock_;
  std::condition_variable idle_;
  bool busy_ = false;
  std::thread::id busyThread_;
  State state_ = State::kOpen;
  HttpHeaderList headers_;
  ResponseHead response_;
  bool haveResponse_ = false;
  std::string sentHeaders_;
  Target target_;

  // Used only by the call that holds the request busy.
  std::string method_;
  TransferSpec::Body body_ = TransferSpec::Body::kNone;
  std::shared_ptr<const std::string> memoryBody_;
  uint64_t uploadTotal_ = 0;
  uint64_t uploadWritten_ = 0;
  int redirects_ = 0;
  // The error that cut the response body short, answered to every later read.
  DWORD bodyError_ = 0;
  bool dropCredentials_ = false;
  std::string poolKey_;
  std::shared_ptr<CurlConnectionCache> cache_;
  std::unique_ptr<HttpTransfer> transfer_;
};

// HttpSendRequestW for callers of this layer that hold their body already: the request shares it, so a large
// upload is not copied once more for the send.
BOOL SendRequestWithBody(HINTERNET request, std::u16string_view headers, std::shared_ptr<const std::string> body);

}  // namespace platform::inet
