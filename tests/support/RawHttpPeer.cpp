/*
 * Plays an HTTP server at socket level, one connection after another on a single thread, so that
 * tests can script how it behaves. Each accepted connection takes the next script from the queue,
 * or the default when it is empty; Handle reads the head, then the body as far as the script
 * wants, records the request and acts out the behaviour. Waits for input go through WaitReadable,
 * which also watches a pipe, so the destructor can end the thread during such a wait. One mutex
 * guards the scripts, the records and the stop flag.
 */
#include "support/RawHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr int kPollSliceMs = 50;

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void ParseHead(RawRequest& request) {
  size_t lineEnd = request.head.find("\r\n");
  const std::string requestLine = request.head.substr(0, lineEnd);
  const size_t firstBlank = requestLine.find(' ');
  const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
  request.method = requestLine.substr(0, firstBlank);
  // For "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, so six characters from 4 give "/a?b=1".
  // Without a second blank the length is huge and substr takes the rest of the line.
  if (firstBlank != std::string::npos) request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  for (size_t start = lineEnd + 2; start < request.head.size(); start = lineEnd + 2) {
    lineEnd = request.head.find("\r\n", start);
    if (lineEnd == std::string::npos || lineEnd == start) break;
    const std::string line = request.head.substr(start, lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  }
}

// Absent, non-numeric or overflowing values leave 0, so no body is read; "12abc" gives 12.
uint64_t DeclaredLength(const RawRequest& request) {
  const std::string value = request.Header("Content-Length");
  uint64_t length = 0;
  std::from_chars(value.data(), value.data() + value.size(), length);
  return length;
}

void SendAll(int connection, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    // send may take only part of the data. MSG_NOSIGNAL makes a connection the client has closed
    // return an error, where SIGPIPE would by default end the test process.
    const ssize_t count = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

}  // namespace

std::string RawRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return value;
  }
  return std::string();
}

size_t RawRequest::HeaderCount(const std::string& name) const {
  return static_cast<size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& header) { return EqualsNoCase(header.first, name); }));
}

