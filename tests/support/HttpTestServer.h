// HTTP peers for tests, all on 127.0.0.1 with a port of their own: a cpp-httplib server running in its own thread
// (plain, or TLS with a certificate made by the openssl program at test time and signed by a test CA), which keeps
// every request as it saw it; a socket that accepts connections and never answers; and a port nobody listens on.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// One part of a multipart/form-data body.
struct RecordedPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string content;
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  // The path with its query.
  std::string target;
  std::string version;
  // Header lines in the order the server keeps them (by name, without regard to case; same names in arrival order).
  std::vector<std::pair<std::string, std::string>> headers;
  // The body as it came, except for multipart/form-data bodies, which cpp-httplib splits into parts (a malformed
  // one is answered with 400 and reaches no route).
  std::string body;
  std::vector<RecordedPart> parts;
  // The client's port: requests with the same port came over the same connection.
  int remotePort = 0;

  // The first value of a header (names match without regard to case), or empty.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  size_t HeaderCount(const std::string& name) const;
};

class HttpTestServer {
 public:
  enum class Transport {
    kPlain,
    // TLS with a certificate for 127.0.0.1, signed by the test CA (CaFile()).
    kTls,
    // TLS with a certificate signed by the test CA but made out for another name than 127.0.0.1.
    kTlsOtherName,
  };
  using Handler = httplib::Server::Handler;

  explicit HttpTestServer(Transport transport = Transport::kPlain);
  // Shuts down the server's side of the connections clients still keep open to it, then waits for its threads.
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  bool Tls() const { return transport_ != Transport::kPlain; }
  // "http://127.0.0.1:<port>" or "https://..." followed by path.
  std::string Url(const std::string& path = "/") const;
  std::u16string WideUrl(const std::string& path = "/") const;
  // The PEM file of the CA that signs the TLS servers' certificates.
  static std::string CaFile();

  // Routes: the pattern is a regular expression the whole path must match; when several match, the route added
  // last answers. Routes may be added while the server runs. HEAD requests go to the GET routes; a request no route
  // takes gets 404.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  void Put(const std::string& pattern, Handler handler);
  void Delete(const std::string& pattern, Handler handler);
  void Patch(const std::string& pattern, Handler handler);

  // Every request received so far, in the order the server began to answer them.
  std::vector<RecordedRequest> Requests() const;
  RecordedRequest LastRequest() const;
  size_t RequestCount() const;

 private:
  struct RouteEntry {
    std::string method;
    std::regex pattern;
    Handler handler;
  };

  void Route(const std::string& method, const std::string& pattern, Handler handler);
  void Dispatch(const std::string& method, const httplib::Request& request, httplib::Response& response);
  void Record(const httplib::Request& request);

  const Transport transport_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  // Guards routes_ and requests_, which the server's threads read and add to while the test changes and reads them.
  mutable std::mutex lock_;
  std::vector<RouteEntry> routes_;
  std::vector<RecordedRequest> requests_;
};

// A listening socket on 127.0.0.1 that never accepts: connections are made (the kernel completes them) but nothing
// is ever read or answered, so a client waits for its time-out.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago and has no listener, for connections that must be refused.
int UnusedPort();

}  // namespace testsupport
