/*
 * Runs a cpp-httplib server on its own thread for tests and keeps a copy of each request it
 * dispatches. Catch-all handlers lead into Dispatch, which records the request first, then looks
 * for a route and runs its handler or answers 404. One mutex covers the routes and the records,
 * shared between the test's thread and the server's. TLS servers take their certificates from a
 * per-process set that the openssl program makes on first use. The constructor returns once the
 * server is running; the destructor must stop it, end its open connections and join, in that
 * order.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// Shuts down this process's sockets whose local end is 127.0.0.1:port: the server's side of the connections clients
// keep alive after their last request, which the server would otherwise wait out for its keep-alive time each.
void ShutDownServedConnections(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Clients in this same process have the port as their remote end, so a test on the local end
    // leaves them alone. Descriptors that are no sockets fail getsockname.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || length != sizeof local ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
        local.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
      continue;
    }
    // Shut down but not closed: the server's thread still owns the descriptor and closes it after
    // its read reports the end.
    shutdown(fd, SHUT_RDWR);
  }
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Runs the openssl program with these arguments, its output thrown away; throws when it fails.
void RunOpenssl(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = "openssl";
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // posix_spawnp returns an error number, checked first so that waitpid is not called without a
  // child. The message needs at least one argument.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("HttpTestServer: openssl " + arguments.front() + " failed");
  }
}

// The test CA and the two server certificates, made once per process in a folder removed at exit.
class Certificates {
 public:
  static const Certificates& Get() {
    // A local static is built on the first call while other threads wait, so creating a plain
    // server runs no openssl. Should the constructor throw, the next call tries again.
    static const Certificates certificates;
    return certificates;
  }

  std::string folder;
  std::string ca() const { return folder + "/ca.crt"; }
  std::string Certificate(const std::string& name) const { return folder + "/" + name + ".crt"; }
  std::string Key(const std::string& name) const { return folder + "/" + name + ".key"; }

 private:
  Certificates() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvek-tls-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("HttpTestServer: no temporary folder");
    folder = pattern;
    RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                folder + "/ca.key", "-out", ca(), "-days", "3", "-subj", "/CN=Orvek Test CA"});
    Make("server", "subjectAltName=IP:127.0.0.1", "1001");
    Make("other", "subjectAltName=DNS:other.invalid", "1002");
  }
  ~Certificates() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void Make(const std::string& name, const std::string& alternativeName, const std::string& serial) {
    const std::string request = folder + "/" + name + ".csr";
    const std::string extensions = folder + "/" + name + ".ext";
    // The temporary stream closes at the end of this statement, which writes the text out before
    // openssl opens the file.
    std::ofstream(extensions) << alternativeName << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    RunOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                Key(name), "-out", request, "-subj", "/CN=" + name});
    RunOpenssl({"x509", "-req", "-in", request, "-CA", ca(), "-CAkey", folder + "/ca.key", "-set_serial", serial,
                "-out", Certificate(name), "-days", "3", "-extfile", extensions});
  }
};

// The address keeps port 0, so the kernel picks a free port and getsockname tells which. The
// caller owns the returned descriptor; when bind or getsockname fails it is closed here before the
// throw.
int BoundSocket(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("HttpTestServer: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// A header sent with no value gives an empty string too; HasHeader tells it from a missing one.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const { return HeaderCount(name) != 0; }

size_t RecordedRequest::HeaderCount(const std::string& name) const {
  size_t count = 0;
  for (const auto& header : headers) count += SameName(header.first, name) ? 1 : 0;
  return count;
}

HttpTestServer::HttpTestServer(Transport transport) : transport_(transport) {
  if (transport == Transport::kPlain) {
    server_ = std::make_unique<httplib::Server>();
  } else {
    const Certificates& certificates = Certificates::Get();
    const std::string name = transport == Transport::kTls ? "server" : "other";
    server_ = std::make_unique<httplib::SSLServer>(certificates.Certificate(name).c_str(),
                                                   certificates.Key(name).c_str());
    // The SSLServer constructor reports a certificate or key it cannot load through is_valid, not
    // by throwing.
    if (!server_->is_valid()) throw std::runtime_error("HttpTestServer: the TLS server did not start");
  }
  server_->set_keep_alive_max_count(1000);
  server_->set_keep_alive_timeout(1);
  // Without it, a head and a body written apart wait for the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  // One route per method that looks the test's routes up under the lock, so tests may add routes while the server
  // runs.
  server_->Get(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch("GET", q, r); });
  server_->Post(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch("POST", q, r); });
  server_->Put(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch("PUT", q, r); });
  server_->Delete(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch("DELETE", q, r); });
  server_->Patch(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch("PATCH", q, r); });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing to a server that has not begun to listen, so the server must be running before anyone can
  // stop it.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
  // stop() comes first so that listen_after_bind stops accepting; the thread returns from it when
  // the connections' workers have ended, which join waits for.
  server_->stop();
  ShutDownServedConnections(port_);
  thread_.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
  return std::string(Tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::u16string HttpTestServer::WideUrl(const std::string& path) const {
  const std::string url = Url(path);
  // Each byte becomes one UTF-16 unit, which is right for ASCII only, so path has to be ASCII.
  return std::u16string(url.begin(), url.end());
}

std::string HttpTestServer::CaFile() { return Certificates::Get().ca(); }

void HttpTestServer::Get(const std::string& pattern, Handler handler) { Route("GET", pattern, std::move(handler)); }
void HttpTestServer::Post(const std::string& pattern, Handler handler) { Route("POST", pattern, std::move(handler)); }
void HttpTestServer::Put(const std::string& pattern, Handler handler) { Route("PUT", pattern, std::move(handler)); }
void HttpTestServer::Delete(const std::string& pattern, Handler handler) {
  Route("DELETE", pattern, std::move(handler));
}
void HttpTestServer::Patch(const std::string& pattern, Handler handler) {
  Route("PATCH", pattern, std::move(handler));
}

void HttpTestServer::Route(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard<std::mutex> guard(lock_);
  // Appended, not replaced: a second route for the same pattern hides the first, because Dispatch
  // searches from the end. An invalid pattern throws std::regex_error and adds nothing.
  routes_.push_back(RouteEntry{method, std::regex(pattern), std::move(handler)});
}

// method is the route table's name, not request.method: cpp-httplib gives HEAD requests to its Get
// handlers, so they match GET routes while the record says HEAD.
void HttpTestServer::Dispatch(const std::string& method, const httplib::Request& request,
                              httplib::Response& response) {
  // Recorded before the answer goes out, so a client that has its answer finds its request here.
  Record(request);
  // The handler sees the matches of its own route's pattern.
  httplib::Request routed = request;
  Handler handler;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
      // matches keeps iterators into the string it was matched against, so the search uses the
      // copy's path, which lives as long as the handler runs. With routes /a.* and then /ab, a
      // request for /ab stops at the second route, while /ac goes on to the first.
      if (route->method == method && std::regex_match(routed.path, routed.matches, route->pattern)) {
        // Copied so that the handler runs after the lock is released: it may then add routes or
        // read the requests, which would deadlock on this non-recursive mutex, and a slow one
        // keeps no other request waiting for the lock.
        handler = route->handler;
        break;
      }
    }
  }
  if (handler) {
    handler(routed, response);
  } else {
    response.status = 404;
  }
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

RecordedRequest HttpTestServer::LastRequest() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Before the first request this is a default record, with empty strings and remotePort 0.
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

size_t HttpTestServer::RequestCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.size();
}

void HttpTestServer::Record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.version = request.version;
  for (const auto& header : request.headers) recorded.headers.emplace_back(header.first, header.second);
  recorded.body = request.body;
  for (const auto& [name, part] : request.files) {
    recorded.parts.push_back(RecordedPart{name, part.filename, part.content_type, part.content});
  }
  recorded.remotePort = request.remote_port;
  std::lock_guard<std::mutex> guard(lock_);
  requests_.push_back(std::move(recorded));
}

SilentServer::SilentServer() {
  socket_ = BoundSocket(&port_);
  // A throwing constructor runs no destructor, so the socket is closed by hand.
  if (::listen(socket_, 16) != 0) {
    ::close(socket_);
    throw std::runtime_error("SilentServer: cannot listen");
  }
}

SilentServer::~SilentServer() { ::close(socket_); }

int UnusedPort() {
  int port = 0;
  ::close(BoundSocket(&port));
  // Bound but never listening, then closed, so a connection to it is refused unless another
  // program takes the port meanwhile.
  return port;
}

}  // namespace testsupport