RawHttpPeer::RawHttpPeer(int receiveBufferBytes) {
  if (pipe(wake_) != 0) throw std::runtime_error("RawHttpPeer: no pipe");
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("RawHttpPeer: no socket");
  // Accepted sockets inherit the buffer size, which must be set before the connection's window is agreed.
  if (receiveBufferBytes > 0) {
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("RawHttpPeer: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Set before the thread starts, since Serve may need it at once.
  default_ = Answering(200);
  thread_ = std::thread([this] { Serve(); });
}

RawHttpPeer::~RawHttpPeer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  // Should the wake-up fail, the serving thread still sees stopping_ within one poll slice.
  const char wake = 1;
  while (write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  // The thread uses these descriptors until it ends, so they are closed after the join.
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string RawHttpPeer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::u16string RawHttpPeer::WideUrl(const std::string& path) const {
  const std::string url = Url(path);
  return std::u16string(url.begin(), url.end());
}

void RawHttpPeer::Add(Script script) {
  std::lock_guard<std::mutex> hold(lock_);
  scripts_.push_back(std::move(script));
}

void RawHttpPeer::SetDefault(Script script) {
  std::lock_guard<std::mutex> hold(lock_);
  default_ = std::move(script);
}

std::string RawHttpPeer::Answer(int status, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders) {
  // Each line in extraHeaders must bring its own "\r\n", because the blank line follows directly:
  // body "hi" with "X-A: 1\r\n" ends in "Content-Length: 2\r\nConnection: close\r\nX-A:
  // 1\r\n\r\nhi".
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

RawHttpPeer::Script RawHttpPeer::Answering(int status, const std::string& body, const std::string& extraHeaders) {
  return Script{Behaviour::kAnswer, Answer(status, "Scripted", body, extraHeaders), 0};
}

std::vector<RawRequest> RawHttpPeer::Requests() const {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

size_t RawHttpPeer::RequestCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_.size();
}

void RawHttpPeer::Serve() {
  while (WaitReadable(listener_, POLLIN)) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // The script is taken before anything is read, so a connection that closes without a full head
    // still uses one up.
    Handle(connection, NextScript());
    close(connection);
  }
}

RawHttpPeer::Script RawHttpPeer::NextScript() {
  std::lock_guard<std::mutex> hold(lock_);
  if (scripts_.empty()) return default_;
  Script script = std::move(scripts_.front());
  scripts_.pop_front();
  return script;
}

void RawHttpPeer::Record(RawRequest request) {
  std::lock_guard<std::mutex> hold(lock_);
  requests_.push_back(std::move(request));
}

void RawHttpPeer::Handle(int connection, const Script& script) {
  std::string data;
  size_t headEnd = 0;
  if (!ReadHead(connection, data, headEnd)) return;
  RawRequest request;
  request.head = data.substr(0, headEnd);
  ParseHead(request);
  // A client that sends this header may hold its body back until the interim answer, which would
  // stall the body loop below.
  if (EqualsNoCase(request.Header("Expect"), "100-continue")) SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
  if (script.behaviour == Behaviour::kCloseAfterHead) {
    Record(std::move(request));
    return;
  }
  uint64_t wanted = DeclaredLength(request);
  if (script.behaviour == Behaviour::kStopReading) wanted = std::min(wanted, script.bodyBytesBeforeStop);
  // ReadHead may have read past the blank line; those bytes open the body.
  std::string pending = data.substr(headEnd);
  while (request.bodyBytes < wanted) {
    if (pending.empty() && !ReadAtLeast(connection, pending, 1)) break;
    // With 10 bytes wanted and 4 pending, take is 4; if 8 more arrive, take is 6 and the other 2
    // are not counted.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(pending.size(), wanted - request.bodyBytes));
    // bodyBytes counts on past the cap, so it can exceed body.size() for large uploads.
    if (request.body.size() < kMaxRecordedBodyBytes) {
      request.body.append(pending, 0, std::min<size_t>(take, kMaxRecordedBodyBytes - request.body.size()));
    }
    request.bodyBytes += take;
    pending.erase(0, take);
  }
  Record(std::move(request));
  switch (script.behaviour) {
    case Behaviour::kAnswer:
      SendAll(connection, script.answer);
      // Closing a socket with unread input can reset the connection and lose the answer, so only
      // the sending side ends here and input is drained until the client closes.
      shutdown(connection, SHUT_WR);
      WaitForClose(connection, true);
      break;
    case Behaviour::kSilentAfterBody:
      WaitForClose(connection, true);
      break;
    case Behaviour::kStopReading:
      WaitForClose(connection, false);
      break;
    case Behaviour::kCloseAfterHead:
      break;
  }
}

bool RawHttpPeer::ReadHead(int connection, std::string& data, size_t& headEnd) {
  for (;;) {
    headEnd = data.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      headEnd += 4;
      return true;
    }
    // Asking for one byte more than is held means any new data, and searching again from the start
    // finds a terminator split between two reads.
    if (data.size() > kMaxHeadBytes || !ReadAtLeast(connection, data, data.size() + 1)) return false;
  }
}

// data may end up longer than size, as each read takes what is there; on false it keeps what came
// before the stop, close or error.
bool RawHttpPeer::ReadAtLeast(int connection, std::string& data, size_t size) {
  char chunk[kReadChunkBytes];
  while (data.size() < size) {
    if (!WaitReadable(connection, POLLIN)) return false;
    const ssize_t count = recv(connection, chunk, sizeof chunk, 0);
    if (count <= 0) return false;
    data.append(chunk, static_cast<size_t>(count));
  }
  return true;
}

void RawHttpPeer::WaitForClose(int connection, bool reading) {
  char chunk[kReadChunkBytes];
  // When not reading, unread bytes stay in the socket and POLLIN would fire at once; POLLRDHUP
  // waits for the client to close its end.
  while (WaitReadable(connection, reading ? POLLIN : POLLRDHUP)) {
    if (!reading) return;
    if (recv(connection, chunk, sizeof chunk, 0) <= 0) return;
  }
}

bool RawHttpPeer::WaitReadable(int connection, short events) {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return false;
    }
    pollfd watched[2] = {{connection, events, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(watched, 2, kPollSliceMs);
    if (ready < 0) return false;
    // The wake byte is never read, so the pipe stays readable and later waits end at once too. The
    // pipe is looked at first, so stopping wins over pending data.
    if (watched[1].revents != 0) return false;
    if (watched[0].revents != 0) return true;
  }
}

}  // namespace testsupport
