// One HTTP exchange (one request, one response) over a libcurl easy handle on a connection cache. The calling thread
// drives it step by step; it keeps the response head, a bounded window of body bytes (libcurl is paused while the
// window is full, so an unread body never piles up in memory), takes a streamed request body piece by piece from the
// caller, and records the status notifications the exchange gives rise to for the request to pass on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/inet/CurlEngine.h"
#include "platform/inet/HttpHeaders.h"
#include "platform/types/BaseTypes.h"

namespace platform::inet {

struct TransferSpec {
  enum class Body { kNone, kMemory, kStream };

  std::string url;
  // The server name as the request names it, for INTERNET_STATUS_RESOLVING_NAME.
  std::string host;
  std::string method;
  Body body = Body::kNone;
  std::shared_ptr<const std::string> memoryBody;
  uint64_t bodyLength = 0;
  // Every header line of the request ("name: value"), besides Host and Content-Length, which libcurl writes.
  std::vector<std::string> headerLines;
  bool http10 = false;
  bool verifyPeer = true;
  bool verifyHost = true;
  // A CA file trusted besides the system's, or empty.
  std::string caFile;
  // The proxy URL, or empty for a direct connection.
  std::string proxy;
  std::string userName;
  std::string password;
  std::string proxyUserName;
  std::string proxyPassword;
  DWORD connectTimeout = 0;
  CURLSH* share = nullptr;
};

struct ResponseHead {
  std::string statusLine;
  std::string version;
  DWORD status = 0;
  std::string statusText;
  HttpHeaderList headers;
};

struct StatusEvent {
  DWORD status;
  std::vector<unsigned char> information;
};

class HttpTransfer final : private SocketObserver {
 public:
  // Body bytes kept for the reader before libcurl is paused.
  static constexpr size_t kBodyWindowBytes = 256 * 1024;
  // The longest request header block kept for the request-header queries.
  static constexpr size_t kMaxSentHeaderBytes = 64 * 1024;

  explicit HttpTransfer(std::shared_ptr<CurlConnectionCache> cache);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Sets the exchange up and starts it: ERROR_SUCCESS or the error.
  DWORD Start(const TransferSpec& spec);
  // Does what libcurl can do now, without waiting.
  void Perform();
  // Waits up to waitMs for the network.
  void Wait(int waitMs) { cache_->Wait(waitMs); }

  bool Finished() const { return finished_; }
  // The exchange's error once it finished, ERROR_SUCCESS when it went well.
  DWORD Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }
  // Whether the connection is up (libcurl is about to send or has sent the request).
  bool Connected() const { return connected_; }
  bool RequestSent() const { return requestSent_; }
  bool HeadersDone() const { return headersDone_; }
  const ResponseHead& Head() const { return head_; }
  // The absolute target of the response's Location header, or empty.
  std::string RedirectUrl() const;
  const std::string& SentHeaders() const { return sentHeaders_; }

  size_t Buffered() const { return window_.size() - windowStart_; }
  // Moves up to max buffered body bytes to out.
  size_t Take(void* out, size_t max);

  // A streamed body: the caller's bytes, valid until Withdraw, handed to libcurl as it asks for them.
  void Offer(const void* data, size_t size);
  size_t OfferedLeft() const { return offeredSize_ - offeredTaken_; }
  void Withdraw();
  // No more bytes of the streamed body will come.
  void EndUpload() { uploadEnded_ = true; }
  bool UploadWanted() const { return uploadWanted_; }

  // The platform tick count when a byte last went out or came in.
  ULONGLONG LastActivity() const { return lastActivity_; }
  std::vector<StatusEvent> TakeEvents();

 private:
  void OnSocketOpened(const curl_sockaddr& address) override;
  void OnSocketClosed() override;

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
  static int SeekCallback(void* self, curl_off_t offset, int origin);
  static int PrereqCallback(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);
  static int DebugCallback(CURL* easy, curl_infotype type, char* data, size_t size, void* self);

  void SetOptions(const TransferSpec& spec);
  size_t OnHeaderLine(std::string_view line);
  size_t OnBody(const char* data, size_t size);
  size_t OnRead(char* buffer, size_t size);
  void OnHeadersOut(const char* data, size_t size);
  void CheckRequestSent();
  void ApplyPause();
  void Finish(CURLcode result);
  void Push(DWORD status, const void* information, size_t length);
  void PushNumber(DWORD status, DWORD number);
  void Touch();

  std::shared_ptr<CurlConnectionCache> cache_;
  // What the easy handle points at comes first, so that it outlives the handle.
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  CurlList headerList_;
  CurlEasy easy_;
  bool added_ = false;
  TransferSpec::Body body_ = TransferSpec::Body::kNone;
  std::shared_ptr<const std::string> memoryBody_;
  uint64_t bodyLength_ = 0;
  std::string host_;
  std::string url_;

  bool finished_ = false;
  DWORD error_ = 0;
  std::string errorText_;
  // An error of our own that ended the exchange (a response over the caps), reported instead of libcurl's.
  DWORD abortError_ = 0;

  bool newConnection_ = false;
  std::string peerAddress_;
  USHORT peerFamily_ = 0;
  bool connected_ = false;
  bool headersOut_ = false;
  bool requestSent_ = false;
  bool receiving_ = false;
  bool headersDone_ = false;
  size_t headerBytes_ = 0;
  std::string sentHeaders_;
  ResponseHead head_;

  std::string window_;
  size_t windowStart_ = 0;
  bool receivePaused_ = false;

  const unsigned char* offered_ = nullptr;
  size_t offeredSize_ = 0;
  size_t offeredTaken_ = 0;
  bool uploadEnded_ = false;
  bool uploadWanted_ = false;
  bool sendPaused_ = false;
  uint64_t bodySent_ = 0;

  ULONGLONG lastActivity_ = 0;
  std::vector<StatusEvent> events_;
};

}  // namespace platform::inet
