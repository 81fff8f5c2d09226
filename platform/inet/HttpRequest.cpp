#include "platform/inet/HttpRequest.h"

#include <charconv>
#include <cstdlib>

#include "platform/inet/CookieJar.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetProcess.h"
#include "platform/inet/UrlCrack.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace platform::inet {

namespace {

// The most accept types a request takes.
constexpr size_t kMaxAcceptTypes = 64;

bool IsRedirectStatus(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::u16string PathOf(const std::u16string& object) {
  if (object.empty()) return u"/";
  return object.front() == u'/' ? object : u"/" + object;
}

}  // namespace

// Holds the request for one call; see the header for who waits and who is refused.
class RequestObject::Busy {
 public:
  explicit Busy(RequestObject& request) : request_(request) {
    std::unique_lock<std::mutex> guard(request_.lock_);
    if (request_.busy_ && request_.busyThread_ == std::this_thread::get_id()) {
      error_ = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
      return;
    }
    request_.idle_.wait(guard, [this] { return !request_.busy_; });
    if (request_.Closed()) {
      error_ = ERROR_INVALID_HANDLE;
      return;
    }
    request_.busy_ = true;
    request_.busyThread_ = std::this_thread::get_id();
    held_ = true;
  }
  ~Busy() {
    if (!held_) return;
    {
      std::lock_guard<std::mutex> guard(request_.lock_);
      request_.busy_ = false;
      request_.busyThread_ = std::thread::id();
    }
    request_.idle_.notify_all();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

  DWORD Error() const { return error_; }

 private:
  RequestObject& request_;
  DWORD error_ = ERROR_SUCCESS;
  bool held_ = false;
};

RequestObject::RequestObject(std::shared_ptr<InternetObject> parent, std::shared_ptr<ConnectObject> connection,
                             RequestSetup setup, DWORD_PTR context)
    : InternetObject(HandleKind::kRequest, std::move(parent), context), connection_(std::move(connection)),
      setup_(std::move(setup)) {
  InternetOptions options = Options();
  const InternetOptions connectionOptions = connection_->Options();
  options.userName = connectionOptions.userName;
  options.password = connectionOptions.password;
  // Only a caller who sets them on the request itself relaxes the certificate check.
  options.securityFlags = 0;
  SetOptions(options);
  target_ = InitialTarget();
  method_ = WireFromWide(setup_.verb);
}

RequestObject::~RequestObject() { ReleaseTransfer(); }

RequestObject::Target RequestObject::InitialTarget() const {
  Target target;
  target.secure = (setup_.flags & INTERNET_FLAG_SECURE) != 0;
  target.host = connection_->Server();
  target.port = connection_->Port() != INTERNET_INVALID_PORT_NUMBER
                    ? connection_->Port()
                    : DefaultPort(target.secure ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_HTTP);
  target.path = PathOf(setup_.object);
  return target;
}

DWORD RequestObject::AddHeaders(std::u16string_view text, DWORD modifiers) {
  std::vector<HttpHeader> parsed;
  if (const DWORD error = ParseRequestHeaderText(text, &parsed); error != ERROR_SUCCESS) return error;
  std::lock_guard<std::mutex> guard(lock_);
  HttpHeaderList merged = headers_;
  for (const HttpHeader& header : parsed) {
    if (const DWORD error = merged.Merge(header, modifiers); error != ERROR_SUCCESS) return error;
  }
  headers_ = std::move(merged);
  return ERROR_SUCCESS;
}

DWORD RequestObject::Send(std::u16string_view headers, const void* optional, DWORD optionalLength) {
  return Send(headers, optional == nullptr ? nullptr
                                           : std::make_shared<const std::string>(static_cast<const char*>(optional),
                                                                                 optionalLength));
}

DWORD RequestObject::Send(std::u16string_view headers, std::shared_ptr<const std::string> body) {
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  if (const DWORD error = BeginSend(headers); error != ERROR_SUCCESS) return error;
  if (body != nullptr || method_ == "POST" || method_ == "PUT") {
    body_ = TransferSpec::Body::kMemory;
    memoryBody_ = body != nullptr ? std::move(body) : std::make_shared<const std::string>();
    uploadTotal_ = memoryBody_->size();
  }
  DWORD error = StartHop();
  if (error == ERROR_SUCCESS) error = AwaitResponse();
  if (error == ERROR_SUCCESS) error = FollowRedirects();
  return EndSend(error);
}

DWORD RequestObject::SendStreamed(std::u16string_view headers, const void* initial, DWORD initialLength,
                                  DWORD total) {
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  if (const DWORD error = BeginSend(headers); error != ERROR_SUCCESS) return error;
  uint64_t length = total;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (const HttpHeader* declared = headers_.Find("Content-Length")) {
      const char* end = declared->value.data() + declared->value.size();
      if (std::from_chars(declared->value.data(), end, length).ptr != end || declared->value.empty()) {
        return ERROR_HTTP_INVALID_HEADER;
      }
    }
  }
  if (initialLength > length) return ERROR_INVALID_PARAMETER;
  body_ = TransferSpec::Body::kStream;
  uploadTotal_ = length;
  DWORD error = StartHop();
  if (error == ERROR_SUCCESS) {
    error = Drive([this] { return transfer_->UploadWanted() || transfer_->RequestSent() || transfer_->HeadersDone(); },
                  Wait::kHeaders);
  }
  if (error != ERROR_SUCCESS) return EndSend(error);
  {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = State::kWriting;
  }
  if (initial == nullptr || initialLength == 0) return ERROR_SUCCESS;
  DWORD written = 0;
  return WriteBody(initial, initialLength, &written);
}

DWORD RequestObject::Write(const void* data, DWORD size, DWORD* written) {
  *written = 0;
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  if (CurrentState() != State::kWriting) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  return WriteBody(data, size, written);
}

DWORD RequestObject::WriteBody(const void* data, DWORD size, DWORD* written) {
  if (uploadWritten_ + size > uploadTotal_) return ERROR_INVALID_PARAMETER;
  if (size == 0) return ERROR_SUCCESS;
  transfer_->Offer(data, size);
  const DWORD error = Drive([this] { return transfer_->OfferedLeft() == 0; }, Wait::kSending);
  const size_t taken = size - transfer_->OfferedLeft();
  transfer_->Withdraw();
  uploadWritten_ += taken;
  *written = static_cast<DWORD>(taken);
  if (error != ERROR_SUCCESS) return error;
  // The server ended the exchange before it took the whole body.
  return taken == size ? ERROR_SUCCESS : ERROR_INTERNET_CONNECTION_ABORTED;
}

DWORD RequestObject::End() {
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  if (CurrentState() != State::kWriting || uploadWritten_ < uploadTotal_) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  transfer_->EndUpload();
  DWORD error = AwaitResponse();
  if (error == ERROR_SUCCESS) error = FollowRedirects();
  return EndSend(error);
}

DWORD RequestObject::Read(void* buffer, DWORD size, DWORD* read) {
  *read = 0;
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  if (size == 0) return ERROR_SUCCESS;
  const DWORD error = AwaitBody();
  if (error != ERROR_SUCCESS || transfer_ == nullptr) return error;
  *read = static_cast<DWORD>(transfer_->Take(buffer, size));
  return ERROR_SUCCESS;
}

DWORD RequestObject::QueryAvailable(DWORD* available) {
  *available = 0;
  Busy busy(*this);
  if (busy.Error() != ERROR_SUCCESS) return busy.Error();
  const DWORD error = AwaitBody();
  if (error != ERROR_SUCCESS || transfer_ == nullptr) return error;
  *available = static_cast<DWORD>(transfer_->Buffered());
  return ERROR_SUCCESS;
}

DWORD RequestObject::AwaitBody() {
  switch (CurrentState()) {
    case State::kDone:
      return ERROR_SUCCESS;
    case State::kFailed:
      return bodyError_;
    case State::kReceiving:
      break;
    default:
      return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  }
  const DWORD error = Drive([this] { return transfer_->Buffered() > 0; }, Wait::kBody);
  if (transfer_->Buffered() > 0) return ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) {
    SetLastResponseInfo(error, transfer_->ErrorText());
    bodyError_ = error;
  }
  SetState(error == ERROR_SUCCESS ? State::kDone : State::kFailed);
  ReleaseTransfer();
  return error;
}

