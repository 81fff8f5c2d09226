// Which proxy a request goes through: the lists given to InternetOpenW with their bypass rules, the environment's
// proxies with no_proxy, and loopback servers, which are always reached directly.
#include <gtest/gtest.h>

#include <string>

#include "InetTestSupport.h"
#include "platform/inet/InternetProxy.h"

namespace {

using platform::inet::ProxyConfig;

struct ProxyCase {
  const char* scheme;
  const char* host;
  const char* proxy;
};

class NamedProxies : public testing::TestWithParam<ProxyCase> {};

TEST_P(NamedProxies, ChooseBySchemeAndBypassList) {
  const ProxyConfig config =
      ProxyConfig::Named(u"http=web.proxy:3128 https=secure.proxy:3129;socks=ignored:1080", u"<local>; *.corp.example;10.*");
  EXPECT_EQ(config.ProxyFor(GetParam().scheme, GetParam().host), GetParam().proxy);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NamedProxies,
    testing::Values(ProxyCase{"http", "www.example.com", "http://web.proxy:3128"},
                    ProxyCase{"https", "www.example.com", "http://secure.proxy:3129"},
                    ProxyCase{"http", "intranet", ""}, ProxyCase{"http", "build.CORP.example", ""},
                    ProxyCase{"http", "corp.example", "http://web.proxy:3128"}, ProxyCase{"http", "10.1.2.3", ""},
                    ProxyCase{"http", "127.0.0.1", ""}, ProxyCase{"https", "localhost", ""},
                    ProxyCase{"http", "::1", ""}, ProxyCase{"http", "app.localhost", ""}));

TEST(ProxyChoices, OneProxyServesBothSchemesAndDirectServesNone) {
  const ProxyConfig single = ProxyConfig::Named(u"http://one.proxy:8080", u"");
  EXPECT_EQ(single.ProxyFor("http", "a.example"), "http://one.proxy:8080");
  EXPECT_EQ(single.ProxyFor("https", "a.example"), "http://one.proxy:8080");
  EXPECT_EQ(ProxyConfig::Direct().ProxyFor("http", "a.example"), "");
  EXPECT_EQ(ProxyConfig::Direct().AccessType(), static_cast<DWORD>(INTERNET_OPEN_TYPE_DIRECT));
}

TEST(ProxyChoices, TheEnvironmentNamesTheProxiesAndTheirExceptions) {
  inettest::ScopedEnvironment http("http_proxy", "env.proxy:3128");
  inettest::ScopedEnvironment https("https_proxy", nullptr);
  inettest::ScopedEnvironment httpsUpper("HTTPS_PROXY", nullptr);
  inettest::ScopedEnvironment all("all_proxy", "http://all.proxy:1");
  inettest::ScopedEnvironment none("no_proxy", "skip.example, .dot.example");
  const ProxyConfig config = ProxyConfig::FromEnvironment();
  EXPECT_EQ(config.AccessType(), static_cast<DWORD>(INTERNET_OPEN_TYPE_PRECONFIG));
  EXPECT_EQ(config.ProxyFor("http", "www.example.com"), "http://env.proxy:3128");
  EXPECT_EQ(config.ProxyFor("https", "www.example.com"), "http://all.proxy:1");
  EXPECT_EQ(config.ProxyFor("http", "skip.example"), "");
  EXPECT_EQ(config.ProxyFor("http", "deep.skip.example"), "");
  EXPECT_EQ(config.ProxyFor("http", "dot.example"), "");
  EXPECT_EQ(config.ProxyFor("http", "notskip.example"), "http://env.proxy:3128");
  EXPECT_EQ(config.ProxyFor("http", "127.0.0.1"), "");

  inettest::ScopedEnvironment everything("no_proxy", "*");
  EXPECT_EQ(ProxyConfig::FromEnvironment().ProxyFor("http", "www.example.com"), "");
}

}  // namespace
