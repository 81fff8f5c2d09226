// HTTPS: a server whose CA is added through ORVEK_CA_FILE is accepted, one the system does not trust is refused,
// a certificate for another name is refused, and only the relaxing flags the caller sets on the request let them
// through.
#include <gtest/gtest.h>

#include <string>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using testsupport::HttpTestServer;

class HttpTlsTest : public testing::Test {
 protected:
  void SetUp() override {
    session_ = inettest::OpenSession();
    ASSERT_NE(session_, nullptr);
    for (HttpTestServer* server : {&trusted_, &otherName_}) {
      server->Get("/secure", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("over tls", "text/plain");
      });
    }
  }
  void TearDown() override { session_.reset(); }

  // Sends GET /secure to the server over https; the error, or 0 and the body in *body.
  DWORD Fetch(const HttpTestServer& server, DWORD flags, DWORD securityFlags, std::string* body) {
    Handle connection = inettest::Connect(session_.get(), server.Port());
    Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/secure", INTERNET_FLAG_SECURE | flags);
    if (securityFlags != 0 &&
        !InternetSetOptionW(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &securityFlags, sizeof securityFlags)) {
      return GetLastError();
    }
    if (!HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return GetLastError();
    DWORD answered = 0;
    DWORD length = sizeof answered;
    if (!InternetQueryOptionW(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &answered, &length)) return GetLastError();
    EXPECT_NE(answered & SECURITY_FLAG_SECURE, 0u);
    *body = inettest::ReadAll(request.get());
    return 0;
  }

  HttpTestServer trusted_{HttpTestServer::Transport::kTls};
  HttpTestServer otherName_{HttpTestServer::Transport::kTlsOtherName};
  Handle session_;
};

TEST_F(HttpTlsTest, TheTestCaMakesTheServerTrusted) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  std::string body;
  EXPECT_EQ(Fetch(trusted_, 0, 0, &body), 0u);
  EXPECT_EQ(body, "over tls");
  const std::u16string url = trusted_.WideUrl("/secure");
  Handle opened(InternetOpenUrlW(session_.get(), url.c_str(), nullptr, 0, 0, 0));
  ASSERT_NE(opened, nullptr) << GetLastError();
  EXPECT_EQ(inettest::ReadAll(opened.get()), "over tls");
}

TEST_F(HttpTlsTest, AServerTheSystemDoesNotTrustIsRefused) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", nullptr);
  std::string body;
  EXPECT_EQ(Fetch(trusted_, 0, 0, &body), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
  EXPECT_EQ(trusted_.RequestCount(), 0u);
  // The name check alone does not stand in for the chain check.
  EXPECT_EQ(Fetch(trusted_, INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID, 0, &body),
            static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
  EXPECT_EQ(Fetch(trusted_, 0, SECURITY_FLAG_IGNORE_UNKNOWN_CA, &body), 0u);
  EXPECT_EQ(body, "over tls");
}

TEST_F(HttpTlsTest, ACertificateForAnotherNameIsRefusedUnlessTheCallerWaivesTheName) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  std::string body;
  EXPECT_EQ(Fetch(otherName_, 0, 0, &body), static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
  EXPECT_EQ(otherName_.RequestCount(), 0u);
  EXPECT_EQ(Fetch(otherName_, INTERNET_FLAG_IGNORE_CERT_CN_INVALID, 0, &body), 0u);
  EXPECT_EQ(body, "over tls");
  EXPECT_EQ(Fetch(otherName_, 0, SECURITY_FLAG_IGNORE_CERT_CN_INVALID, &body), 0u);
}

TEST_F(HttpTlsTest, AConnectionOpenedWithTheNameWaivedServesNoRequestThatChecksIt) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  std::string body;
  ASSERT_EQ(Fetch(otherName_, INTERNET_FLAG_IGNORE_CERT_CN_INVALID, 0, &body), 0u);
  EXPECT_EQ(Fetch(otherName_, 0, 0, &body), static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
  // Nor once its session has handed it on to the process.
  ASSERT_EQ(Fetch(otherName_, INTERNET_FLAG_IGNORE_CERT_CN_INVALID, 0, &body), 0u);
  session_ = inettest::OpenSession();
  ASSERT_NE(session_, nullptr);
  EXPECT_EQ(Fetch(otherName_, 0, 0, &body), static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
  EXPECT_EQ(otherName_.RequestCount(), 2u);
}

TEST_F(HttpTlsTest, RelaxingFlagsBelongToTheRequestAlone) {
  inettest::ScopedEnvironment ca("ORVEK_CA_FILE", nullptr);
  DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  EXPECT_FALSE(InternetSetOptionW(session_.get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  EXPECT_FALSE(InternetSetOptionW(nullptr, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags));
  std::string body;
  EXPECT_EQ(Fetch(trusted_, 0, 0, &body), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

}  // namespace
