// Requests as the server receives them (verb, headers, body, version, credentials), bodies as the caller reads
// them (whole, in pieces, large ones streamed), InternetOpenUrlW, and the errors of wrong arguments and handles.
#include <gtest/gtest.h>

#include <string>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using inettest::InetTest;
using inettest::ReadAll;

// A body of every byte value, long enough to pass the reader's window several times.
std::string LargeBody(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return body;
}

class HttpRequestTest : public InetTest {};

TEST_F(HttpRequestTest, GetSendsOnlyWhatTheCallerAsksFor) {
  server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("hello world", "text/plain");
  });
  Handle request = Send(u"GET", u"/hello");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(ReadAll(request.get()), "hello world");

  const testsupport::RecordedRequest seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/hello");
  EXPECT_EQ(seen.version, "HTTP/1.1");
  EXPECT_EQ(seen.Header("User-Agent"), "OrvekTest/1.0");
  EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
  EXPECT_FALSE(seen.HasHeader("Accept"));
  EXPECT_FALSE(seen.HasHeader("Expect"));
  EXPECT_FALSE(seen.HasHeader("Content-Length"));
  EXPECT_FALSE(seen.HasHeader("Cookie"));
}

struct BodyCase {
  const char16_t* verb;
  const char* method;
  std::string body;
  // Whether the request carries a body (and so a Content-Length) at all.
  bool hasBody;
};

class VerbAndBody : public InetTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(VerbAndBody, ServerReceivesVerbHeadersAndBodyExactly) {
  const BodyCase& row = GetParam();
  const auto echo = [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); };
  server_.Post("/echo", echo);
  server_.Put("/echo", echo);
  server_.Patch("/echo", echo);
  server_.Delete("/echo", echo);
  Handle request = inettest::OpenRequest(connection_.get(), row.verb, u"/echo");
  ASSERT_NE(request, nullptr);
  const char16_t* headers = u"X-Test: one\r\nX-Other: two words\r\n";
  std::string body = row.body;
  ASSERT_TRUE(HttpSendRequestW(request.get(), headers, static_cast<DWORD>(-1), row.hasBody ? body.data() : nullptr,
                               static_cast<DWORD>(body.size())))
      << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "ok");

  const testsupport::RecordedRequest seen = server_.LastRequest();
  EXPECT_EQ(seen.method, row.method);
  EXPECT_EQ(seen.body, row.body);
  EXPECT_EQ(seen.Header("X-Test"), "one");
  EXPECT_EQ(seen.Header("X-Other"), "two words");
  EXPECT_FALSE(seen.HasHeader("Content-Type"));
  EXPECT_FALSE(seen.HasHeader("Transfer-Encoding"));
  if (row.hasBody) {
    EXPECT_EQ(seen.Header("Content-Length"), std::to_string(row.body.size()));
    EXPECT_EQ(seen.HeaderCount("Content-Length"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, VerbAndBody,
    testing::Values(BodyCase{u"POST", "POST", "a=1&b=two", true},
                    BodyCase{u"PUT", "PUT", std::string("bin\0ary\xff\x01", 9), true},
                    BodyCase{u"PATCH", "PATCH", "{\"x\":1}", true}, BodyCase{u"POST", "POST", "", false},
                    BodyCase{u"DELETE", "DELETE", "", false}));

TEST_F(HttpRequestTest, PostWithoutBodyAnnouncesAnEmptyOne) {
  server_.Post("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  Handle request = Send(u"POST", u"/empty");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 204u);
  EXPECT_EQ(ReadAll(request.get()), "");
  EXPECT_EQ(server_.LastRequest().Header("Content-Length"), "0");
}

TEST_F(HttpRequestTest, OpenRequestArgumentsBecomeHeadersAndRequestLine) {
  server_.Get("/page", [](const httplib::Request&, httplib::Response& response) { response.set_content("p", "text/plain"); });
  const char16_t* accept[] = {u"text/xml", u"application/json", nullptr};
  Handle request(HttpOpenRequestW(connection_.get(), nullptr, u"/page?q=a b&r=\u00e4", u"HTTP/1.0",
                                  u"http://referrer.test/from", accept, INTERNET_FLAG_PRAGMA_NOCACHE, 0));
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "p");

  const testsupport::RecordedRequest seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/page?q=a%20b&r=%C3%A4");
  EXPECT_EQ(seen.version, "HTTP/1.0");
  EXPECT_EQ(seen.Header("Connection"), "Keep-Alive");
  EXPECT_EQ(seen.Header("Referer"), "http://referrer.test/from");
  EXPECT_EQ(seen.Header("Accept"), "text/xml, application/json");
  EXPECT_EQ(seen.Header("Pragma"), "no-cache");
}

TEST_F(HttpRequestTest, HeadAnswersHeadersWithoutBody) {
  server_.Get("/file", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(1234, 'x'), "application/octet-stream");
  });
  Handle request = Send(u"HEAD", u"/file");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH), 1234u);
  EXPECT_EQ(ReadAll(request.get()), "");
  EXPECT_EQ(server_.LastRequest().method, "HEAD");
}

