// The HTTP client against the plain tools on one loopback server of its own in the same run: downloads of 1 MB and 100 MB
// with CRkHttpFile::Download against the curl program writing the same file, and small XML exchanges with
// CRkHttpFile::SendXML against libcurl itself posting the same document over one reused easy handle.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/fs/DriveMap.h"
#include "platform/mfc/CWinApp.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/WideString.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/RkLogger.h"
#include "qsa/transport/RkHttpFile.h"

extern char** environ;

namespace {

constexpr size_t kOneMegabyte = 1024 * 1024;
constexpr char kRequestXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><request kind=\"ping\" id=\"42\"/></zem>";
constexpr char kAnswerXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><response kind=\"ping\" id=\"42\" status=\"0\"/></zem>";

class BenchApp : public CWinApp, public RkIniParser, public CRkLogger {
 public:
  BenchApp() : CWinApp(u"TransportBench") { SetRegistryKey(u"OrvekBench"); }
};

// Bytes of every value, so that a file cut or shifted somewhere would not pass for the served one.
std::string MakeBody(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

// The answer of the loopback server to one request.
struct Answer {
  int status;
  const char* contentType;
  const std::string* body;
};

// The most bytes of a request head the loopback server reads; a longer head closes the connection.
constexpr size_t kMaxRequestHeadBytes = 64 * 1024;
// The most bytes of a request body it reads.
constexpr size_t kMaxRequestBodyBytes = 1024 * 1024;

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The value of a header in a request head (names without regard to case), or empty.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string lower = LowerAscii(head);
  const size_t at = lower.find("\r\n" + LowerAscii(name) + ":");
  if (at == std::string::npos) return std::string();
  size_t start = at + 3 + name.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

bool SendAll(int socket, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// A small HTTP/1.x server on 127.0.0.1 for the run: GET of the two files and POST of the XML exchange, with
// Content-Length answers and kept-alive connections, each connection served by a thread of its own.
class LoopbackServer {
 public:
  using Route = std::function<Answer(const std::string& method, const std::string& path)>;

  explicit LoopbackServer(Route route) : m_route(std::move(route)) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 64) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackServer() {
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      for (const int connection : m_connections) shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& worker : m_workers) worker.join();
    close(m_listener);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return m_port; }

 private:
  void AcceptLoop() {
    for (;;) {
      const int connection = accept(m_listener, nullptr, nullptr);
      if (connection < 0) return;
      const int on = 1;
      setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::lock_guard<std::mutex> hold(m_lock);
      m_connections.push_back(connection);
      m_workers.emplace_back([this, connection] { Serve(connection); });
    }
  }

  void Serve(int connection) {
    std::string pending;
    while (ServeOne(connection, pending)) {
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_connections.erase(std::find(m_connections.begin(), m_connections.end(), connection));
    close(connection);
  }

  // Reads one request and answers it; false when the connection is to end.
  bool ServeOne(int connection, std::string& pending) {
    size_t headEnd = std::string::npos;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (pending.size() > kMaxRequestHeadBytes || !Receive(connection, pending)) return false;
    }
    const std::string head = pending.substr(0, headEnd + 2);
    const size_t bodyLength = static_cast<size_t>(std::strtoull(HeaderValue(head, "Content-Length").c_str(), nullptr, 10));
    if (bodyLength > kMaxRequestBodyBytes) return false;
    while (pending.size() < headEnd + 4 + bodyLength) {
      if (!Receive(connection, pending)) return false;
    }
    pending.erase(0, headEnd + 4 + bodyLength);
    const size_t methodEnd = head.find(' ');
    const size_t pathEnd = head.find(' ', methodEnd + 1);
    const size_t lineEnd = head.find("\r\n");
    if (methodEnd == std::string::npos || pathEnd == std::string::npos || pathEnd > lineEnd) return false;
    const std::string version = head.substr(pathEnd + 1, lineEnd - pathEnd - 1);
    const std::string connectionHeader = LowerAscii(HeaderValue(head, "Connection"));
    const bool keepAlive = version == "HTTP/1.1" ? connectionHeader != "close" : connectionHeader == "keep-alive";
    const Answer answer = m_route(head.substr(0, methodEnd), head.substr(methodEnd + 1, pathEnd - methodEnd - 1));
    static const std::string kNoBody;
    const std::string& body = answer.body != nullptr ? *answer.body : kNoBody;
    std::string answerHead = "HTTP/1.1 " + std::to_string(answer.status) + (answer.status == 200 ? " OK" : " Not Found") +
                             "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: " +
                             std::to_string(body.size()) + (keepAlive ? "\r\nConnection: keep-alive" : "\r\nConnection: close") +
                             "\r\n\r\n";
    return SendAll(connection, answerHead.data(), answerHead.size()) && SendAll(connection, body.data(), body.size()) &&
           keepAlive;
  }

  static bool Receive(int connection, std::string& pending) {
    char buffer[16 * 1024];
    const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
    if (received <= 0) return false;
    pending.append(buffer, static_cast<size_t>(received));
    return true;
  }

  const Route m_route;
  int m_listener = -1;
  int m_port = 0;
  std::thread m_acceptor;
  // Guards m_connections and m_workers, which the acceptor adds to while connections end.
  std::mutex m_lock;
  std::vector<int> m_connections;
  std::vector<std::thread> m_workers;
};

// The loopback server with the two files and the XML answer, a temporary drive C: below ORVEK_ROOT, the settings
// store of an application, and COM on the benchmark thread, for the whole run.
class TransportFixture {
 public:
  TransportFixture()
      : m_small(MakeBody(kOneMegabyte)),
        m_large(MakeBody(100 * kOneMegabyte)),
        m_answer(kAnswerXml),
        m_root(MakeRoot()),
        m_app(std::make_unique<BenchApp>()),
        m_server([this](const std::string& method, const std::string& path) { return Route(method, path); }) {
    CoInitialize(nullptr);
  }
  ~TransportFixture() {
    CoUninitialize();
    m_app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path; }
  size_t SizeOf(const std::string& path) const { return path == "/1mb.bin" ? m_small.size() : m_large.size(); }
  std::string CurlFile() const { return m_root + "/curl/out.bin"; }

