// The three records of the connectivity probe on their own: the DNS lookup against the C library's resolver and
// its IPv6 text against inet_ntop, the timed HTTP ping against a local server, and the ICMP echo to loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/net/DnsQuery.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "qsa/transport/DnsLookup.h"
#include "qsa/transport/ConnectivityProbeTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/HttpPing.h"
#include "qsa/transport/IcmpPing.h"
#include "support/HttpTestServer.h"

namespace {

using probetest::Contains;
using probetest::LoggedText;
using probetest::Text;
using probetest::Wide;

bool EchoSocketsAllowed() {
  const int ping = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  const bool allowed = ping >= 0 || raw >= 0;
  if (ping >= 0) close(ping);
  if (raw >= 0) close(raw);
  return allowed;
}

struct HostRow {
  const char* name;
  const char16_t* url;
  const char16_t* host;
};

class DnsLookupHost : public ::testing::TestWithParam<HostRow> {};

TEST_P(DnsLookupHost, IsTheServerOfTheAddress) {
  const TDnsLookup lookup(CString(GetParam().url));
  EXPECT_EQ(Text(lookup.m_strHost), GetParam().host);
  EXPECT_EQ(lookup.m_wQueryType, DNS_TYPE_A);
  EXPECT_TRUE(lookup.m_strAddress.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, DnsLookupHost,
                         ::testing::Values(HostRow{"Named", u"http://Service.Example.invalid:81/x?y=1",
                                                   u"Service.Example.invalid"},
                                           HostRow{"Credentials", u"https://user:secret@host.invalid/", u"host.invalid"},
                                           HostRow{"Ip6Literal", u"http://[::1]:8080/", u"::1"},
                                           HostRow{"NotAnAddress", u"no address at all", u""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LookupRow {
  const char* name;
  const char16_t* url;
  bool found;
  WORD type;
  const char16_t* address;
};

class DnsLookupAnswer : public ::testing::TestWithParam<LookupRow> {};

TEST_P(DnsLookupAnswer, IsLoggedAndKept) {
  const LookupRow& row = GetParam();
  httpfiletest::CapturedLog log;
  TDnsLookup lookup(CString(row.url));
  EXPECT_EQ(lookup.Lookup(), row.found);
  EXPECT_EQ(lookup.m_wQueryType, row.type);
  EXPECT_EQ(Text(lookup.m_strAddress), row.address);
  const std::u16string logged = LoggedText(log);
  if (row.found) {
    EXPECT_TRUE(Contains(logged, u"The IP address of the host " + Text(lookup.m_strHost) + u" is " +
                                     std::u16string(row.address) + u" \n"))
        << Utf16ToUtf8(logged);
    EXPECT_FALSE(Contains(logged, u"LOG_WRITE_ERROR_2"));
  } else {
    EXPECT_TRUE(Contains(logged, u"LOG_WRITE_ERROR_2[File: "));
    EXPECT_TRUE(Contains(logged, u"Failed to query the host record for " + Text(lookup.m_strHost) +
                                     u" and the error is "))
        << Utf16ToUtf8(logged);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DnsLookupAnswer,
    ::testing::Values(LookupRow{"Ip4Literal", u"http://127.0.0.1:8080/", true, DNS_TYPE_A, u"127.0.0.1"},
                      LookupRow{"HostsFile", u"http://localhost/", true, DNS_TYPE_A, u"127.0.0.1"},
                      LookupRow{"OnlyAnIp6Address", u"http://[::1]/", true, DNS_TYPE_AAAA, u"::1"},
                      LookupRow{"NoSuchName", u"http://nosuch.invalid/", false, DNS_TYPE_A, u""},
                      LookupRow{"NoServer", u"not an address", false, DNS_TYPE_A, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DnsLookupAnswer, NameErrorIsReportedWithItsCode) {
  httpfiletest::CapturedLog log;
  TDnsLookup lookup(CString(u"http://nosuch.invalid/"));
  ASSERT_FALSE(lookup.Lookup());
  EXPECT_TRUE(Contains(LoggedText(log), u"and the error is " + Utf8ToUtf16(std::to_string(DNS_ERROR_RCODE_NAME_ERROR))));
}

class Ip6Text : public ::testing::TestWithParam<const char*> {};

TEST_P(Ip6Text, MatchesTheCLibrary) {
  in6_addr parsed{};
  ASSERT_EQ(inet_pton(AF_INET6, GetParam(), &parsed), 1);
  BYTE bytes[16];
  std::memcpy(bytes, &parsed, sizeof bytes);
  char expected[INET6_ADDRSTRLEN] = {};
  ASSERT_NE(inet_ntop(AF_INET6, &parsed, expected, sizeof expected), nullptr);
  EXPECT_EQ(Utf16ToUtf8(Text(FormatIp6Address(bytes))), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Ip6Text,
                         ::testing::Values("::1", "::", "2001:db8::1", "2001:db8:0:0:1:0:0:1", "2001:0:0:1::1",
                                           "fe80::1:2:3:4", "2001:db8:1:2:3:4:5:6", "1::", "1:0:2::3:0:0",
                                           "abcd:ef01:2345:6789:abcd:ef01:2345:6789", "2001:db8::a:0",
                                           "::ffff:192.0.2.128", "0:1:0:1:0:1:0:1"));

struct LabelRow {
  const char16_t* host;
  BOOL service;
};

class ServiceDomainHost : public ::testing::TestWithParam<LabelRow> {};

TEST_P(ServiceDomainHost, HoldsTheLabelAndAPoint) {
  EXPECT_EQ(IsServiceDomainHost(CString(GetParam().host)), GetParam().service) << Utf16ToUtf8(GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceDomainHost,
                         ::testing::Values(LabelRow{u"www.orvek.com", TRUE}, LabelRow{u"api.ORVEK.de", TRUE},
                                           LabelRow{u"orvek.invalid", TRUE}, LabelRow{u"orvek", FALSE},
                                           LabelRow{u"orvekx.com", FALSE}, LabelRow{u"www.orve.k.com", FALSE},
                                           LabelRow{u"127.0.0.1", FALSE}, LabelRow{u"", FALSE}));

THttpPing PingOf(const std::string& url) {
  THttpPing ping;
  ping.m_strAddress = Wide(url);
  ping.m_dwOpenFlags = 0x80000002u;
  ping.m_dwTimeout = 15000;
  ping.m_dwStatus = 505;
  ping.m_dwElapsed = 12345;
  return ping;
}

struct StatusRow {
  const char* name;
  int status;
  HRESULT result;
};

class HttpPingStatus : public ::testing::TestWithParam<StatusRow> {};

TEST_P(HttpPingStatus, DecidesTheResult) {
  const StatusRow& row = GetParam();
  testsupport::HttpTestServer server;
  server.Get("/ping", [&](const httplib::Request&, httplib::Response& response) { response.status = row.status; });
  httpfiletest::CapturedLog log;
  THttpPing ping = PingOf(server.Url("/ping"));
  EXPECT_EQ(HttpPing(ping), row.result);
  EXPECT_EQ(ping.m_dwStatus, static_cast<DWORD>(row.status));
  ASSERT_EQ(server.RequestCount(), 1u);
  const testsupport::RecordedRequest request = server.LastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/ping");
  // Not a host of the service domain: the request carries none of the component's lines.
  EXPECT_FALSE(request.HasHeader("X-ORV-Mandant"));
  EXPECT_FALSE(request.HasHeader("X-ORV-Service"));
  const std::u16string logged = LoggedText(log);
  EXPECT_FALSE(Contains(logged, u" = true\n"));
  EXPECT_FALSE(Contains(logged, u" = false\n"));
  EXPECT_TRUE(Contains(logged, u"HTTP-Ping to " + Text(ping.m_strAddress) + u"\n\ttime=")) << Utf16ToUtf8(logged);
  EXPECT_EQ(Contains(logged, u"LOG_WRITE_ERROR_2"), FAILED(row.result));
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpPingStatus,
                         ::testing::Values(StatusRow{"Ok", 200, S_OK}, StatusRow{"NotFound", 404, S_OK},
                                           StatusRow{"LastClientError", 499, S_OK},
                                           StatusRow{"ServerError", 500, E_FAIL},
                                           StatusRow{"Unavailable", 503, E_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoAnswerRow {
  const char* name;
  std::string url;
};

class HttpPingWithoutAnswer : public ::testing::TestWithParam<NoAnswerRow> {};

TEST_P(HttpPingWithoutAnswer, FailsAndKeepsThePresetStatus) {
  httpfiletest::CapturedLog log;
  THttpPing ping = PingOf(GetParam().url);
  EXPECT_EQ(HttpPing(ping), E_FAIL);
  EXPECT_EQ(ping.m_dwStatus, 505u);
  const std::u16string logged = LoggedText(log);
  EXPECT_TRUE(Contains(logged, u"LOG_WRITE_ERROR_2[File: ")) << Utf16ToUtf8(logged);
  EXPECT_TRUE(Contains(logged, u"HTTP-Ping to " + Text(ping.m_strAddress) + u"\n\ttime="));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpPingWithoutAnswer,
    ::testing::Values(NoAnswerRow{"DeadPort", "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/"},
                      NoAnswerRow{"NotHttp", "ftp://127.0.0.1/"}, NoAnswerRow{"NoAddress", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpPingElapsed, IsRightAcrossTheWrapOfTheTickCount) {
  constexpr ULONGLONG kBeforeWrap = 0xFFFFFF00ull;
  constexpr ULONGLONG kAnswerTakes = 0x200;
  platform::TestClock clock(SYSTEMTIME{2026, 12, 6, 26, 8, 0, 0, 0}, kBeforeWrap);
  testsupport::HttpTestServer server;
  server.Get("/ping", [&](const httplib::Request&, httplib::Response& response) {
    clock.Advance(kAnswerTakes);
    response.status = 204;
  });
  httpfiletest::CapturedLog log;
  THttpPing ping = PingOf(server.Url("/ping"));
  ASSERT_EQ(HttpPing(ping), S_OK);
  EXPECT_LT(GetTickCount(), static_cast<DWORD>(kBeforeWrap));
  EXPECT_EQ(ping.m_dwElapsed, kAnswerTakes);
  EXPECT_TRUE(Contains(LoggedText(log), u"\n\ttime=512ms"));
}

TEST(IcmpEchoPing, WithoutTheLibraryNothingIsSentOrLogged) {
  httpfiletest::CapturedLog log;
  CPing echo;
  EXPECT_FALSE(echo.LoadIcmpLibrary(u"NOICMP.DLL"));
  EXPECT_EQ(echo.m_hIcmp, nullptr);
  echo.IcmpPing(CString(u"127.0.0.1"));
  EXPECT_EQ(echo.m_dwReplies, 0u);
  EXPECT_TRUE(echo.m_strReplyAddress.IsEmpty());
  EXPECT_TRUE(log.Take().empty());
}

TEST(IcmpEchoPing, HostWithoutAddressIsNotPinged) {
  httpfiletest::CapturedLog log;
  CPing echo;
  ASSERT_TRUE(echo.LoadIcmpLibrary(kIcmpLibraryName));
  echo.IcmpPing(CString(u"nosuch.invalid"));
  EXPECT_EQ(echo.m_dwReplies, 0u);
  EXPECT_TRUE(log.Take().empty());
}

TEST(IcmpEchoPing, LoopbackAnswerIsLogged) {
  if (!EchoSocketsAllowed()) GTEST_SKIP() << "neither ping sockets nor raw sockets are allowed";
  httpfiletest::CapturedLog log;
  CPing echo;
  ASSERT_TRUE(echo.LoadIcmpLibrary(kIcmpLibraryName));
  echo.IcmpPing(CString(u"localhost"));
  EXPECT_EQ(echo.m_dwReplies, 1u);
  EXPECT_EQ(Text(echo.m_strReplyAddress), u"127.0.0.1");
  EXPECT_GT(echo.m_dwTimeToLive, 0u);
  CString expected;
  expected.Format(u"Ping to localhost\nResponse from 127.0.0.1: time=%dms TTL=%d", echo.m_dwRoundTrip,
                  echo.m_dwTimeToLive);
  EXPECT_TRUE(Contains(LoggedText(log), Text(expected)));
}

}  // namespace
