/*
 * Runs one HTTP exchange on a libcurl easy handle that the calling thread steps forward. Start
 * configures the handle and joins it to the cache's multi handle; repeated Perform calls then let
 * libcurl call back into the object with header lines, body bytes and requests for upload data.
 * Received body bytes wait in a window until Take removes them, while upload bytes come from a
 * shared string or from the buffer last given to Offer. A full window or an empty offer pauses
 * that direction, and the next Perform resumes it. Callbacks queue status events, which TakeEvents
 * hands over in order.
 */
#include "platform/inet/HttpTransfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetOptions.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace platform::inet {

namespace {

// The body window is compacted once this many bytes at its front have been read.
constexpr size_t kCompactAfterBytes = 64 * 1024;

// A text shorter than the prefix is simply unequal, since substr clips its length: "HT" does not
// start with "HTTP/".
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Compares whole names without regard to case, so an "Accept-Language" line does not count as
// "Accept". Lines that do not split into a header are skipped.
bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    HttpHeader header;
    if (SplitHeaderLine(line, &header) && EqualsNoCase(header.name, name)) return true;
  }
  return false;
}

// "HTTP/1.1 200 OK" into its parts; false for a line that is no status line.
bool ParseStatusLine(std::string_view line, ResponseHead* head) {
  // For "HTTP/1.1 404 Not Found" the space is at 8, so the version is "HTTP/1.1", the status 404
  // and the text "Not Found".
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view rest = line.substr(space + 1);
  size_t digits = 0;
  while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // Until this check has passed nothing is written to head, so a malformed line leaves the earlier
  // contents alone. It also guarantees that stoul below gets three digits and cannot throw.
  if (digits != 3) return false;
  head->statusLine = std::string(line);
  head->version = std::string(line.substr(0, space));
  head->status = static_cast<DWORD>(std::stoul(std::string(rest.substr(0, 3))));
  // The reason phrase may be missing: "HTTP/1.1 200" leaves text empty, and substr(1) on it would
  // throw.
  const std::string_view text = rest.substr(3);
  head->statusText = std::string(text.empty() ? text : text.substr(1));
  // Each status line starts a fresh header list, so fields of an interim answer do not mix with
  // those of the answer after it.
  head->headers.Clear();
  return true;
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<CurlConnectionCache> cache) : cache_(std::move(cache)) {}

// The observer goes first, because removing a running handle can close its socket and that must
// not be reported to an object being destroyed. The handle must leave the multi handle before
// easy_ frees it.
HttpTransfer::~HttpTransfer() {
  cache_->SetObserver(nullptr);
  if (added_) curl_multi_remove_handle(cache_->Multi(), easy_.get());
}

// Call once, before Perform. The body fields are stored before the handle is added because the
// callbacks read them, and the observer is set by then so that no socket opening is missed. If
// adding fails, added_ stays false and the destructor does not try to remove the handle.
DWORD HttpTransfer::Start(const TransferSpec& spec) {
  easy_.reset(curl_easy_init());
  if (easy_ == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  body_ = spec.body;
  memoryBody_ = spec.memoryBody;
  bodyLength_ = spec.bodyLength;
  host_ = spec.host;
  url_ = spec.url;
  SetOptions(spec);
  cache_->Adopt(easy_.get());
  cache_->SetObserver(this);
  // Starts the idle clock now, so time before the first byte counts from here and not from tick
  // zero.
  Touch();
  if (curl_multi_add_handle(cache_->Multi(), easy_.get()) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
  added_ = true;
  return ERROR_SUCCESS;
}

// libcurl copies the string options, so spec need not outlive the call. The error buffer and the
// header list are used in place and therefore belong to this object.
void HttpTransfer::SetOptions(const TransferSpec& spec) {
  CURL* easy = easy_.get();
  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_SHARE, spec.share);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, spec.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if (spec.body != TransferSpec::Body::kNone) {
    // Upload mode makes libcurl pull the body through ReadCallback, but would name the method PUT.
    // CUSTOMREQUEST puts the caller's verb in its place, and the size becomes Content-Length.
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(spec.bodyLength));
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  } else if (spec.method == "HEAD") {
    // Merely renaming the method to HEAD would leave libcurl waiting for a body that the server
    // does not send.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (spec.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  }

  curl_slist* list = nullptr;
  for (const std::string& line : spec.headerLines) list = curl_slist_append(list, line.c_str());
  // libcurl's own defaults that a request of these functions does not send unless asked to.
  if (!HasHeader(spec.headerLines, "Accept")) list = curl_slist_append(list, "Accept:");
  // A name with nothing after the colon removes libcurl's own header. Left in, Expect could hold
  // an upload back while libcurl waits for a 100 answer.
  if (!HasHeader(spec.headerLines, "Expect")) list = curl_slist_append(list, "Expect:");
  // HTTP/1.0 closes the connection after each answer unless both sides agree to keep it. A
  // Connection line from the caller takes precedence.
  if (spec.http10 && !HasHeader(spec.headerLines, "Connection")) list = curl_slist_append(list, "Connection: Keep-Alive");
  headerList_.reset(list);
  // libcurl keeps only the pointer, so headerList_ must own the list for as long as the handle
  // uses it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::HeaderCallback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::WriteCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &HttpTransfer::ReadCallback);
  curl_easy_setopt(easy, CURLOPT_READDATA, this);
  curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &HttpTransfer::SeekCallback);
  curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::PrereqCallback);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &HttpTransfer::DebugCallback);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
  // DebugCallback is called only in verbose mode, and it is the source of the request headers as
  // actually sent.
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);

  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, spec.verifyPeer ? 1L : 0L);
  // 2 makes libcurl match the certificate's name against the host; 0 turns that check off.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, spec.verifyHost ? 2L : 0L);
  if (!spec.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, spec.caFile.c_str());

  // Set even when empty: an empty string forces a direct connection, whereas leaving the option
  // out would let libcurl take a proxy from the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());
  if (!spec.proxyUserName.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, spec.proxyUserName.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, spec.proxyPassword.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  if (!spec.userName.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, spec.userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, spec.password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  if (HasTimeLimit(spec.connectTimeout)) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(spec.connectTimeout));
  }
}

