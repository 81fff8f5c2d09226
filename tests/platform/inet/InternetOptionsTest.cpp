// Options of handles and of the process: defaults, inheritance, the values each kind of handle answers, the errors
// of wrong options, sizes and handles; and a proxy (a local test server) that requests go through.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;

std::optional<DWORD> QueryDword(HINTERNET handle, DWORD option) {
  DWORD value = 0;
  DWORD length = sizeof value;
  if (!InternetQueryOptionW(handle, option, &value, &length)) return std::nullopt;
  EXPECT_EQ(length, sizeof value);
  return value;
}

std::optional<std::u16string> QueryText(HINTERNET handle, DWORD option) {
  WCHAR text[512];
  DWORD length = sizeof text;
  if (!InternetQueryOptionW(handle, option, text, &length)) return std::nullopt;
  return std::u16string(text, length);
}

BOOL SetDword(HINTERNET handle, DWORD option, DWORD value) {
  return InternetSetOptionW(handle, option, &value, sizeof value);
}

BOOL SetText(HINTERNET handle, DWORD option, const std::u16string& text) {
  return InternetSetOptionW(handle, option, const_cast<char16_t*>(text.c_str()), static_cast<DWORD>(text.size()));
}

class InternetOptionsTest : public inettest::InetTest {};

TEST_F(InternetOptionsTest, TimeoutsStartFromTheProcessAndPassDownToNewHandles) {
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT), 60000u);
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_CONNECT_RETRIES), 5u);
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_SEND_TIMEOUT), 30000u);
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT), 30000u);

  const std::optional<DWORD> processDefault = QueryDword(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT);
  ASSERT_TRUE(SetDword(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, 1234));
  Handle fresh = inettest::OpenSession();
  EXPECT_EQ(QueryDword(fresh.get(), INTERNET_OPTION_CONNECT_TIMEOUT), 1234u);
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT), 60000u);
  ASSERT_TRUE(SetDword(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, *processDefault));

  ASSERT_TRUE(SetDword(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, 777));
  ASSERT_TRUE(SetDword(session_.get(), INTERNET_OPTION_CONNECT_RETRIES, 1));
  Handle connection = inettest::Connect(session_.get(), server_.Port());
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/");
  EXPECT_EQ(QueryDword(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT), 777u);
  EXPECT_EQ(QueryDword(request.get(), INTERNET_OPTION_CONNECT_RETRIES), 1u);
  EXPECT_EQ(QueryDword(connection_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT), 30000u);
  ASSERT_TRUE(SetDword(request.get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 5));
  EXPECT_EQ(QueryDword(request.get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT), 5u);
}

TEST_F(InternetOptionsTest, EachKindOfHandleAnswersWhatItCarries) {
  Handle connection(InternetConnectW(session_.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port()), u"name",
                                     u"word", INTERNET_SERVICE_HTTP, 0, 42));
  Handle request = inettest::OpenRequest(connection.get(), u"GET", u"/page?x=1", 0, 43);
  EXPECT_EQ(QueryDword(session_.get(), INTERNET_OPTION_HANDLE_TYPE), static_cast<DWORD>(INTERNET_HANDLE_TYPE_INTERNET));
  EXPECT_EQ(QueryDword(connection.get(), INTERNET_OPTION_HANDLE_TYPE),
            static_cast<DWORD>(INTERNET_HANDLE_TYPE_CONNECT_HTTP));
  EXPECT_EQ(QueryDword(request.get(), INTERNET_OPTION_HANDLE_TYPE), static_cast<DWORD>(INTERNET_HANDLE_TYPE_HTTP_REQUEST));
  EXPECT_EQ(QueryText(connection.get(), INTERNET_OPTION_USERNAME), u"name");
  EXPECT_EQ(QueryText(request.get(), INTERNET_OPTION_PASSWORD), u"word");
  EXPECT_EQ(QueryText(session_.get(), INTERNET_OPTION_USER_AGENT), u"OrvekTest/1.0");
  EXPECT_EQ(QueryText(request.get(), INTERNET_OPTION_URL), server_.WideUrl("/page?x=1"));

  DWORD_PTR context = 0;
  DWORD length = sizeof context;
  ASSERT_TRUE(InternetQueryOptionW(request.get(), INTERNET_OPTION_CONTEXT_VALUE, &context, &length));
  EXPECT_EQ(context, 43u);
  context = 99;
  ASSERT_TRUE(InternetSetOptionW(request.get(), INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof context));
  context = 0;
  ASSERT_TRUE(InternetQueryOptionW(request.get(), INTERNET_OPTION_CONTEXT_VALUE, &context, &length));
  EXPECT_EQ(context, 99u);

  INTERNET_VERSION_INFO version{};
  length = sizeof version;
  ASSERT_TRUE(InternetQueryOptionW(nullptr, INTERNET_OPTION_VERSION, &version, &length));
  EXPECT_EQ(version.dwMajorVersion, 1u);
  EXPECT_EQ(version.dwMinorVersion, 2u);
  ASSERT_TRUE(InternetQueryOptionW(request.get(), INTERNET_OPTION_HTTP_VERSION, &version, &length));
  EXPECT_EQ(version.dwMinorVersion, 1u);
  EXPECT_EQ(QueryDword(request.get(), INTERNET_OPTION_SECURITY_FLAGS), 0u);
}