DWORD RequestObject::BeginSend(std::u16string_view headers) {
  if (IsOffline()) return ERROR_INTERNET_DISCONNECTED;
  if (!headers.empty()) {
    const DWORD error = AddHeaders(headers, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    if (error != ERROR_SUCCESS) return error;
  }
  ReleaseTransfer();
  {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = State::kOpen;
    haveResponse_ = false;
    response_ = ResponseHead{};
    sentHeaders_.clear();
    target_ = InitialTarget();
  }
  method_ = WireFromWide(setup_.verb);
  body_ = TransferSpec::Body::kNone;
  memoryBody_.reset();
  uploadTotal_ = 0;
  uploadWritten_ = 0;
  redirects_ = 0;
  dropCredentials_ = false;
  bodyError_ = ERROR_SUCCESS;
  return ERROR_SUCCESS;
}

DWORD RequestObject::EndSend(DWORD error) {
  if (error == ERROR_SUCCESS) return error;
  SetLastResponseInfo(error, transfer_ != nullptr ? transfer_->ErrorText() : std::string());
  // A refused redirect leaves its answer to be read; any other failure leaves nothing.
  if (!haveResponse_) ReleaseTransfer();
  return error;
}

DWORD RequestObject::StartHop() {
  transfer_.reset();
  const TransferSpec spec = BuildSpec();
  // The hops after a redirect stay on the cache of the first: it is the one that holds this request's connections.
  if (cache_ == nullptr) {
    poolKey_ = PoolKeyOf(spec);
    cache_ = connection_->Session().Pool().Acquire(poolKey_);
  }
  transfer_ = std::make_unique<HttpTransfer>(cache_);
  return transfer_->Start(spec);
}

DWORD RequestObject::AwaitResponse() {
  const DWORD error = Drive([this] { return transfer_->HeadersDone(); }, Wait::kHeaders);
  if (error == ERROR_SUCCESS) KeepResponse();
  return error;
}

void RequestObject::KeepResponse() {
  Target target;
  {
    std::lock_guard<std::mutex> guard(lock_);
    response_ = transfer_->Head();
    haveResponse_ = true;
    sentHeaders_ = transfer_->SentHeaders();
    state_ = State::kReceiving;
    target = target_;
  }
  if ((setup_.flags & INTERNET_FLAG_NO_COOKIES) != 0) return;
  const std::u16string path = target.path.substr(0, target.path.find_first_of(u"?#"));
  const CookieTarget cookieTarget{LowerAscii(Utf16ToUtf8(target.host)), Utf16ToUtf8(path), target.secure};
  const std::shared_ptr<CookieJar> jar = connection_->Session().Jar();
  for (size_t index = 0; const HttpHeader* header = transfer_->Head().headers.Find("Set-Cookie", index); ++index) {
    jar->Store(cookieTarget, header->value, true);
  }
}

DWORD RequestObject::FollowRedirects() {
  for (;;) {
    const DWORD status = transfer_->Head().status;
    if (!IsRedirectStatus(status) || (setup_.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) != 0) return ERROR_SUCCESS;
    const std::u16string location = Utf8ToUtf16(transfer_->RedirectUrl());
    if (location.empty()) return ERROR_SUCCESS;
    UrlParts parts;
    if (SplitUrl(location, &parts) != ERROR_SUCCESS ||
        (parts.scheme != INTERNET_SCHEME_HTTP && parts.scheme != INTERNET_SCHEME_HTTPS)) {
      return ERROR_HTTP_REDIRECT_FAILED;
    }
    if (Secure() && parts.scheme == INTERNET_SCHEME_HTTP) return ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
    const bool toGet = status == 303 ? method_ != "HEAD" : (status == 301 || status == 302) && method_ == "POST";
    // A streamed body cannot be sent a second time: its redirect is the answer.
    if (!toGet && body_ == TransferSpec::Body::kStream) return ERROR_SUCCESS;
    if (redirects_ >= kMaxRedirects) return ERROR_HTTP_REDIRECT_FAILED;
    ++redirects_;
    DrainBody();
    if (Closed()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (toGet) {
      method_ = "GET";
      body_ = TransferSpec::Body::kNone;
      memoryBody_.reset();
      uploadTotal_ = 0;
    }
    Target next;
    next.secure = parts.scheme == INTERNET_SCHEME_HTTPS;
    next.host = std::u16string(parts.host);
    next.port = parts.port;
    next.path = PathOf(std::u16string(parts.path)) + std::u16string(parts.extra);
    {
      std::lock_guard<std::mutex> guard(lock_);
      target_ = next;
    }
    if (!SameServer()) dropCredentials_ = true;
    const std::u16string url = UrlOf(next);
    RaiseStatus(INTERNET_STATUS_REDIRECT, url.c_str(), static_cast<DWORD>((url.size() + 1) * sizeof(WCHAR)));
    if (Closed()) return ERROR_INTERNET_OPERATION_CANCELLED;
    DWORD error = StartHop();
    if (error == ERROR_SUCCESS) error = AwaitResponse();
    if (error != ERROR_SUCCESS) return error;
  }
}

void RequestObject::DrainBody() {
  char scratch[16384];
  size_t dropped = 0;
  while (!transfer_->Finished() && dropped <= kMaxRedirectBodyBytes) {
    if (Drive([this] { return transfer_->Buffered() > 0; }, Wait::kBody) != ERROR_SUCCESS) return;
    dropped += transfer_->Take(scratch, sizeof scratch);
  }
}

DWORD RequestObject::Drive(const std::function<bool()>& done, Wait wait) {
  for (;;) {
    transfer_->Perform();
    DeliverEvents();
    if (Closed()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (done()) return ERROR_SUCCESS;
    if (transfer_->Finished()) return transfer_->Error();
    if (TimedOut(wait)) return ERROR_INTERNET_TIMEOUT;
    pump_.DispatchWaiting();
    if (Closed()) return ERROR_INTERNET_OPERATION_CANCELLED;
    transfer_->Wait(kWaitSliceMs);
  }
}

bool RequestObject::TimedOut(Wait wait) const {
  // Until the connection is up, libcurl's connect time-out is the one that counts.
  if (!transfer_->Connected()) return false;
  const InternetOptions options = Options();
  DWORD limit = options.receiveTimeout;
  if (wait == Wait::kSending || (wait == Wait::kHeaders && !transfer_->RequestSent())) limit = options.sendTimeout;
  return HasTimeLimit(limit) && GetTickCount64() - transfer_->LastActivity() >= limit;
}

void RequestObject::DeliverEvents() {
  for (const StatusEvent& event : transfer_->TakeEvents()) {
    if (Closed()) return;
    RaiseStatus(event.status, event.information.empty() ? nullptr : event.information.data(),
                static_cast<DWORD>(event.information.size()));
  }
}

TransferSpec RequestObject::BuildSpec() const {
  Target target;
  {
    std::lock_guard<std::mutex> guard(lock_);
    target = target_;
  }
  TransferSpec spec;
  spec.host = Utf16ToUtf8(target.host);
  spec.url = std::string(target.secure ? "https://" : "http://") + HostForUrl(spec.host) + ":" +
             std::to_string(target.port) + EscapeForRequest(target.path);
  spec.method = method_;
  spec.body = body_;
  spec.memoryBody = memoryBody_;
  spec.bodyLength = uploadTotal_;
  spec.headerLines = WireHeaders(target);
  spec.http10 = setup_.http10;
  const InternetOptions options = Options();
  spec.verifyPeer = (options.securityFlags & SECURITY_FLAG_IGNORE_UNKNOWN_CA) == 0;
  spec.verifyHost = ((options.securityFlags | setup_.flags) & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) == 0;
  spec.proxy = connection_->Session().Proxy().ProxyFor(target.secure ? "https" : "http", spec.host);
  if (!dropCredentials_) {
    spec.userName = Utf16ToUtf8(options.userName);
    spec.password = Utf16ToUtf8(options.password);
  }
  spec.proxyUserName = Utf16ToUtf8(options.proxyUserName);
  spec.proxyPassword = Utf16ToUtf8(options.proxyPassword);
  spec.connectTimeout = options.connectTimeout;
  const char* extraCa = std::getenv("ORVEK_CA_FILE");
  if (extraCa != nullptr) spec.caFile = extraCa;
  spec.share = connection_->Session().Share();
  return spec;
}

std::vector<std::string> RequestObject::WireHeaders(const Target& target) const {
  HttpHeaderList headers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    headers = headers_;
  }
  std::vector<std::string> lines;
  const std::string agent = WireFromWide(connection_->Session().Agent());
  if (!agent.empty() && !headers.Contains("User-Agent")) lines.push_back("User-Agent: " + agent);
  if (!setup_.referrer.empty() && !headers.Contains("Referer")) {
    lines.push_back("Referer: " + WireFromWide(setup_.referrer));
  }
  if (!setup_.acceptTypes.empty() && !headers.Contains("Accept")) {
    std::string accept;
    for (const std::u16string& type : setup_.acceptTypes) accept += (accept.empty() ? "" : ", ") + WireFromWide(type);
    lines.push_back("Accept: " + accept);
  }
  if ((setup_.flags & INTERNET_FLAG_PRAGMA_NOCACHE) != 0 && !headers.Contains("Pragma")) {
    lines.push_back("Pragma: no-cache");
  }
  std::string cookies;
  for (const HttpHeader& header : headers.Items()) {
    if (EqualsNoCase(header.name, "Content-Length") || EqualsNoCase(header.name, "Transfer-Encoding")) continue;
    if (body_ == TransferSpec::Body::kNone && redirects_ > 0 && EqualsNoCase(header.name, "Content-Type")) continue;
    const bool secret = EqualsNoCase(header.name, "Authorization") || EqualsNoCase(header.name, "Cookie");
    if (dropCredentials_ && secret) continue;
    if (EqualsNoCase(header.name, "Cookie")) {
      cookies = header.value;
      continue;
    }
    // libcurl drops a header written "name:" with nothing after it; "name;" sends it with an empty value.
    lines.push_back(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  if ((setup_.flags & INTERNET_FLAG_NO_COOKIES) == 0) {
    const std::u16string path = target.path.substr(0, target.path.find_first_of(u"?#"));
    const std::string stored = connection_->Session().Jar()->HeaderFor(
        CookieTarget{LowerAscii(Utf16ToUtf8(target.host)), Utf16ToUtf8(path), target.secure}, true);
    if (!stored.empty()) cookies = cookies.empty() ? stored : cookies + "; " + stored;
  }
  if (!cookies.empty()) lines.push_back("Cookie: " + cookies);
  return lines;
}

void RequestObject::ReleaseTransfer() {
  transfer_.reset();
  if (cache_ != nullptr) connection_->Session().Pool().Release(poolKey_, std::move(cache_));
  cache_.reset();
}

std::string RequestObject::PoolKeyOf(const TransferSpec& spec) const {
  const Target target = InitialTarget();
  PoolKeyParts parts;
  parts.secure = target.secure;
  parts.host = LowerAscii(spec.host);
  parts.port = target.port;
  parts.proxy = spec.proxy;
  parts.verifyPeer = spec.verifyPeer;
  parts.verifyHost = spec.verifyHost;
  parts.caFile = spec.caFile;
  return PoolKey(parts);
}

std::u16string RequestObject::UrlOf(const Target& target) {
  const std::string host = HostForUrl(Utf16ToUtf8(target.host));
  const INTERNET_PORT standard = target.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  const std::string port = target.port == standard ? std::string() : ":" + std::to_string(target.port);
  return Utf8ToUtf16(std::string(target.secure ? "https://" : "http://") + host + port) + target.path;
}

bool RequestObject::SameServer() const {
  const Target initial = InitialTarget();
  std::lock_guard<std::mutex> guard(lock_);
  return EqualsNoCase(Utf16ToUtf8(target_.host), Utf16ToUtf8(initial.host)) && target_.port == initial.port &&
         target_.secure == initial.secure;
}

RequestObject::State RequestObject::CurrentState() const {
  std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

void RequestObject::SetState(State state) {
  std::lock_guard<std::mutex> guard(lock_);
  state_ = state;
}

bool RequestObject::Response(ResponseHead* head) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!haveResponse_) return false;
  *head = response_;
  return true;
}

HttpHeaderList RequestObject::RequestHeaders(std::string* requestLine) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (sentHeaders_.empty()) {
    *requestLine = WireFromWide(setup_.verb) + " " + EscapeForRequest(target_.path) + (setup_.http10 ? " HTTP/1.0" : " HTTP/1.1");
    return headers_;
  }
  HttpHeaderList sent;
  std::string_view block = sentHeaders_;
  bool first = true;
  while (!block.empty()) {
    const size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    HttpHeader header;
    if (first) {
      *requestLine = std::string(line);
      first = false;
    } else if (SplitHeaderLine(line, &header)) {
      sent.Append(std::move(header));
    }
  }
  return sent;
}

std::u16string RequestObject::Verb() const { return setup_.verb; }

std::u16string RequestObject::Url() const {
  std::lock_guard<std::mutex> guard(lock_);
  return UrlOf(target_);
}

bool RequestObject::Secure() const {
  std::lock_guard<std::mutex> guard(lock_);
  return target_.secure;
}

}  // namespace platform::inet

namespace {

using platform::inet::HandleKind;
using platform::inet::RequestObject;

std::shared_ptr<RequestObject> FindRequest(HINTERNET handle) {
  return platform::inet::FindHandle<RequestObject>(handle, HandleKind::kRequest);
}

// Tells the status callback how a send ended, then reports the result the way every call does.
BOOL CompleteRequest(const RequestObject& request, DWORD error) {
  const INTERNET_ASYNC_RESULT result{static_cast<DWORD_PTR>(error == ERROR_SUCCESS ? TRUE : FALSE), error};
  request.RaiseStatus(INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL Finish(DWORD error) {
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version, LPCWSTR referrer,
                           LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
  using namespace platform::inet;
  const std::shared_ptr<ConnectObject> owner = FindHandle<ConnectObject>(connection, HandleKind::kConnect);
  if (owner == nullptr) return nullptr;
  RequestSetup setup;
  if (verb != nullptr && *verb != u'\0') setup.verb = verb;
  if (!IsHeaderName(WireFromWide(setup.verb))) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (objectName != nullptr) setup.object = objectName;
  const std::u16string versionText = WideOrEmpty(version);
  if (!versionText.empty() && versionText != u"HTTP/1.0" && versionText != u"HTTP/1.1") {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  setup.http10 = versionText == u"HTTP/1.0";
  setup.referrer = WideOrEmpty(referrer);
  for (size_t i = 0; acceptTypes != nullptr && acceptTypes[i] != nullptr; ++i) {
    if (i == kMaxAcceptTypes) break;
    setup.acceptTypes.emplace_back(acceptTypes[i]);
  }
  bool valuesOk = IsHeaderValueText(setup.referrer);
  for (const std::u16string& type : setup.acceptTypes) valuesOk = valuesOk && IsHeaderValueText(type);
  if (!valuesOk) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  setup.flags = flags;
  HINTERNET handle = nullptr;
  const DWORD error = GuardAllocation([&] {
    handle = RegisterNewHandle(std::make_shared<RequestObject>(owner, owner, std::move(setup), context));
    return handle == nullptr ? GetLastError() : ERROR_SUCCESS;
  });
  Finish(error);
  return handle;
}

BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD headersLength, DWORD modifiers) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  if (headers == nullptr) return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  return Finish(platform::inet::GuardAllocation(
      [&] { return object->AddHeaders(platform::inet::HeaderArgument(headers, headersLength), modifiers); }));
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  const DWORD error = platform::inet::GuardAllocation([&] {
    return object->Send(platform::inet::HeaderArgument(headers, headersLength), optional, optionalLength);
  });
  return CompleteRequest(*object, error);
}

BOOL platform::inet::SendRequestWithBody(HINTERNET request, std::u16string_view headers,
                                         std::shared_ptr<const std::string> body) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  const DWORD error = platform::inet::GuardAllocation([&] { return object->Send(headers, std::move(body)); });
  return CompleteRequest(*object, error);
}

BOOL HttpSendRequestExW(HINTERNET request, LPINTERNET_BUFFERSW buffersIn, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  if (buffersIn != nullptr && buffersIn->dwStructSize != sizeof(INTERNET_BUFFERSW)) {
    return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  }
  const DWORD error = platform::inet::GuardAllocation([&] {
    if (buffersIn == nullptr) return object->SendStreamed({}, nullptr, 0, 0);
    return object->SendStreamed(platform::inet::HeaderArgument(buffersIn->lpcszHeader, buffersIn->dwHeadersLength),
                                buffersIn->lpvBuffer, buffersIn->dwBufferLength, buffersIn->dwBufferTotal);
  });
  return CompleteRequest(*object, error);
}

BOOL InternetWriteFile(HINTERNET request, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  if (numberOfBytesWritten == nullptr || (buffer == nullptr && numberOfBytesToWrite != 0)) {
    return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  }
  return Finish(platform::inet::GuardAllocation(
      [&] { return object->Write(buffer, numberOfBytesToWrite, numberOfBytesWritten); }));
}

BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  return CompleteRequest(*object, platform::inet::GuardAllocation([&] { return object->End(); }));
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  if (numberOfBytesRead == nullptr || (buffer == nullptr && numberOfBytesToRead != 0)) {
    return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  }
  return Finish(platform::inet::GuardAllocation(
      [&] { return object->Read(buffer, numberOfBytesToRead, numberOfBytesRead); }));
}

BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD numberOfBytesAvailable, DWORD, DWORD_PTR) {
  const std::shared_ptr<RequestObject> object = FindRequest(request);
  if (object == nullptr) return FALSE;
  if (numberOfBytesAvailable == nullptr) return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  return Finish(platform::inet::GuardAllocation([&] { return object->QueryAvailable(numberOfBytesAvailable); }));
}