// Pauses are lifted first, so that room made by Take or bytes given to Offer are used in this same
// step. After the exchange has finished, further calls do nothing.
void HttpTransfer::Perform() {
  if (finished_) return;
  ApplyPause();
  if (const std::optional<CURLcode> result = cache_->Perform(easy_.get())) Finish(*result);
}

// Receiving resumes once the window is below its limit: at 262144 buffered bytes it stays paused,
// and taking one byte is enough. Sending resumes when bytes are on offer or the upload has ended,
// as OnRead must run once more to signal the end.
void HttpTransfer::ApplyPause() {
  const bool resumeReceive = receivePaused_ && Buffered() < kBodyWindowBytes;
  const bool resumeSend = sendPaused_ && (OfferedLeft() > 0 || uploadEnded_);
  if (!resumeReceive && !resumeSend) return;
  if (resumeReceive) receivePaused_ = false;
  if (resumeSend) sendPaused_ = false;
  // The call sets both directions at once, so one that is still paused has to be named again. The
  // flags are cleared beforehand because libcurl may run callbacks inside this call, and those may
  // pause again.
  curl_easy_pause(easy_.get(), (receivePaused_ ? CURLPAUSE_RECV : 0) | (sendPaused_ ? CURLPAUSE_SEND : 0));
}

void HttpTransfer::Finish(CURLcode result) {
  finished_ = true;
  long verifyResult = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_SSL_VERIFYRESULT, &verifyResult);
  // An error found by the callbacks wins, since libcurl would report it only as a failed write. A
  // transfer that libcurl calls successful still fails here if no final header block arrived.
  if (abortError_ != 0) {
    error_ = abortError_;
  } else if (result != CURLE_OK) {
    error_ = InternetErrorFromCurl(result, verifyResult);
  } else if (!headersDone_) {
    error_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
  }
  errorText_ = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result);
}

std::string HttpTransfer::RedirectUrl() const {
  const HttpHeader* location = head_.headers.Find("Location");
  if (location == nullptr || location->value.empty()) return {};
  // libcurl works the target out only once the whole answer is in; the header is here as soon as the head is.
  CURLU* url = curl_url();
  std::string target;
  char* resolved = nullptr;
  if (url != nullptr && curl_url_set(url, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location->value.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) ==
          CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &resolved, 0) == CURLUE_OK) {
    target = resolved;
  }
  curl_free(resolved);
  curl_url_cleanup(url);
  return target;
}

size_t HttpTransfer::Take(void* out, size_t max) {
  const size_t count = std::min(max, Buffered());
  std::memcpy(out, window_.data() + windowStart_, count);
  windowStart_ += count;
  // Erasing the front on every read would move the remaining bytes each time. Reads of 60000 and
  // then 6000 bytes from a larger window move only the start at first; at 66000, past the 65536
  // limit, the front is erased.
  if (windowStart_ == window_.size()) {
    window_.clear();
    windowStart_ = 0;
  } else if (windowStart_ >= kCompactAfterBytes) {
    window_.erase(0, windowStart_);
    windowStart_ = 0;
  }
  return count;
}