TEST_F(InternetOptionsTest, TheAgentCanBeChangedOnTheSession) {
  server_.Get("/agent", [](const httplib::Request&, httplib::Response& response) { response.set_content("a", "text/plain"); });
  ASSERT_TRUE(SetText(session_.get(), INTERNET_OPTION_USER_AGENT, u"Changed/2.0"));
  Handle request = Send(u"GET", u"/agent");
  ASSERT_NE(request, nullptr);
  inettest::ReadAll(request.get());
  EXPECT_EQ(server_.LastRequest().Header("User-Agent"), "Changed/2.0");
  EXPECT_FALSE(SetText(request.get(), INTERNET_OPTION_USER_AGENT, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  // An agent is a header value: it cannot carry lines of its own.
  EXPECT_FALSE(SetText(session_.get(), INTERNET_OPTION_USER_AGENT, u"Agent\r\nX-Evil: 1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(InternetOpenW(u"Agent\nX-Evil: 1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(QueryText(session_.get(), INTERNET_OPTION_USER_AGENT), u"Changed/2.0");
}

TEST_F(InternetOptionsTest, StringsFollowTheBufferRules) {
  WCHAR small[3];
  DWORD length = sizeof small;
  EXPECT_FALSE(InternetQueryOptionW(session_.get(), INTERNET_OPTION_USER_AGENT, small, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, (std::u16string(u"OrvekTest/1.0").size() + 1) * sizeof(WCHAR));
  length = 0;
  EXPECT_FALSE(InternetQueryOptionW(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, nullptr, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof(DWORD));
}

TEST_F(InternetOptionsTest, WrongOptionsSizesAndHandlesAreRefused) {
  WORD tooSmall = 1;
  HINTERNET session = session_.get();
  const struct {
    const char* what;
    std::function<bool()> call;
    DWORD error;
  } refusals[] = {
      {"unknown option set", [&] { return SetDword(session, 9999, 1) != FALSE; }, ERROR_INTERNET_INVALID_OPTION},
      {"unknown option read", [&] { return QueryDword(session, 9999).has_value(); }, ERROR_INTERNET_INVALID_OPTION},
      {"short value",
       [&] { return InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &tooSmall, sizeof tooSmall) != FALSE; },
       ERROR_INTERNET_BAD_OPTION_LENGTH},
      {"read-only option", [&] { return SetText(session, INTERNET_OPTION_URL, u"http://x/") != FALSE; },
       ERROR_INTERNET_OPTION_NOT_SETTABLE},
      {"URL of a session", [&] { return QueryText(session, INTERNET_OPTION_URL).has_value(); },
       ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
      {"user name of the process", [&] { return QueryText(nullptr, INTERNET_OPTION_USERNAME).has_value(); },
       ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
      {"handle type of the process", [&] { return QueryDword(nullptr, INTERNET_OPTION_HANDLE_TYPE).has_value(); },
       ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
      {"a handle that is not open",
       [&] { return QueryDword(reinterpret_cast<HINTERNET>(0x9999), INTERNET_OPTION_CONNECT_TIMEOUT).has_value(); },
       ERROR_INVALID_HANDLE},
  };
  for (const auto& refusal : refusals) {
    SetLastError(0);
    EXPECT_FALSE(refusal.call()) << refusal.what;
    EXPECT_EQ(GetLastError(), refusal.error) << refusal.what;
  }
  EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0));
  EXPECT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0));
}

TEST_F(InternetOptionsTest, ProxySettingsAreAnswered) {
  std::vector<unsigned char> buffer(sizeof(INTERNET_PROXY_INFO) + 256);
  DWORD length = static_cast<DWORD>(buffer.size());
  ASSERT_TRUE(InternetQueryOptionW(session_.get(), INTERNET_OPTION_PROXY, buffer.data(), &length));
  EXPECT_EQ(reinterpret_cast<INTERNET_PROXY_INFO*>(buffer.data())->dwAccessType,
            static_cast<DWORD>(INTERNET_OPEN_TYPE_DIRECT));

  Handle proxied(InternetOpenW(u"P", INTERNET_OPEN_TYPE_PROXY, u"proxy.test:8080", u"<local>;*.corp", 0));
  ASSERT_NE(proxied, nullptr);
  length = 8;
  EXPECT_FALSE(InternetQueryOptionW(proxied.get(), INTERNET_OPTION_PROXY, buffer.data(), &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof(INTERNET_PROXY_INFO) + (16 + 15) * sizeof(WCHAR));
  ASSERT_TRUE(InternetQueryOptionW(proxied.get(), INTERNET_OPTION_PROXY, buffer.data(), &length));
  const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
  EXPECT_EQ(info->dwAccessType, static_cast<DWORD>(INTERNET_OPEN_TYPE_PROXY));
  EXPECT_EQ(std::u16string(info->lpszProxy), u"proxy.test:8080");
  EXPECT_EQ(std::u16string(info->lpszProxyBypass), u"<local>;*.corp");
  EXPECT_EQ(InternetOpenW(u"P", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(InternetOptionsTest, TheEnvironmentsProxyIsAnsweredAsTheListsItNames) {
  inettest::ScopedEnvironment http("http_proxy", "env.proxy:3128");
  inettest::ScopedEnvironment https("https_proxy", nullptr);
  inettest::ScopedEnvironment httpsUpper("HTTPS_PROXY", nullptr);
  inettest::ScopedEnvironment all("all_proxy", nullptr);
  inettest::ScopedEnvironment allUpper("ALL_PROXY", nullptr);
  inettest::ScopedEnvironment none("no_proxy", "skip.example");
  Handle session(InternetOpenW(u"P", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  ASSERT_NE(session, nullptr);
  std::vector<unsigned char> buffer(sizeof(INTERNET_PROXY_INFO) + 256);
  DWORD length = static_cast<DWORD>(buffer.size());
  ASSERT_TRUE(InternetQueryOptionW(session.get(), INTERNET_OPTION_PROXY, buffer.data(), &length));
  const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
  EXPECT_EQ(info->dwAccessType, static_cast<DWORD>(INTERNET_OPEN_TYPE_PROXY));
  EXPECT_EQ(std::u16string(info->lpszProxy), u"http=http://env.proxy:3128");
  EXPECT_EQ(std::u16string(info->lpszProxyBypass), u"skip.example;*.skip.example");

  inettest::ScopedEnvironment noHttp("http_proxy", nullptr);
  Handle direct(InternetOpenW(u"P", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  length = static_cast<DWORD>(buffer.size());
  ASSERT_TRUE(InternetQueryOptionW(direct.get(), INTERNET_OPTION_PROXY, buffer.data(), &length));
  EXPECT_EQ(info->dwAccessType, static_cast<DWORD>(INTERNET_OPEN_TYPE_DIRECT));
  EXPECT_EQ(info->lpszProxy, nullptr);
}

TEST_F(InternetOptionsTest, RequestsGoThroughTheProxyExceptToLoopback) {
  testsupport::HttpTestServer proxy;
  proxy.Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("via proxy", "text/plain");
  });
  server_.Get("/direct", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("direct", "text/plain");
  });
  const std::u16string proxyName = u"127.0.0.1:" + inettest::Wide(std::to_string(proxy.Port()));
  Handle session(InternetOpenW(u"P", INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), nullptr, 0));
  ASSERT_NE(session, nullptr);
  Handle faraway(InternetConnectW(session.get(), u"origin.invalid", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  Handle request = inettest::OpenRequest(faraway.get(), u"GET", u"/x");
  ASSERT_TRUE(SetText(request.get(), INTERNET_OPTION_PROXY_USERNAME, u"pu"));
  ASSERT_TRUE(SetText(request.get(), INTERNET_OPTION_PROXY_PASSWORD, u"pp"));
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(inettest::ReadAll(request.get()), "via proxy");
  const testsupport::RecordedRequest seen = proxy.LastRequest();
  EXPECT_EQ(seen.target, "http://origin.invalid/x");
  EXPECT_EQ(seen.Header("Host"), "origin.invalid");
  EXPECT_EQ(seen.Header("Proxy-Authorization"), "Basic cHU6cHA=");

  const std::u16string direct = server_.WideUrl("/direct");
  Handle loopback(InternetOpenUrlW(session.get(), direct.c_str(), nullptr, 0, 0, 0));
  ASSERT_NE(loopback, nullptr) << GetLastError();
  EXPECT_EQ(inettest::ReadAll(loopback.get()), "direct");
  EXPECT_EQ(proxy.RequestCount(), 1u);
  loopback.reset();
  request.reset();
  faraway.reset();
  session.reset();
}

// Puts the process back online however a test ends.
class OnlineAgain {
 public:
  ~OnlineAgain() {
    INTERNET_CONNECTED_INFO online{INTERNET_STATE_CONNECTED, 0};
    InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &online, sizeof online);
  }
};

TEST_F(InternetOptionsTest, AProcessPutOfflineSendsNothingUntilItGoesOnline) {
  server_.Get("/on", [](const httplib::Request&, httplib::Response& response) { response.set_content("on", "text/plain"); });
  OnlineAgain restore;
  EXPECT_EQ(QueryDword(nullptr, INTERNET_OPTION_CONNECTED_STATE), static_cast<DWORD>(INTERNET_STATE_CONNECTED));
  INTERNET_CONNECTED_INFO offline{INTERNET_STATE_DISCONNECTED_BY_USER, ISO_FORCE_DISCONNECTED};
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &offline, sizeof offline));
  DWORD flags = 0;
  EXPECT_FALSE(InternetGetConnectedState(&flags, 0));
  EXPECT_NE(flags & INTERNET_CONNECTION_OFFLINE, 0u);
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/on");
  EXPECT_FALSE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_DISCONNECTED));
  EXPECT_FALSE(InternetCheckConnectionW(server_.WideUrl("/").c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  EXPECT_EQ(server_.RequestCount(), 0u);
  INTERNET_CONNECTED_INFO unknown{INTERNET_STATE_IDLE, 0};
  EXPECT_FALSE(InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &unknown, sizeof unknown));

  WCHAR url[64] = u"http://127.0.0.1/";
  ASSERT_TRUE(InternetGoOnlineW(url, nullptr, 0));
  InternetGetConnectedState(&flags, 0);
  EXPECT_EQ(flags & INTERNET_CONNECTION_OFFLINE, 0u);
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(inettest::ReadAll(request.get()), "on");
}

TEST_F(InternetOptionsTest, ConnectionChecksConnectForReal) {
  EXPECT_TRUE(InternetCheckConnectionW(server_.WideUrl("/").c_str(), FLAG_ICC_FORCE_CONNECTION, 0)) << GetLastError();
  const std::u16string closed = u"http://127.0.0.1:" + inettest::Wide(std::to_string(testsupport::UnusedPort())) + u"/";
  EXPECT_FALSE(InternetCheckConnectionW(closed.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  DWORD flags = 0;
  const BOOL connected = InternetGetConnectedState(&flags, 0);
  EXPECT_EQ(connected != FALSE, (flags & INTERNET_CONNECTION_LAN) != 0);
  EXPECT_EQ(InternetCheckConnectionW(nullptr, 0, 0), connected);
}

}  // namespace
