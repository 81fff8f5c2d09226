// Redirects: the method and body each status keeps, chains up to the cap, relative targets, another server (which
// gets no credentials), https to http refused, other schemes refused, and the notification of each hop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using inettest::QueryNumber;
using inettest::ReadAll;

void Redirect(httplib::Response& response, int status, const std::string& location) {
  response.status = status;
  response.set_header("Location", location);
  response.set_content("moved", "text/plain");
}

std::u16string CurrentUrl(HINTERNET request) {
  WCHAR url[512];
  DWORD length = sizeof url;
  if (!InternetQueryOptionW(request, INTERNET_OPTION_URL, url, &length)) return {};
  return std::u16string(url, length);
}

class HttpRedirectTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    const auto report = [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.method + " " + request.body, "text/plain");
    };
    server_.Get("/next", report);
    server_.Post("/next", report);
  }
};

struct StatusCase {
  int status;
  const char* expected;
};

class RedirectStatus : public HttpRedirectTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(RedirectStatus, PostIsRepeatedOrTurnedIntoGet) {
  server_.Post("/start", [](const httplib::Request&, httplib::Response& response) {
    Redirect(response, GetParam().status, "/next");
  });
  Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/start");
  char body[] = "payload";
  ASSERT_TRUE(HttpSendRequestW(request.get(), u"Content-Type: text/plain\r\n", static_cast<DWORD>(-1), body, 7))
      << GetLastError();
  EXPECT_EQ(QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 200u);
  EXPECT_EQ(ReadAll(request.get()), GetParam().expected);
  EXPECT_EQ(CurrentUrl(request.get()), server_.WideUrl("/next"));
  const std::vector<testsupport::RecordedRequest> seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, "payload");
  const bool kept = std::string(GetParam().expected) == "POST payload";
  EXPECT_EQ(seen[1].HasHeader("Content-Type"), kept);
  EXPECT_EQ(seen[1].HasHeader("Content-Length"), kept);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectStatus,
                         testing::Values(StatusCase{301, "GET "}, StatusCase{302, "GET "}, StatusCase{303, "GET "},
                                         StatusCase{307, "POST payload"}, StatusCase{308, "POST payload"}));

TEST_F(HttpRedirectTest, ChainsEndAtTheCap) {
  server_.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    if (left == 0) {
      response.set_content("arrived", "text/plain");
    } else {
      Redirect(response, 302, "/hop/" + std::to_string(left - 1));
    }
  });
  Handle ten = Send(u"GET", u"/hop/10");
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ReadAll(ten.get()), "arrived");
  EXPECT_EQ(server_.RequestCount(), 11u);

  Handle eleven = inettest::OpenRequest(connection_.get(), u"GET", u"/hop/11");
  EXPECT_FALSE(HttpSendRequestW(eleven.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
  EXPECT_EQ(QueryNumber(eleven.get(), HTTP_QUERY_STATUS_CODE), 302u);
  EXPECT_EQ(server_.RequestCount(), 11u + 11u);
}

TEST_F(HttpRedirectTest, RelativeTargetsResolveAgainstTheCurrentUrl) {
  server_.Get("/a/x", [](const httplib::Request&, httplib::Response& response) { Redirect(response, 301, "../b/y?q=1"); });
  server_.Get("/b/y", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("b " + request.get_param_value("q"), "text/plain");
  });
  Handle request = Send(u"GET", u"/a/x");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(ReadAll(request.get()), "b 1");
  EXPECT_EQ(CurrentUrl(request.get()), server_.WideUrl("/b/y?q=1"));
}

TEST_F(HttpRedirectTest, AnotherServerGetsNoCredentials) {
  testsupport::HttpTestServer other;
  other.Get("/landing", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("landed", "text/plain");
  });
  server_.Get("/away", [&other](const httplib::Request&, httplib::Response& response) {
    Redirect(response, 302, other.Url("/landing"));
  });
  Handle connection(InternetConnectW(session_.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port()), u"user",
                                     u"secret", INTERNET_SERVICE_HTTP, 0, 0));
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/away");
  ASSERT_TRUE(HttpSendRequestW(request.get(), u"Authorization: Bearer token\r\nX-Custom: kept\r\n",
                               static_cast<DWORD>(-1), nullptr, 0))
      << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "landed");
  EXPECT_TRUE(server_.LastRequest().HasHeader("Authorization"));
  const testsupport::RecordedRequest landed = other.LastRequest();
  EXPECT_FALSE(landed.HasHeader("Authorization"));
  EXPECT_EQ(landed.Header("X-Custom"), "kept");
  request.reset();
  connection.reset();
  session_.reset();
}

TEST_F(HttpRedirectTest, OtherSchemesAreNotFollowed) {
  server_.Get("/ftp", [](const httplib::Request&, httplib::Response& response) {
    Redirect(response, 302, "ftp://127.0.0.1/file");
  });
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/ftp");
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
  EXPECT_EQ(QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 302u);
}

TEST_F(HttpRedirectTest, HttpsToHttpIsRefusedAndHttpToHttpsFollowed) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", testsupport::HttpTestServer::CaFile().c_str());
  testsupport::HttpTestServer secure(testsupport::HttpTestServer::Transport::kTls);
  const std::string plainTarget = server_.Url("/next");
  secure.Get("/down", [&plainTarget](const httplib::Request&, httplib::Response& response) {
    Redirect(response, 302, plainTarget);
  });
  secure.Get("/up", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure end", "text/plain");
  });
  server_.Get("/up", [&secure](const httplib::Request&, httplib::Response& response) {
    Redirect(response, 301, secure.Url("/up"));
  });

  const std::u16string down = secure.WideUrl("/down");
  SetLastError(0);
  EXPECT_EQ(InternetOpenUrlW(session_.get(), down.c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR));
  Handle connection(InternetConnectW(session_.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(secure.Port()), nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/down", INTERNET_FLAG_SECURE);
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR));
  EXPECT_EQ(QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 302u);
  EXPECT_EQ(server_.RequestCount(), 0u);

  const std::u16string up = server_.WideUrl("/up");
  Handle upgraded(InternetOpenUrlW(session_.get(), up.c_str(), nullptr, 0, 0, 0));
  ASSERT_NE(upgraded, nullptr) << GetLastError();
  EXPECT_EQ(ReadAll(upgraded.get()), "secure end");
  EXPECT_EQ(CurrentUrl(upgraded.get()), secure.WideUrl("/up"));
  upgraded.reset();
  request.reset();
  connection.reset();
  session_.reset();
}

std::vector<std::u16string> g_redirects;

void CALLBACK RecordRedirect(HINTERNET, DWORD_PTR, DWORD status, LPVOID information, DWORD length) {
  if (status == INTERNET_STATUS_REDIRECT) {
    g_redirects.emplace_back(static_cast<const char16_t*>(information), length / sizeof(char16_t) - 1);
  }
}

TEST_F(HttpRedirectTest, EachHopIsNotifiedWithItsTarget) {
  server_.Get("/first", [](const httplib::Request&, httplib::Response& response) { Redirect(response, 302, "/second"); });
  server_.Get("/second", [](const httplib::Request&, httplib::Response& response) { Redirect(response, 307, "/next"); });
  g_redirects.clear();
  InternetSetStatusCallbackW(session_.get(), RecordRedirect);
  Handle connection = inettest::Connect(session_.get(), server_.Port(), 7);
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/first", 0, 7);
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "GET ");
  EXPECT_EQ(g_redirects, (std::vector<std::u16string>{server_.WideUrl("/second"), server_.WideUrl("/next")}));
}

}  // namespace