// Only the pointer is kept, and a new offer replaces whatever was left of the previous one. Read
// OfferedLeft before Withdraw to learn how much libcurl did not take.
void HttpTransfer::Offer(const void* data, size_t size) {
  offered_ = static_cast<const unsigned char*>(data);
  offeredSize_ = size;
  offeredTaken_ = 0;
}

void HttpTransfer::Withdraw() {
  offered_ = nullptr;
  offeredSize_ = 0;
  offeredTaken_ = 0;
}

// Swapping empties the queue, so each event is handed out once.
std::vector<StatusEvent> HttpTransfer::TakeEvents() {
  std::vector<StatusEvent> events;
  events.swap(events_);
  return events;
}

// libcurl has already resolved the name by the time it opens a socket, so the resolving, resolved
// and connecting events are queued together here. The address is kept for the connected event in
// PrereqCallback. Lengths include the terminator: a host of two characters gives 6 bytes.
void HttpTransfer::OnSocketOpened(const curl_sockaddr& address) {
  newConnection_ = true;
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = address.family == AF_INET6
                        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address.addr)->sin6_addr)
                        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address.addr)->sin_addr);
  inet_ntop(address.family, raw, text, sizeof text);
  peerAddress_ = text;
  peerFamily_ = static_cast<USHORT>(address.family);
  const std::u16string host = Utf8ToUtf16(host_);
  Push(INTERNET_STATUS_RESOLVING_NAME, host.c_str(), (host.size() + 1) * sizeof(char16_t));
  Push(INTERNET_STATUS_NAME_RESOLVED, peerAddress_.c_str(), peerAddress_.size() + 1);
  StatusSocketAddress socketAddress{peerFamily_, {}};
  std::strncpy(socketAddress.address, peerAddress_.c_str(), sizeof socketAddress.address - 1);
  Push(INTERNET_STATUS_CONNECTING_TO_SERVER, &socketAddress, sizeof socketAddress);
}

void HttpTransfer::OnSocketClosed() {
  // The exchange's events end with its result; a socket closed later is not reported.
  if (finished_) return;
  Push(INTERNET_STATUS_CLOSING_CONNECTION, nullptr, 0);
  Push(INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0);
}

// Stripping the line end turns the blank line that closes a header block into an empty view.
// Returning anything but the full byte count makes libcurl abort the transfer.
size_t HttpTransfer::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const size_t result = static_cast<HttpTransfer*>(self)->OnHeaderLine(line);
  return result == 0 ? 0 : size * count;
}

