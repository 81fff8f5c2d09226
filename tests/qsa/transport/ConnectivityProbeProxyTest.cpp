// Whether the probe leaves a server's name to a proxy: the process's proxy as the Internet functions answer it, read
// by their rules, gives for every scheme and host the choice the sessions themselves make.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/inet/InternetProcess.h"
#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxInet.h"
#include "platform/types/WideString.h"
#include "qsa/transport/ConnectivityProbe.h"
#include "support/ScopedEnvironment.h"

namespace {

enum class Source { kNamed, kEnvironment, kDirect };

struct HostCase {
  const char* scheme;
  const char* host;
  bool proxied;
};

struct SetupRow {
  const char* name;
  Source source;
  // kNamed: the lists given to the process.
  const char16_t* proxies = nullptr;
  const char16_t* bypass = nullptr;
  // kEnvironment: http_proxy, https_proxy, all_proxy and no_proxy (null: not set); the upper-case names unset,
  // except NO_PROXY when no_proxy is not set.
  const char* httpProxy = nullptr;
  const char* httpsProxy = nullptr;
  const char* allProxy = nullptr;
  const char* noProxy = nullptr;
  const char* noProxyUpper = nullptr;
  std::vector<HostCase> cases;
};

class ProxyChoiceTest : public testing::TestWithParam<SetupRow> {
 protected:
  void SetUp() override {
    const SetupRow& row = GetParam();
    if (row.source == Source::kEnvironment) {
      Variable("http_proxy", row.httpProxy);
      Variable("https_proxy", row.httpsProxy);
      Variable("HTTPS_PROXY", nullptr);
      Variable("all_proxy", row.allProxy);
      Variable("ALL_PROXY", nullptr);
      Variable("no_proxy", row.noProxy);
      Variable("NO_PROXY", row.noProxyUpper);
    }
    const DWORD access = row.source == Source::kNamed    ? INTERNET_OPEN_TYPE_PROXY
                         : row.source == Source::kDirect ? INTERNET_OPEN_TYPE_DIRECT
                                                         : INTERNET_OPEN_TYPE_PRECONFIG;
    INTERNET_PROXY_INFO info = {access, row.proxies, row.bypass};
    ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, &info, sizeof info));
  }
  void TearDown() override {
    m_variables.clear();
    INTERNET_PROXY_INFO info = {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr};
    EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_PROXY, &info, sizeof info));
  }

 private:
  void Variable(const char* name, const char* value) { m_variables.emplace_back(name, value); }

  std::list<testsupport::ScopedEnvironment> m_variables;
};

TEST_P(ProxyChoiceTest, TheProbeMakesTheSessionsChoice) {
  for (const HostCase& c : GetParam().cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    const DWORD service = std::string(c.scheme) == "https" ? AFX_INET_SERVICE_HTTPS : AFX_INET_SERVICE_HTTP;
    const BOOL proxied = IsReachedThroughProxy(service, CString(Utf8ToUtf16(c.host).c_str()));
    EXPECT_EQ(proxied != FALSE, c.proxied);
    EXPECT_EQ(proxied != FALSE, !platform::inet::ProcessProxy().ProxyFor(c.scheme, c.host).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, ProxyChoiceTest,
    testing::Values(
        SetupRow{.name = "NamedBySchemeWithBypassList",
                 .source = Source::kNamed,
                 .proxies = u"http=web.proxy:3128 https=secure.proxy:3129;socks=ignored:1080",
                 .bypass = u"<local>; *.corp.example;10.*",
                 .cases = {{"http", "www.example.com", true},
                           {"https", "www.example.com", true},
                           {"http", "intranet", false},
                           {"http", "build.CORP.example", false},
                           {"http", "corp.example", true},
                           {"http", "10.1.2.3", false},
                           {"http", "127.0.0.1", false},
                           {"https", "localhost", false},
                           {"http", "::1", false},
                           {"http", "app.localhost", false}}},
        SetupRow{.name = "NamedOneForBothSchemes",
                 .source = Source::kNamed,
                 .proxies = u"http://one.proxy:8080",
                 .bypass = u"",
                 .cases = {{"http", "a.example", true}, {"https", "a.example", true}}},
        SetupRow{.name = "NamedForOneSchemeOnly",
                 .source = Source::kNamed,
                 .proxies = u"HTTP=web.proxy:3128;ftp=files.proxy:21",
                 .bypass = nullptr,
                 .cases = {{"http", "a.example", true}, {"https", "a.example", false}}},
        SetupRow{.name = "NamedSchemeEntryWinsOverAPlainOne",
                 .source = Source::kNamed,
                 .proxies = u"any.proxy:1 https=",
                 .bypass = u"A*B.example  intranet",
                 .cases = {{"http", "a.example", true},
                           {"https", "a.example", false},
                           {"http", "axxb.example", false},
                           {"http", "ab.EXAMPLE", false},
                           {"http", "ba.example", true},
                           {"http", "intranet", false},
                           {"http", "intranet.example", true}}},
        SetupRow{.name = "Direct", .source = Source::kDirect, .cases = {{"http", "a.example", false}}},
        SetupRow{.name = "EnvironmentWithNoProxySuffixes",
                 .source = Source::kEnvironment,
                 .httpProxy = "env.proxy:3128",
                 .allProxy = "http://all.proxy:1",
                 .noProxy = "skip.example, .dot.example",
                 .cases = {{"http", "www.example.com", true},
                           {"https", "www.example.com", true},
                           {"http", "skip.example", false},
                           {"http", "deep.skip.example", false},
                           {"http", "dot.example", false},
                           {"http", "notskip.example", true},
                           {"http", "127.0.0.1", false}}},
        SetupRow{.name = "EnvironmentBypassingEverything",
                 .source = Source::kEnvironment,
                 .httpProxy = "env.proxy:3128",
                 .allProxy = "http://all.proxy:1",
                 .noProxy = "*",
                 .cases = {{"http", "www.example.com", false}, {"https", "www.example.com", false}}},
        SetupRow{.name = "EnvironmentForHttpsOnly",
                 .source = Source::kEnvironment,
                 .httpsProxy = "secure.proxy:3129",
                 .noProxyUpper = "Example.COM",
                 .cases = {{"http", "www.example.org", false},
                           {"https", "www.example.org", true},
                           {"https", "www.example.com", false},
                           {"https", "example.com", false}}},
        SetupRow{.name = "EnvironmentWithoutProxy",
                 .source = Source::kEnvironment,
                 .cases = {{"http", "a.example", false}}}),
    [](const testing::TestParamInfo<SetupRow>& info) { return std::string(info.param.name); });

}  // namespace
