// The connectivity probe against a local server that stands for the maker's web site (the ping address comes from
// the settings): remembered servers, names that do not resolve, the ping's status, proxies that resolve names
// themselves, the component's header lines to hosts of the service domain, and the online check that uses it.
#include "qsa/transport/ConnectivityProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/base/UserAgent.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/transport/ConnectivityProbeTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/HttpPing.h"
#include "qsa/transport/RkHttpFile.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace {

using probetest::Contains;
using probetest::LoggedText;
using probetest::Text;
using probetest::Wide;

using ScopedVariable = testsupport::ScopedEnvironment;

// Makes the pre-configured sessions take the environment's proxy as it is now.
void UseEnvironmentProxy() {
  INTERNET_PROXY_INFO info = {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr};
  EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, &info, sizeof info));
}

// The process-wide proxy of the pre-configured sessions named while the scope lives; the environment's after it.
class ScopedProcessProxy {
 public:
  ScopedProcessProxy(const std::u16string& proxy, const std::u16string& bypass) {
    INTERNET_PROXY_INFO info = {INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), bypass.empty() ? nullptr : bypass.c_str()};
    EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, &info, sizeof info));
  }
  ~ScopedProcessProxy() { UseEnvironmentProxy(); }
  ScopedProcessProxy(const ScopedProcessProxy&) = delete;
  ScopedProcessProxy& operator=(const ScopedProcessProxy&) = delete;
};

class ConnectivityProbeTest : public ::testing::Test {
 protected:
  ConnectivityProbeTest() {
    CRkHttpFile::ClearHostLists();
    // Also the absolute address a proxy is asked for.
    m_server.Get(".*/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    UsePingUrl(m_server.Url("/ping"));
  }
  ~ConnectivityProbeTest() override { CRkHttpFile::ClearHostLists(); }

  void UsePingUrl(const std::string& url) {
    m_app.AddIniFile(settingstest::WriteIniFile("probe.ini", "[orvekqsa-overrides]\nInternet_Settings*ping_url=" + url + "\n"),
                     FALSE, FALSE);
  }
  std::u16string ProxyAddress() const { return u"127.0.0.1:" + Utf8ToUtf16(std::to_string(m_server.Port())); }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  testsupport::HttpTestServer m_server;
  httpfiletest::CapturedLog m_log;
  // Keeps the lists of reached servers while the test runs: the last object to go empties them.
  CRkHttpFile m_file;
};

TEST_F(ConnectivityProbeTest, RememberedServerIsReachableWithoutAQueryARequestOrALogLine) {
  AddReachedServer(CString(u"known.invalid"));
  EXPECT_TRUE(CheckServerReachable(CString(u"http://known.invalid/service")));
  EXPECT_EQ(m_server.RequestCount(), 0u);
  EXPECT_TRUE(m_log.Take().empty());
}

TEST_F(ConnectivityProbeTest, NameThatDoesNotResolveIsUnreachableAndNotPinged) {
  EXPECT_FALSE(CheckServerReachable(CString(u"http://nosuch.invalid/service")));
  EXPECT_EQ(m_server.RequestCount(), 0u);
  EXPECT_FALSE(IsReachedServer(CString(u"nosuch.invalid")));
  const std::u16string logged = LoggedText(m_log);
  EXPECT_TRUE(Contains(logged, u"Failed to query the host record for nosuch.invalid and the error is 9003 \n"))
      << Utf16ToUtf8(logged);
  EXPECT_FALSE(Contains(logged, u"HTTP-Ping"));
}

class ReachableServer : public ConnectivityProbeTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(ReachableServer, IsPingedOnceAndRemembered) {
  const CString url(GetParam());
  ASSERT_TRUE(CheckServerReachable(url));
  ASSERT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(m_server.LastRequest().target, "/ping");
  EXPECT_FALSE(m_server.LastRequest().HasHeader("X-ORV-Mandant"));
  EXPECT_TRUE(IsReachedServer(CString(u"127.0.0.1")));
  const std::u16string logged = LoggedText(m_log);
  EXPECT_TRUE(Contains(logged, u"The IP address of the host 127.0.0.1 is 127.0.0.1 \n")) << Utf16ToUtf8(logged);
  EXPECT_TRUE(Contains(logged, u"HTTP-Ping to " + Utf8ToUtf16(m_server.Url("/ping")) + u"\n\ttime="));
  EXPECT_FALSE(Contains(logged, u" = true\n"));