size_t HttpTransfer::OnHeaderLine(std::string_view line) {
  Touch();
  // The 2 stands for the line end already stripped, and the sum runs over interim answers too.
  headerBytes_ += line.size() + 2;
  if (line.size() > HttpHeaderList::kMaxLineBytes) {
    abortError_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
  }
  if (!receiving_) {
    receiving_ = true;
    Push(INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
  }
  if (StartsWith(line, "HTTP/")) {
    if (!ParseStatusLine(line, &head_)) abortError_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return abortError_ == 0 ? 1 : 0;
  }
  if (line.empty()) {
    // The end of a header block: an interim answer (1xx) is followed by the real one.
    if (head_.status >= 200 || head_.status == 101) {
      headersDone_ = true;
      PushNumber(INTERNET_STATUS_RESPONSE_RECEIVED, static_cast<DWORD>(headerBytes_));
    }
    return 1;
  }
  // A line that starts with a blank continues the previous header's value.
  if (line.front() == ' ' || line.front() == '\t') {
    if (!head_.headers.ContinueLast(line)) abortError_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return abortError_ == 0 ? 1 : 0;
  }
  HttpHeader header;
  // A line that is no header is passed over, as servers send such lines now and then.
  if (SplitHeaderLine(line, &header) && !head_.headers.Append(std::move(header))) {
    abortError_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
  }
  return 1;
}

size_t HttpTransfer::WriteCallback(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->OnBody(data, size * count);
}

size_t HttpTransfer::OnBody(const char* data, size_t size) {
  // A chunk is taken whole or refused whole, so the window may pass its limit by one chunk. After
  // a pause libcurl delivers the refused chunk again, so nothing is lost.
  if (Buffered() >= kBodyWindowBytes) {
    receivePaused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  window_.append(data, size);
  Touch();
  return size;
}

size_t HttpTransfer::ReadCallback(char* buffer, size_t size, size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->OnRead(buffer, size * count);
}

// From memory, bodySent_ is the read position: 100000 bytes asked for in pieces of 65536 go out as
// 65536, 34464 and then 0. For a streamed body, an empty offer pauses sending unless EndUpload was
// called, because returning 0 would tell libcurl that the body is complete.
size_t HttpTransfer::OnRead(char* buffer, size_t size) {
  uploadWanted_ = true;
  size_t count = 0;
  if (body_ == TransferSpec::Body::kMemory) {
    const size_t offset = static_cast<size_t>(bodySent_);
    count = std::min(size, memoryBody_->size() - std::min(offset, memoryBody_->size()));
    std::memcpy(buffer, memoryBody_->data() + offset, count);
  } else {
    if (OfferedLeft() == 0) {
      if (uploadEnded_) return 0;
      sendPaused_ = true;
      return CURL_READFUNC_PAUSE;
    }
    count = std::min(size, OfferedLeft());
    std::memcpy(buffer, offered_ + offeredTaken_, count);
    offeredTaken_ += count;
  }
  bodySent_ += count;
  Touch();
  CheckRequestSent();
  return count;
}

// libcurl rewinds when it has to send the body again, for example after a reused connection turned
// out dead. Memory can be read again from any offset up to its length, but streamed bytes already
// taken are gone.
int HttpTransfer::SeekCallback(void* self, curl_off_t offset, int origin) {
  HttpTransfer* transfer = static_cast<HttpTransfer*>(self);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  // A streamed body can start over only while none of it has been taken.
  if (transfer->body_ == TransferSpec::Body::kStream && (offset != 0 || transfer->bodySent_ != 0)) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  if (transfer->body_ == TransferSpec::Body::kMemory && static_cast<uint64_t>(offset) > transfer->bodyLength_) {
    return CURL_SEEKFUNC_FAIL;
  }
  transfer->bodySent_ = static_cast<uint64_t>(offset);
  // Lets the sent notification be queued again once the repeated body is out.
  transfer->requestSent_ = false;
  return CURL_SEEKFUNC_OK;
}

// Runs when the connection is ready and before the request goes out. On a reused connection no
// socket was opened, so only the sending event is queued.
int HttpTransfer::PrereqCallback(void* self, char*, char*, int, int) {
  HttpTransfer* transfer = static_cast<HttpTransfer*>(self);
  transfer->connected_ = true;
  transfer->Touch();
  if (transfer->newConnection_) {
    StatusSocketAddress socketAddress{transfer->peerFamily_, {}};
    std::strncpy(socketAddress.address, transfer->peerAddress_.c_str(), sizeof socketAddress.address - 1);
    transfer->Push(INTERNET_STATUS_CONNECTED_TO_SERVER, &socketAddress, sizeof socketAddress);
  }
  transfer->Push(INTERNET_STATUS_SENDING_REQUEST, nullptr, 0);
  return CURL_PREREQFUNC_OK;
}

int HttpTransfer::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
  if (type == CURLINFO_HEADER_OUT) static_cast<HttpTransfer*>(self)->OnHeadersOut(data, size);
  return 0;
}

void HttpTransfer::OnHeadersOut(const char* data, size_t size) {
  // A repeated request replaces the earlier header text.
  sentHeaders_.assign(data, std::min(size, kMaxSentHeaderBytes));
  headersOut_ = true;
  Touch();
  CheckRequestSent();
}

// Called after headers and after each body piece, since either can be the last to complete. It
// queues the event once both are done: 300 header bytes and 1000 body bytes report 1300.
void HttpTransfer::CheckRequestSent() {
  if (requestSent_ || !headersOut_) return;
  if (body_ != TransferSpec::Body::kNone && bodySent_ < bodyLength_) return;
  requestSent_ = true;
  PushNumber(INTERNET_STATUS_REQUEST_SENT, static_cast<DWORD>(sentHeaders_.size() + bodySent_));
}

// The bytes are copied, so callers may pass locals. Null is allowed with length 0 and gives empty
// information.
void HttpTransfer::Push(DWORD status, const void* information, size_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(information);
  events_.push_back(StatusEvent{status, std::vector<unsigned char>(bytes, bytes + length)});
}

void HttpTransfer::PushNumber(DWORD status, DWORD number) { Push(status, &number, sizeof number); }

void HttpTransfer::Touch() { lastActivity_ = GetTickCount64(); }

}  // namespace platform::inet
