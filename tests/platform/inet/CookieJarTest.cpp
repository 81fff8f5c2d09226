// The cookie jar: which cookies it takes and refuses, which requests get them back (server, path, scheme), expiry on
// the platform clock, the caps, the end of a session; the cookie calls; and cookies going to and from a server.
#include <gtest/gtest.h>

#include <string>

#include "InetTestSupport.h"
#include "platform/inet/CookieJar.h"
#include "platform/kernel/Clock.h"

namespace {

using platform::inet::CookieJar;
using platform::inet::CookieTarget;

// A cookie is stored as if it came from one target, and the header the jar builds for another
// target shows whether it was kept and whether it matches. The first tests do this on jars of
// their own, so they cannot disturb each other. The later ones go through the WinINet cookie calls
// and a real server, which share one jar for the whole process; they therefore use a host or path
// of their own and remove their cookies at the end. In Store and HeaderFor the last argument tells
// server access (true) from script access (false), which decides about HttpOnly.
const CookieTarget kPage{"www.example.com", "/dir/page", false};

// One cookie and one later request. "stored" is what Store must return, and "header" is what the
// target "to" must then be sent, empty when nothing matches.
struct StoreCase {
  CookieTarget from;
  std::string setCookie;
  bool stored;
  CookieTarget to;
  std::string header;
};

class CookieRules : public testing::TestWithParam<StoreCase> {};

TEST_P(CookieRules, StoreAndHandBackAsTheRulesSay) {
  CookieJar jar;
  EXPECT_EQ(jar.Store(GetParam().from, GetParam().setCookie, true), GetParam().stored);
  EXPECT_EQ(jar.HeaderFor(GetParam().to, true), GetParam().header);
}

// Without a Path the cookie gets the directory of the page, so /dir/page gives /dir, which covers
// /dir but not /other. A path matches only at a slash: /docs covers /docs/x but not /docsx.
// Without a Domain only the very same host matches; with one, a leading dot and letter case do not
// count, and an address never matches by its tail. An expired cookie still counts as stored, since
// that is how a server deletes one, but it is not sent.
INSTANTIATE_TEST_SUITE_P(
    Rules, CookieRules,
    testing::Values(
        StoreCase{kPage, "a=1", true, kPage, "a=1"},
        StoreCase{kPage, "a=1", true, {"www.example.com", "/dir", false}, "a=1"},
        StoreCase{kPage, "a=1", true, {"www.example.com", "/other", false}, ""},
        StoreCase{kPage, "a=1", true, {"sub.www.example.com", "/dir/page", false}, ""},
        StoreCase{kPage, "a=1; Domain=example.com", true, {"other.example.com", "/dir/x", false}, "a=1"},
        StoreCase{kPage, "a=1; Domain=.EXAMPLE.com; Path=/", true, {"example.com", "/", false}, "a=1"},
        StoreCase{kPage, "a=1; Domain=com", false, kPage, ""},
        StoreCase{kPage, "a=1; Domain=other.org", false, kPage, ""},
        StoreCase{{"10.0.0.1", "/", false}, "a=1; Domain=0.0.1", false, {"10.0.0.1", "/", false}, ""},
        StoreCase{kPage, "a=1; Path=/docs", true, {"www.example.com", "/docs/x", false}, "a=1"},
        StoreCase{kPage, "a=1; Path=/docs", true, {"www.example.com", "/doc", false}, ""},
        StoreCase{kPage, "a=1; Path=/docs", true, {"www.example.com", "/docsx", false}, ""},
        StoreCase{kPage, "a=1; Secure", false, {"www.example.com", "/dir/page", true}, ""},
        StoreCase{{"www.example.com", "/dir/page", true}, "a=1; Secure", true, kPage, ""},
        StoreCase{{"www.example.com", "/dir/page", true}, "a=1; secure", true, {"www.example.com", "/dir/x", true},
                  "a=1"},
        StoreCase{kPage, "a=1; Max-Age=0", true, kPage, ""},
        StoreCase{kPage, "a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT", true, kPage, ""},
        StoreCase{kPage, "noequals", false, kPage, ""}, StoreCase{kPage, "=nameless", false, kPage, ""},
        StoreCase{kPage, "a=1\r\nSet-Cookie: b=2", false, kPage, ""},
        StoreCase{kPage, "a=" + std::string(CookieJar::kMaxCookieBytes, 'x'), false, kPage, ""}));

TEST(CookieJarOrder, LongerPathsComeFirstThenOlderCookies) {
  CookieJar jar;
  ASSERT_TRUE(jar.Store(kPage, "short=1; Path=/", true));
  ASSERT_TRUE(jar.Store(kPage, "long=2; Path=/dir/page", true));
  // With no Path this cookie gets /dir, which puts it between /dir/page and the two cookies for
  // the root.
  ASSERT_TRUE(jar.Store(kPage, "mid=3", true));
  ASSERT_TRUE(jar.Store(kPage, "also=4; Path=/", true));
  EXPECT_EQ(jar.HeaderFor(kPage, true), "long=2; mid=3; short=1; also=4");
  // A changed value keeps the cookie's original place. Were its age reset, "also" would come first
  // in the next header.
  ASSERT_TRUE(jar.Store(kPage, "short=changed; Path=/", true));
  EXPECT_EQ(jar.HeaderFor({"www.example.com", "/", false}, true), "short=changed; also=4");
}

TEST(CookieJarKinds, HttpOnlyAndSessionCookies) {
  CookieJar jar;
  // A script may not create an HttpOnly cookie, so the same text is refused here and taken from
  // the server on the next line.
  EXPECT_FALSE(jar.Store(kPage, "script=1; HttpOnly", false));
  ASSERT_TRUE(jar.Store(kPage, "server=1; HttpOnly", true));
  ASSERT_TRUE(jar.Store(kPage, "kept=2; Max-Age=3600", true));
  ASSERT_TRUE(jar.Store(kPage, "session=3", true));
  EXPECT_EQ(jar.HeaderFor(kPage, true), "server=1; kept=2; session=3");
  EXPECT_EQ(jar.HeaderFor(kPage, false), "kept=2; session=3");
  // Cookies without an expiry end with the session. "server" goes as well as "session", for
  // HttpOnly does not make a cookie last.
  jar.EndSession();
  EXPECT_EQ(jar.HeaderFor(kPage, true), "kept=2");
}

TEST(CookieJarClock, CookiesExpireOnThePlatformClock) {
  // The third field is the day of the week, so this is 1 March 2024, 12:00. The clock is replaced
  // before the first Store, so the 60 seconds of Max-Age count from that time.
  SYSTEMTIME start{2024, 3, 0, 1, 12, 0, 0, 0};
  platform::TestClock clock(start);
  CookieJar jar;
  ASSERT_TRUE(jar.Store(kPage, "minute=1; Max-Age=60", true));
  ASSERT_TRUE(jar.Store(kPage, "dated=2; Expires=Fri, 01 Mar 2024 13:00:00 GMT", true));
  EXPECT_EQ(jar.HeaderFor(kPage, true), "minute=1; dated=2");
  // It is now 12:01:01, one second past the first cookie's life, while the second lasts until
  // 13:00.
  clock.Advance(61 * 1000);
  EXPECT_EQ(jar.HeaderFor(kPage, true), "dated=2");
  // Another hour makes it 13:01:01, past the fixed date too.
  clock.Advance(3600 * 1000);
  EXPECT_EQ(jar.HeaderFor(kPage, true), "");
}

TEST(CookieJarCaps, TheOldestCookieOfADomainMakesRoom) {
  CookieJar jar;
  // The loop runs once more than the cap allows, so the last Store must push out c0, the oldest.
  for (size_t i = 0; i <= CookieJar::kMaxCookiesPerDomain; ++i) {
    ASSERT_TRUE(jar.Store(kPage, "c" + std::to_string(i) + "=v; Path=/", true));
  }
  const std::string header = jar.HeaderFor(kPage, true);
  EXPECT_EQ(header.find("c0="), std::string::npos);
  // The equals sign keeps the search exact: "c1=" is not found inside "c10=".
  EXPECT_NE(header.find("c1="), std::string::npos);
  EXPECT_NE(header.find("c" + std::to_string(CookieJar::kMaxCookiesPerDomain) + "="), std::string::npos);
}

TEST(CookieCalls, SetAndGetThroughTheProcessJar) {
  const char16_t* url = u"http://cookie-calls.test/area/page";
  ASSERT_TRUE(InternetSetCookieW(url, u"flavour", u"oat; Path=/area"));
  // With a null name the data holds both name and value. The default path is /area, the same as
  // the first cookie's, so age alone decides their order.
  ASSERT_TRUE(InternetSetCookieW(url, nullptr, u"plain=yes"));
  DWORD size = 0;
  ASSERT_TRUE(InternetGetCookieW(url, nullptr, nullptr, &size));
  const std::u16string expected = u"flavour=oat; plain=yes";
  // A call without a buffer reports bytes, with room for the terminator: 22 characters give (22 +
  // 1) * 2 = 46.
  EXPECT_EQ(size, (expected.size() + 1) * sizeof(WCHAR));
  WCHAR small[4];
  size = 4;
  EXPECT_FALSE(InternetGetCookieW(url, nullptr, small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  WCHAR data[64];
  // With a buffer the size counts characters instead: 64 go in, and 22 come back, without the
  // terminator.
  size = 64;
  ASSERT_TRUE(InternetGetCookieW(url, nullptr, data, &size));
  EXPECT_EQ(std::u16string(data, size), expected);

  EXPECT_FALSE(InternetGetCookieW(u"http://cookie-calls.test/elsewhere", nullptr, data, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_FALSE(InternetSetCookieW(u"ftp://cookie-calls.test/", u"a", u"b"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_FALSE(InternetSetCookieW(url, u"bad", u"x\r\nSet-Cookie: y=1"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // This call counts as script access, so HttpOnly is refused here as well.
  EXPECT_FALSE(InternetSetCookieW(url, u"script", u"1; HttpOnly"));

  // The null handle addresses the whole process. Neither cookie had an expiry, so both are gone
  // and later tests find none of them.
  ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0));
  EXPECT_FALSE(InternetGetCookieW(url, nullptr, data, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

class CookieServerTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    server_.Get("/jar/set", [](const httplib::Request&, httplib::Response& response) {
      // In httplib a second set_header with the same name adds a line instead of replacing the
      // first, so the answer carries two cookies.
      response.set_header("Set-Cookie", "visible=1; Path=/jar");
      response.set_header("Set-Cookie", "hidden=2; Path=/jar; HttpOnly");
      response.set_content("set", "text/plain");
    });
    server_.Get("/jar/show", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    server_.Get("/jar/clear", [](const httplib::Request&, httplib::Response& response) {
      // A deletion must name the same path as the cookie it removes; with another path it would be
      // a different cookie.
      response.set_header("Set-Cookie", "visible=; Path=/jar; Max-Age=0");
      response.set_header("Set-Cookie", "hidden=; Path=/jar; Max-Age=0");
      response.set_content("cleared", "text/plain");
    });
  }

  std::string Fetch(const char16_t* path, DWORD flags = 0) {
    inettest::Handle request = Send(u"GET", path, flags);
    return request == nullptr ? std::string() : inettest::ReadAll(request.get());
  }
};

TEST_F(CookieServerTest, AnswersSetCookiesThatLaterRequestsSend) {
  // The flag works in both directions: here the answer's cookies are not kept, and further down
  // the stored ones are not sent.
  EXPECT_EQ(Fetch(u"/jar/set", INTERNET_FLAG_NO_COOKIES), "set");
  EXPECT_EQ(Fetch(u"/jar/show"), "");
  EXPECT_EQ(Fetch(u"/jar/set"), "set");
  EXPECT_EQ(Fetch(u"/jar/show"), "visible=1; hidden=2");
  EXPECT_EQ(Fetch(u"/jar/show", INTERNET_FLAG_NO_COOKIES), "");
  EXPECT_FALSE(server_.Requests().front().HasHeader("Cookie"));

  WCHAR data[64];
  DWORD size = 64;
  const std::u16string url = server_.WideUrl("/jar/show");
  ASSERT_TRUE(InternetGetCookieW(url.c_str(), nullptr, data, &size));
  // The call leaves out the HttpOnly cookie, although the server was sent both.
  EXPECT_EQ(std::u16string(data, size), u"visible=1");

  // This also empties the process's jar of these cookies, which would otherwise outlive the test.
  EXPECT_EQ(Fetch(u"/jar/clear"), "cleared");
  EXPECT_EQ(Fetch(u"/jar/show"), "");
}

}  // namespace