  EXPECT_TRUE(CheckServerReachable(url));
  EXPECT_EQ(m_server.RequestCount(), 1u);
  EXPECT_TRUE(m_log.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReachableServer,
                         ::testing::Values(u"http://127.0.0.1:9/service", u"https://127.0.0.1/secure?x=1"));

TEST_F(ConnectivityProbeTest, ServerWithOnlyAnIp6AddressIsReachable) {
  ASSERT_TRUE(CheckServerReachable(CString(u"http://[::1]:8080/service")));
  EXPECT_EQ(m_server.RequestCount(), 1u);
  EXPECT_TRUE(IsReachedServer(CString(u"[::1]")));
  EXPECT_TRUE(Contains(LoggedText(m_log), u"The IP address of the host ::1 is ::1 \n"));
}

struct PingRow {
  const char* name;
  int status;
  BOOL reachable;
};

class PingStatus : public ConnectivityProbeTest, public ::testing::WithParamInterface<PingRow> {};

TEST_P(PingStatus, DecidesTheAnswer) {
  const int status = GetParam().status;
  m_server.Get(".*/ping", [status](const httplib::Request&, httplib::Response& response) { response.status = status; });
  EXPECT_EQ(CheckServerReachable(CString(u"http://localhost/service")), GetParam().reachable);
  EXPECT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(IsReachedServer(CString(u"localhost")), GetParam().reachable);
}

INSTANTIATE_TEST_SUITE_P(Rows, PingStatus,
                         ::testing::Values(PingRow{"Ok", 200, TRUE}, PingRow{"NotFound", 404, TRUE},
                                           PingRow{"ServerError", 500, FALSE}, PingRow{"BadGateway", 502, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectivityProbeTest, PingWithoutAnAnswerMakesTheServerUnreachable) {
  UsePingUrl("http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/ping");
  EXPECT_FALSE(CheckServerReachable(CString(u"http://127.0.0.1/service")));
  EXPECT_FALSE(IsReachedServer(CString(u"127.0.0.1")));
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(ConnectivityProbeTest, PingAddressComesFromTheSettings) {
  EXPECT_EQ(Text(GetPingUrl()), Utf8ToUtf16(m_server.Url("/ping")));
  m_app.AddIniFile(settingstest::WriteIniFile("probe.ini", "[orvekqsa-overrides]\n"), FALSE, FALSE);
  EXPECT_EQ(Text(GetPingUrl()), u"http://www.orvek.com/");
}

TEST_F(ConnectivityProbeTest, EchoOutcomeDoesNotChangeTheAnswer) {
  ASSERT_TRUE(CheckServerReachable(CString(u"http://127.0.0.1/")));
  const std::u16string logged = LoggedText(m_log);
  // Either the echo was answered, or its failure was logged; the server is reachable in both cases.
  EXPECT_TRUE(Contains(logged, u"Ping to 127.0.0.1\nResponse from 127.0.0.1: time=") ||
              Contains(logged, u"LOG_WRITE_ERROR_2"))
      << Utf16ToUtf8(logged);
}

// The environment names a proxy (and the hosts it is not used for) while the scope lives.
class ScopedEnvironmentProxy {
 public:
  ScopedEnvironmentProxy(const std::string& proxy, const char* bypass)
      : m_http(std::in_place, "http_proxy", proxy.c_str()),
        m_all(std::in_place, "all_proxy", nullptr),
        m_noProxy(std::in_place, "no_proxy", bypass),
        m_noProxyUpper(std::in_place, "NO_PROXY", nullptr) {
    UseEnvironmentProxy();
  }
  ~ScopedEnvironmentProxy() {
    m_http.reset();
    m_all.reset();
    m_noProxy.reset();
    m_noProxyUpper.reset();
    UseEnvironmentProxy();
  }
  ScopedEnvironmentProxy(const ScopedEnvironmentProxy&) = delete;
  ScopedEnvironmentProxy& operator=(const ScopedEnvironmentProxy&) = delete;

 private:
  std::optional<ScopedVariable> m_http;
  std::optional<ScopedVariable> m_all;
  std::optional<ScopedVariable> m_noProxy;
  std::optional<ScopedVariable> m_noProxyUpper;
};

// A proxy named for the process, or the environment's, resolves names for the sessions.
struct ProxyRow {
  const char* name;
  bool environment;
  // The hosts the proxy is not used for.
  const char* bypass;
  BOOL reachable;
};

class BehindProxy : public ConnectivityProbeTest, public ::testing::WithParamInterface<ProxyRow> {};

TEST_P(BehindProxy, LocalLookupIsLeftToTheProxy) {
  const ProxyRow& row = GetParam();
  // The ping host is of the service domain and resolves nowhere: only the proxy (the local server) can answer.
  UsePingUrl("http://www.orvek.invalid/ping");
  const std::string proxyUrl = "http://" + Utf16ToUtf8(ProxyAddress());
  std::optional<ScopedEnvironmentProxy> environment;
  std::optional<ScopedProcessProxy> named;
  if (row.environment) {
    environment.emplace(proxyUrl, row.bypass);
  } else {
    named.emplace(ProxyAddress(), Utf8ToUtf16(row.bypass != nullptr ? row.bypass : ""));
  }
  EXPECT_EQ(IsReachedThroughProxy(AFX_INET_SERVICE_HTTP, CString(u"service.orvek.invalid")), row.reachable);
  EXPECT_EQ(CheckServerReachable(CString(u"http://service.orvek.invalid/album")), row.reachable);
  const std::u16string logged = LoggedText(m_log);
  EXPECT_EQ(Contains(logged, u"Failed to query the host record"), !row.reachable) << Utf16ToUtf8(logged);
  EXPECT_EQ(m_server.RequestCount(), row.reachable ? 1u : 0u);
  if (!row.reachable) return;
  EXPECT_TRUE(Contains(logged, u"The host service.orvek.invalid is reached through a proxy"));
  const testsupport::RecordedRequest request = m_server.LastRequest();
  EXPECT_EQ(request.Header("X-ORV-Mandant"), "ORVEK");
  EXPECT_EQ(request.Header("X-ORV-Service"), "ping-orvek-retail-software");
  EXPECT_EQ(request.Header("X-ORV-User-Agent"), Utf16ToUtf8(Text(GetUserAgent())));
  EXPECT_TRUE(request.HasHeader("X-ORV-Version"));
  EXPECT_TRUE(Contains(logged, u"X-ORV-Mandant = true\n"));
  EXPECT_TRUE(Contains(logged, u"X-ORV-Service = true\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, BehindProxy,
                         ::testing::Values(ProxyRow{"Named", false, nullptr, TRUE},
                                           ProxyRow{"Environment", true, nullptr, TRUE},
                                           ProxyRow{"NamedBypassed", false, "*.orvek.invalid", FALSE},
                                           ProxyRow{"EnvironmentBypassed", true, "orvek.invalid", FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectivityProbeTest, HeaderLinesGoOutWithThePingRequest) {
  const ScopedProcessProxy proxy(ProxyAddress(), u"");
  THttpPing ping = {Wide("http://www.orvek.invalid/ping"), 0x80000002u, 15000, 505, 0};
  ASSERT_EQ(HttpPing(ping), S_OK);
  EXPECT_EQ(ping.m_dwStatus, 200u);
  ASSERT_EQ(m_server.RequestCount(), 1u);
  const testsupport::RecordedRequest request = m_server.LastRequest();
  EXPECT_EQ(request.HeaderCount("X-ORV-Mandant"), 1u);
  EXPECT_EQ(request.Header("X-ORV-Mandant"), "ORVEK");
  EXPECT_EQ(request.Header("X-ORV-Service"), "ping-orvek-retail-software");
  // The session already names the same agent: the line is not added twice.
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1u);
  EXPECT_EQ(request.Header("User-Agent"), Utf16ToUtf8(Text(GetUserAgent())));
}

TEST_F(ConnectivityProbeTest, OnlineCheckAsksTheProbe) {
  const ServerReachableProbe previous =
      SetServerReachableProbe([](const CString& url) { return CheckServerReachable(url) != FALSE; });
  EXPECT_TRUE(CheckOnlineState(CString(u"http://nosuch.invalid/"), false, false, nullptr));
  EXPECT_EQ(m_server.RequestCount(), 0u);
  EXPECT_FALSE(CheckOnlineState(CString(u"http://127.0.0.1/"), false, false, nullptr));
  EXPECT_EQ(m_server.RequestCount(), 1u);
  SetServerReachableProbe(previous);
}

// The component's application object installs the probe for the online check while it is current. Only a name
// that does not resolve is asked for, so that no ping goes out to the default address.
class ProbeInstallation : public ::testing::Test {
 protected:
  ProbeInstallation() : m_previous(SetServerReachableProbe(nullptr)) {}
  ~ProbeInstallation() override { SetServerReachableProbe(m_previous); }

  static bool Offline() { return CheckOnlineState(CString(u"http://nosuch.invalid/"), false, false, nullptr); }

  testsupport::TempRoot m_root;
  settingstest::BoxRecorder m_boxes;

 private:
  ServerReachableProbe m_previous;
};

TEST_F(ProbeInstallation, LastsFromStartUpToExit) {
  COrvekQsaApp app;
  EXPECT_FALSE(Offline());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(Offline());
  app.ExitInstance();
  EXPECT_FALSE(Offline());
}

TEST_F(ProbeInstallation, EndsWithTheApplicationObjectThatWasNotExited) {
  {
    COrvekQsaApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(Offline());
  }
  EXPECT_FALSE(Offline());
}

}  // namespace
