// HTTPS host verification and the proxy log-in of the HTTP client: the hidden web dialog visits the server's
// scheme and host only, once per server and process while VerifyHTTPS is on, and the log-in answers the browser's
// navigation error status. The visits go to the default ports of 127.0.0.1, where the tests put their own peers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/InternetErrors.h"
#include "platform/types/WideString.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/ServerVisit.h"
#include "support/DefaultPortLock.h"
#include "support/HttpTestServer.h"

namespace {

constexpr char16_t kSection[] = u"Internet_Settings";
constexpr char16_t kKey[] = u"VerifyHTTPS";

// An HTTP or HTTPS peer on a default port of 127.0.0.1 that answers every GET with the status and a small page;
// the HTTPS one has a self-signed certificate, which the browser does not trust.
class DefaultPortPeer {
 public:
  DefaultPortPeer(int port, int status) {
    if (port == 443) {
      m_folder = std::filesystem::temp_directory_path() / ("orvek-verify-" + std::to_string(getpid()));
      std::filesystem::create_directories(m_folder);
      const std::string key = (m_folder / "self.key").string();
      const std::string certificate = (m_folder / "self.crt").string();
      const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout '" +
                                  key + "' -out '" + certificate + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return;
      m_server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    } else {
      m_server = std::make_unique<httplib::Server>();
    }
    m_server->Get(".*", [this, status](const httplib::Request&, httplib::Response& response) {
      ++m_requests;
      response.status = status;
      response.set_content("<html><head><title>peer</title></head></html>", "text/html");
    });
    if (!m_server->is_valid() || !m_server->bind_to_port("127.0.0.1", port)) {
      m_server.reset();
      return;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~DefaultPortPeer() {
    if (m_server) {
      m_server->stop();
      m_thread.join();
    }
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  DefaultPortPeer(const DefaultPortPeer&) = delete;
  DefaultPortPeer& operator=(const DefaultPortPeer&) = delete;

  bool Started() const { return m_server != nullptr; }
  int Requests() const { return m_requests.load(); }

 private:
  std::filesystem::path m_folder;
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  std::atomic<int> m_requests{0};
};

bool SomethingListensOn(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return listening;
}

class HttpsVerifyTest : public testing::Test {
 protected:
  void SetUp() override { CRkHttpFile::ClearHostLists(); }

  // The addresses the dialogs' browsers were sent to, in order (the blank pages left out).
  std::vector<std::u16string> Visits() {
    std::vector<std::u16string> visits;
    const std::vector<std::u16string> lines = m_log.Take();
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].find(u"LOG_WRITE[File: ") == std::u16string::npos ||
          lines[i].find(u"RkWebBrowser.cpp") == std::u16string::npos) {
        continue;
      }
      std::u16string address = lines[i + 1];
      address.erase(0, address.find_first_not_of(u'\t'));
      if (address != u"about:blank") visits.push_back(address);
    }
    return visits;
  }

  void SetVerify(int value) { ASSERT_TRUE(m_app.WriteProfileInt(kSection, kKey, value)); }

  testsupport::DefaultPortLock m_ports;
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  httpfiletest::CapturedLog m_log;
  webdialogtest::ScopedEnvironment m_noTestCa{"ORVEK_CA_FILE", nullptr};
  webdialogtest::ScopedServerVisitDialog m_visit;
};

using Addresses = std::vector<std::u16string>;

TEST_F(HttpsVerifyTest, OffByDefaultWithTheDefaultWrittenBack) {
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(kSection, kKey, -1)), -1);
  CRkHttpFile file;
  file.VerifyHttpsHost(u"https://127.0.0.1:4711/path");
  EXPECT_EQ(Visits(), Addresses{});
  EXPECT_FALSE(IsVerifiedHttpsHost(u"127.0.0.1"));
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(kSection, kKey, -1)), 0);
}

TEST_F(HttpsVerifyTest, EachHttpsServerIsShownOncePerProcessWithItsSchemeAndHostOnly) {
  SetVerify(1);
  CRkHttpFile file;
  file.VerifyHttpsHost(u"https://127.0.0.1:4711/some/path?query=1");
  EXPECT_EQ(Visits(), Addresses{u"https://127.0.0.1"});
  EXPECT_TRUE(IsVerifiedHttpsHost(u"127.0.0.1"));

  file.VerifyHttpsHost(u"https://127.0.0.1:4712/other");
  EXPECT_EQ(Visits(), Addresses{});

  file.VerifyHttpsHost(u"https://127.1/x");
  EXPECT_EQ(Visits(), Addresses{u"https://127.1"});

  file.VerifyHttpsHost(u"http://127.0.0.2/plain");
  file.VerifyHttpsHost(u"http://127.0.0.1:4711/plain");
  EXPECT_EQ(Visits(), Addresses{});
  EXPECT_FALSE(IsVerifiedHttpsHost(u"127.0.0.2"));
}