TEST_F(HttpRequestTest, LargeBodiesArriveWholeInPiecesNoLargerThanAsked) {
  const std::string body = LargeBody(3 * 1024 * 1024 + 17);
  server_.Get("/large", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(body.size(), "application/octet-stream",
                                  [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                    sink.write(body.data() + offset, std::min<size_t>(length, 50000));
                                    return true;
                                  });
  });
  server_.Get("/chunked", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&body](size_t offset, httplib::DataSink& sink) {
                                            if (offset == body.size()) {
                                              sink.done();
                                            } else {
                                              sink.write(body.data() + offset, std::min<size_t>(body.size() - offset, 70000));
                                            }
                                            return true;
                                          });
  });
  for (const char16_t* path : {u"/large", u"/chunked"}) {
    Handle request = Send(u"GET", path);
    ASSERT_NE(request, nullptr);
    std::string received;
    char buffer[7000];
    DWORD read = 0;
    do {
      ASSERT_TRUE(InternetReadFile(request.get(), buffer, sizeof buffer, &read)) << GetLastError();
      ASSERT_LE(read, sizeof buffer);
      received.append(buffer, read);
    } while (read != 0);
    EXPECT_TRUE(received == body) << "path " << (path[1] == u'l' ? "large" : "chunked") << ", " << received.size()
                                  << " bytes received";
  }
}

TEST_F(HttpRequestTest, DataAvailableCountsBufferedBytesAndEndsAtZero) {
  server_.Get("/short", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("0123456789", "text/plain");
  });
  Handle request = Send(u"GET", u"/short");
  ASSERT_NE(request, nullptr);
  DWORD available = 0;
  ASSERT_TRUE(InternetQueryDataAvailable(request.get(), &available, 0, 0)) << GetLastError();
  EXPECT_EQ(available, 10u);
  char buffer[4];
  DWORD read = 0;
  ASSERT_TRUE(InternetReadFile(request.get(), buffer, sizeof buffer, &read));
  EXPECT_EQ(std::string(buffer, read), "0123");
  ASSERT_TRUE(InternetQueryDataAvailable(request.get(), &available, 0, 0));
  EXPECT_EQ(available, 6u);
  EXPECT_EQ(ReadAll(request.get()), "456789");
  ASSERT_TRUE(InternetQueryDataAvailable(request.get(), &available, 0, 0));
  EXPECT_EQ(available, 0u);
  ASSERT_TRUE(InternetReadFile(request.get(), buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 0u);
}

