// A raw-socket HTTP peer on 127.0.0.1 with a port of its own, for tests that need the exact bytes of a request:
// it records the head and the body of each request as they came off the wire and answers with a scripted
// response, or stops in a scripted place (after the body, after some body bytes, after the head) to make the
// client time out or fail. Connections are served one after the other.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the peer read it.
struct RawRequest {
  // The request line and the header lines, each with its CR LF, and the empty line that ends them.
  std::string head;
  // The body bytes read (all of them unless the script stopped early or kMaxRecordedBodyBytes was passed).
  std::string body;
  // Every body byte read, also those past the recording cap.
  uint64_t bodyBytes = 0;
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;

  // The first value of a header (names match without regard to case), or empty.
  std::string Header(const std::string& name) const;
  size_t HeaderCount(const std::string& name) const;
};

class RawHttpPeer {
 public:
  // The most body bytes kept per request; more are read and counted but not kept.
  static constexpr uint64_t kMaxRecordedBodyBytes = 64ull * 1024 * 1024;
  // The most bytes of a request head; a longer head ends the connection.
  static constexpr size_t kMaxHeadBytes = 64 * 1024;

  enum class Behaviour {
    // Reads head and body (Content-Length), sends the answer and closes.
    kAnswer,
    // Reads head and body and never answers; the connection stays until the client closes it.
    kSilentAfterBody,
    // Reads the head and bodyBytesBeforeStop body bytes, then reads nothing more and never answers.
    kStopReading,
    // Reads the head and closes the connection.
    kCloseAfterHead,
  };
  struct Script {
    Behaviour behaviour = Behaviour::kAnswer;
    std::string answer;
    uint64_t bodyBytesBeforeStop = 0;
  };

  // receiveBufferBytes > 0 sets the socket receive buffer of the accepted connections, so that a peer that stops
  // reading soon holds the client's writes up.
  explicit RawHttpPeer(int receiveBufferBytes = 0);
  ~RawHttpPeer();
  RawHttpPeer(const RawHttpPeer&) = delete;
  RawHttpPeer& operator=(const RawHttpPeer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path = "/") const;
  std::u16string WideUrl(const std::string& path = "/") const;

  // The n-th connection takes the n-th script added; once they are used up, the default script serves.
  void Add(Script script);
  void SetDefault(Script script);
  // "HTTP/1.1 <status> <reason>" with Content-Length, Connection: close, the extra header lines (each ended by
  // CR LF) and the body.
  static std::string Answer(int status, const std::string& reason, const std::string& body,
                            const std::string& extraHeaders = "");
  static Script Answering(int status, const std::string& body = "", const std::string& extraHeaders = "");

  // Every request read so far, in arrival order. A request is recorded before it is answered or left waiting.
  std::vector<RawRequest> Requests() const;
  size_t RequestCount() const;

 private:
  void Serve();
  void Handle(int connection, const Script& script);
  // Reads into data until it holds at least size bytes; false when the connection ended or the peer stops.
  bool ReadAtLeast(int connection, std::string& data, size_t size);
  bool ReadHead(int connection, std::string& data, size_t& headEnd);
  // Waits until the client closes the connection or the peer stops; reads (and drops) nothing when reading is off.
  void WaitForClose(int connection, bool reading);
  bool WaitReadable(int connection, short events);
  Script NextScript();
  void Record(RawRequest request);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  // Guards scripts_, default_, requests_ and stopping_, which the test and the serving thread share.
  mutable std::mutex lock_;
  std::deque<Script> scripts_;
  Script default_;
  std::vector<RawRequest> requests_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace testsupport