TEST_F(HttpsVerifyTest, AServerIsShownAgainOnceTheLastClientObjectWent) {
  SetVerify(1);
  {
    CRkHttpFile file;
    file.VerifyHttpsHost(u"https://127.0.0.1/");
  }
  {
    CRkHttpFile file;
    file.VerifyHttpsHost(u"https://127.0.0.1/");
  }
  EXPECT_EQ(Visits(), (Addresses{u"https://127.0.0.1", u"https://127.0.0.1"}));
}

TEST_F(HttpsVerifyTest, TheServerIsRecordedWhateverTheVisitGave) {
  SetVerify(1);
  if (SomethingListensOn(443)) GTEST_SKIP() << "127.0.0.1:443 is taken";
  CRkHttpFile file;
  file.VerifyHttpsHost(u"https://127.0.0.1:8443/");
  EXPECT_TRUE(IsVerifiedHttpsHost(u"127.0.0.1"));
}

TEST_F(HttpsVerifyTest, TheProxyLogInAnswersTheRefusedConnectionsCode) {
  if (SomethingListensOn(443)) GTEST_SKIP() << "127.0.0.1:443 is taken";
  CRkHttpFile file;
  EXPECT_EQ(file.LoginProxyInBrowser(u"https://127.0.0.1:8443/needs/proxy"), ERROR_INTERNET_CANNOT_CONNECT);
  EXPECT_EQ(Visits(), Addresses{u"https://127.0.0.1"});
}

struct StatusRow {
  int status;
  int expected;
};

class ProxyLogInTest : public HttpsVerifyTest, public testing::WithParamInterface<StatusRow> {};

TEST_P(ProxyLogInTest, TheProxyLogInAnswersZeroForAReachedPageAndTheStatusOtherwise) {
  if (SomethingListensOn(80)) GTEST_SKIP() << "127.0.0.1:80 is taken";
  DefaultPortPeer peer(80, GetParam().status);
  if (!peer.Started()) GTEST_SKIP() << "cannot listen on 127.0.0.1:80";
  CRkHttpFile file;
  EXPECT_EQ(file.LoginProxyInBrowser(u"http://127.0.0.1:3128/some/page?x=1"), GetParam().expected);
  EXPECT_EQ(peer.Requests(), 1);
  EXPECT_EQ(Visits(), Addresses{u"http://127.0.0.1"});
}

INSTANTIATE_TEST_SUITE_P(Statuses, ProxyLogInTest,
                         testing::Values(StatusRow{200, 0}, StatusRow{302, 0}, StatusRow{404, 404},
                                         StatusRow{500, 500}),
                         [](const testing::TestParamInfo<StatusRow>& info) {
                           return "Status" + std::to_string(info.param.status);
                         });

// Without the web dialog no server is shown: verification still records the server, the log-in was not reached.
TEST_F(HttpsVerifyTest, WithoutTheWebDialogNothingIsShown) {
  SetServerVisit(nullptr);
  SetVerify(1);
  CRkHttpFile file;
  file.VerifyHttpsHost(u"https://127.0.0.1:4711/path");
  EXPECT_TRUE(IsVerifiedHttpsHost(u"127.0.0.1"));
  EXPECT_EQ(file.LoginProxyInBrowser(u"http://127.0.0.1:3128/page"), kNoVisitDialog);
  EXPECT_EQ(Visits(), Addresses{});
}

TEST_F(HttpsVerifyTest, AnUntrustedCertificateIsANavigationError) {
  if (SomethingListensOn(443)) GTEST_SKIP() << "127.0.0.1:443 is taken";
  DefaultPortPeer peer(443, 200);
  if (!peer.Started()) GTEST_SKIP() << "cannot listen on 127.0.0.1:443";
  CRkHttpFile file;
  EXPECT_EQ(file.LoginProxyInBrowser(u"https://127.0.0.1:8443/"), ERROR_INTERNET_INVALID_CA);
  EXPECT_EQ(peer.Requests(), 0);

  SetVerify(1);
  file.VerifyHttpsHost(u"https://127.0.0.1:8443/");
  EXPECT_TRUE(IsVerifiedHttpsHost(u"127.0.0.1"));
  EXPECT_EQ(Visits(), (Addresses{u"https://127.0.0.1", u"https://127.0.0.1"}));
}

}  // namespace