  static TransportFixture& Get() {
    static TransportFixture fixture;
    return fixture;
  }

 private:
  static std::string MakeRoot() {
    std::string root = (std::filesystem::temp_directory_path() / "orvek-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) throw std::runtime_error("no temporary folder");
    setenv("ORVEK_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root + "/drive_c/bench");
    std::filesystem::create_directories(root + "/curl");
    return root;
  }

  Answer Route(const std::string& method, const std::string& path) const {
    if (method == "GET" && path == "/1mb.bin") return {200, "application/octet-stream", &m_small};
    if (method == "GET" && path == "/100mb.bin") return {200, "application/octet-stream", &m_large};
    if (method == "POST" && path == "/xml") return {200, "text/xml; charset=utf-8", &m_answer};
    return {404, "text/plain", nullptr};
  }

  const std::string m_small;
  const std::string m_large;
  const std::string m_answer;
  const std::string m_root;
  std::unique_ptr<BenchApp> m_app;
  LoopbackServer m_server;
};

const char* PathOf(const benchmark::State& state) { return state.range(0) == 1 ? "/1mb.bin" : "/100mb.bin"; }

void BM_DownloadHttpFile(benchmark::State& state) {
  TransportFixture& fixture = TransportFixture::Get();
  const std::string path = PathOf(state);
  const CString url(Utf8ToUtf16(fixture.Url(path)).c_str());
  CRkHttpFile file;
  for (auto _ : state) {
    CString name;
    const HRESULT result = file.Download(url, CString(u"C:\\bench\\"), TRUE, &name, 0);
    if (FAILED(result)) {
      state.SkipWithError("the download failed");
      break;
    }
    // The name comes back as the Windows path of the file.
    const platform::LinuxPath local = platform::MapToLinux(name.GetString());
    std::error_code error;
    if (!local || std::filesystem::file_size(local.path, error) != fixture.SizeOf(path)) {
      state.SkipWithError("the downloaded file has the wrong size");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.SizeOf(path)));
}
BENCHMARK(BM_DownloadHttpFile)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The curl program as a process of its own, writing the body to a file; its start-up is part of each figure.
void BM_DownloadCurlProgram(benchmark::State& state) {
  TransportFixture& fixture = TransportFixture::Get();
  const std::string path = PathOf(state);
  std::string url = fixture.Url(path);
  std::string out = fixture.CurlFile();
  std::string program = "curl";
  std::string silent = "--silent";
  std::string fail = "--fail";
  std::string output = "--output";
  std::vector<char*> argv = {program.data(), silent.data(), fail.data(), output.data(), out.data(), url.data(),
                             nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the curl program failed");
      break;
    }
    std::error_code error;
    if (std::filesystem::file_size(out, error) != fixture.SizeOf(path)) {
      state.SkipWithError("curl's file has the wrong size");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.SizeOf(path)));
}
BENCHMARK(BM_DownloadCurlProgram)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One exchange an iteration: the document posted, the answer parsed into a document.
void BM_SendXmlHttpFile(benchmark::State& state) {
  TransportFixture& fixture = TransportFixture::Get();
  const CString url(Utf8ToUtf16(fixture.Url("/xml")).c_str());
  CComPtr<IXMLDOMDocument> request;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(request.CoCreateInstance(u"Msxml2.DOMDocument.6.0")) ||
      FAILED(request->loadXML(CComBSTR(Utf8ToUtf16(kRequestXml)), &loaded)) || loaded != VARIANT_TRUE) {
    state.SkipWithError("no request document");
    return;
  }
  CRkHttpFile file;
  for (auto _ : state) {
    CComPtr<IXMLDOMDocument> answer;
    if (file.SendXML(url, request, &answer) != S_OK || !answer) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
}
BENCHMARK(BM_SendXmlHttpFile)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t CollectBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The same exchange with libcurl itself: one easy handle for every post, its connection kept alive.
void BM_SendXmlLibcurl(benchmark::State& state) {
  TransportFixture& fixture = TransportFixture::Get();
  const std::string url = fixture.Url("/xml");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8"), &curl_slist_free_all);
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, kRequestXml);
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(sizeof kRequestXml - 1));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK ||
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
        body != kAnswerXml) {
      state.SkipWithError("the libcurl exchange failed");
      break;
    }
  }
}
BENCHMARK(BM_SendXmlLibcurl)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
