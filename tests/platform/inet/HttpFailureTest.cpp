// Failures and their errors: a server that never answers (time-outs while waiting for the head and for the body), a
// refused connection, a body cut short, an answer that is not HTTP, answers past the header caps, a request
// closed by another thread while it waits, and the thread's last response text.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  ASSERT_TRUE(InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds));
}

// A listening socket on 127.0.0.1, closed after the thread that accepts on it is done with it.
class Listener {
 public:
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(socket_, 1);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(socket_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int Socket() const { return socket_; }
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// Accepts one connection on 127.0.0.1, writes the given bytes and closes it.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer) : answer_(std::move(answer)) {
    thread_ = std::thread([this] {
      const int connection = ::accept(listener_.Socket(), nullptr, nullptr);
      if (connection < 0) return;
      char request[4096];
      (void)::recv(connection, request, sizeof request, 0);
      (void)::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  ~RawAnswerServer() { thread_.join(); }
  int Port() const { return listener_.Port(); }

 private:
  Listener listener_;
  std::string answer_;
  std::thread thread_;
};

// Accepts one connection on 127.0.0.1, reads the request's head, says so, and never answers; the connection stays
// open until the server goes.
class HeadReceiver {
 public:
  HeadReceiver() {
    thread_ = std::thread([this] {
      connection_ = ::accept(listener_.Socket(), nullptr, nullptr);
      std::string head;
      char buffer[4096];
      while (connection_ >= 0 && head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<size_t>(got));
      }
      received_.set_value();
    });
  }
  ~HeadReceiver() {
    ::shutdown(listener_.Socket(), SHUT_RDWR);  // ends an accept still waiting
    thread_.join();
    if (connection_ >= 0) ::close(connection_);
  }
  int Port() const { return listener_.Port(); }
  // Returns once the whole head has arrived or the connection ended, or after the limit when nothing came.
  void AwaitHead(std::chrono::seconds limit) { received_.get_future().wait_for(limit); }

 private:
  Listener listener_;
  int connection_ = -1;  // written by the thread, closed after it is joined
  std::promise<void> received_;
  std::thread thread_;
};

class HttpFailureTest : public inettest::InetTest {};

TEST_F(HttpFailureTest, ASilentServerEndsTheWaitWithATimeout) {
  testsupport::SilentServer silent;
  SetTimeout(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, 300);
  Handle connection = inettest::Connect(session_.get(), silent.Port());
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/");
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));

  const std::u16string url = u"http://127.0.0.1:" + inettest::Wide(std::to_string(silent.Port())) + u"/";
  EXPECT_EQ(InternetOpenUrlW(session_.get(), url.c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
}

TEST_F(HttpFailureTest, ABodyThatStopsComingTimesOutAfterItsBytes) {
  // Shared with the server's thread, which may look at it after the test's body has ended.
  const auto release = std::make_shared<std::atomic<bool>>(false);
  server_.Get("/stall", [release](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [release](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) return sink.write(std::string(100, 'a').data(), 100);
      while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
  });
  Handle request = Send(u"GET", u"/stall");
  ASSERT_NE(request, nullptr);
  SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
  DWORD error = 0;
  EXPECT_EQ(inettest::ReadUntilError(request.get(), &error), std::string(100, 'a'));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  char buffer[16];
  DWORD read = 0;
  EXPECT_FALSE(InternetReadFile(request.get(), buffer, sizeof buffer, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  *release = true;
}

TEST_F(HttpFailureTest, AClosedPortCannotBeConnected) {
  Handle connection = inettest::Connect(session_.get(), testsupport::UnusedPort());
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/");
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  DWORD error = 0;
  WCHAR text[512];
  DWORD length = 512;
  ASSERT_TRUE(InternetGetLastResponseInfoW(&error, text, &length));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_GT(length, 0u);
  length = 1;
  EXPECT_FALSE(InternetGetLastResponseInfoW(&error, text, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // There is no user to ask whether to go on.
  EXPECT_EQ(InternetErrorDlg(nullptr, request.get(), ERROR_INTERNET_CANNOT_CONNECT, FLAGS_ERROR_UI_FILTER_FOR_ERRORS,
                             nullptr),
            static_cast<DWORD>(ERROR_CANCELLED));
}

TEST_F(HttpFailureTest, ABodyCutShortIsAnErrorNotAShortSuccess) {
  server_.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(5000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) return sink.write(std::string(1000, 'x').data(), 1000);
      return false;
    });
  });
  server_.Get("/cut-chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) return sink.write(std::string(700, 'y').data(), 700);
      return false;
    });
  });
  for (const auto& [path, expected] : {std::pair{u"/cut", std::string(1000, 'x')},
                                       std::pair{u"/cut-chunked", std::string(700, 'y')}}) {
    Handle request = Send(u"GET", path);
    ASSERT_NE(request, nullptr);
    DWORD error = 0;
    EXPECT_EQ(inettest::ReadUntilError(request.get(), &error), expected);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
  }
}

TEST_F(HttpFailureTest, AnAnswerThatIsNotHttpIsRefused) {
  RawAnswerServer raw("this is no HTTP answer\r\n\r\n");
  Handle connection = inettest::Connect(session_.get(), raw.Port());
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/");
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_SERVER_RESPONSE));
}

TEST_F(HttpFailureTest, AnswersPastTheHeaderCapsAreRefused) {
  server_.Get("/long", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Long", std::string(20000, 'l'));
    response.set_content("body", "text/plain");
  });
  server_.Get("/many", [](const httplib::Request&, httplib::Response& response) {
    for (int i = 0; i < 300; ++i) response.set_header("X-Header-" + std::to_string(i), "v");
    response.set_content("body", "text/plain");
  });
  server_.Get("/fits", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Long", std::string(16000, 'l'));
    response.set_content("body", "text/plain");
  });
  for (const char16_t* path : {u"/long", u"/many"}) {
    Handle request = inettest::OpenRequest(connection_.get(), u"GET", path);
    EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_SERVER_RESPONSE));
  }
  Handle fits = Send(u"GET", u"/fits");
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(inettest::ReadAll(fits.get()), "body");
}

TEST_F(HttpFailureTest, ClosingAWaitingRequestFromAnotherThreadEndsIt) {
  HeadReceiver silent;
  Handle connection = inettest::Connect(session_.get(), silent.Port());
  HINTERNET request = HttpOpenRequestW(connection.get(), u"GET", u"/", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  // Closes the request once the server holds its whole head, so the send is waiting for the answer.
  std::thread closer([request, &silent] {
    silent.AwaitHead(std::chrono::seconds(30));
    InternetCloseHandle(request);
  });
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
  closer.join();
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