TEST_F(HttpRequestTest, CredentialsOfTheConnectionGoAsBasicAuthorization) {
  server_.Get("/secret", [](const httplib::Request&, httplib::Response& response) { response.set_content("s", "text/plain"); });
  Handle connection(InternetConnectW(session_.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port()),
                                     u"user", u"p\u00e4ss:word", INTERNET_SERVICE_HTTP, 0, 0));
  ASSERT_NE(connection, nullptr);
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/secret");
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  ReadAll(request.get());
  // "user:pässword" in UTF-8, Base64-encoded.
  EXPECT_EQ(server_.LastRequest().Header("Authorization"), "Basic dXNlcjpww6Rzczp3b3Jk");
}

TEST_F(HttpRequestTest, OpenUrlSendsAtOnceWithItsHeaders) {
  server_.Get("/direct", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("query=" + request.get_param_value("x"), "text/plain");
  });
  const std::u16string url = server_.WideUrl("/direct?x=1");
  Handle request(InternetOpenUrlW(session_.get(), url.c_str(), u"X-Extra: yes\r\n", static_cast<DWORD>(-1), 0, 0));
  ASSERT_NE(request, nullptr) << GetLastError();
  EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 200u);
  EXPECT_EQ(ReadAll(request.get()), "query=1");
  EXPECT_EQ(server_.LastRequest().Header("X-Extra"), "yes");
  WCHAR text[256];
  DWORD length = sizeof text;
  ASSERT_TRUE(InternetQueryOptionW(request.get(), INTERNET_OPTION_URL, text, &length));
  EXPECT_EQ(std::u16string(text, length), url);
}

struct BadUrlCase {
  const char16_t* url;
  DWORD error;
};

class OpenUrlErrors : public InetTest, public testing::WithParamInterface<BadUrlCase> {};

TEST_P(OpenUrlErrors, RefusesWhatIsNoHttpUrl) {
  SetLastError(0);
  EXPECT_EQ(InternetOpenUrlW(session_.get(), GetParam().url, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
  EXPECT_EQ(server_.RequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Urls, OpenUrlErrors,
                         testing::Values(BadUrlCase{u"ftp://127.0.0.1/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadUrlCase{u"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadUrlCase{u"gopher://127.0.0.1/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadUrlCase{u"no scheme at all", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadUrlCase{u"http:///path", ERROR_INTERNET_INVALID_URL},
                                         BadUrlCase{u"http://127.0.0.1:99999/", ERROR_INTERNET_INVALID_URL}));

TEST_F(HttpRequestTest, OpenRequestRefusesVerbsAndValuesThatWouldBreakTheRequest) {
  SetLastError(0);
  EXPECT_EQ(HttpOpenRequestW(connection_.get(), u"GE T", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HttpOpenRequestW(connection_.get(), u"GET", u"/", nullptr, u"http://a/\r\nX-Evil: 1", nullptr, 0, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const char16_t* accept[] = {u"text/html\nX-Evil: 1", nullptr};
  EXPECT_EQ(HttpOpenRequestW(connection_.get(), u"GET", u"/", nullptr, nullptr, accept, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HttpOpenRequestW(connection_.get(), u"GET", u"/", u"HTTP/2.5", nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HttpRequestTest, CallsCheckTheirHandlesAndState) {
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/");
  char buffer[16];
  DWORD read = 0;
  EXPECT_FALSE(InternetReadFile(request.get(), buffer, sizeof buffer, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_FALSE(InternetReadFile(request.get(), buffer, sizeof buffer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(HttpEndRequestW(request.get(), nullptr, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));

  EXPECT_EQ(HttpOpenRequestW(session_.get(), u"GET", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  EXPECT_FALSE(HttpSendRequestW(connection_.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  EXPECT_FALSE(HttpSendRequestW(reinterpret_cast<HINTERNET>(0x1234), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(InternetConnectW(session_.get(), u"127.0.0.1", 21, nullptr, nullptr, INTERNET_SERVICE_FTP, 0, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(HttpRequestTest, ARequestCanBeSentAgain) {
  int calls = 0;
  server_.Get("/count", [&calls](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::to_string(++calls), "text/plain");
  });
  Handle request = Send(u"GET", u"/count");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(ReadAll(request.get()), "1");
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "2");
}

}  // namespace
