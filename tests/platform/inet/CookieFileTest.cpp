// A browser view's cookie file: kept cookies go to it and come back (flags, domains and awkward bytes intact),
// session and expired ones do not; a broken, oversized or unreadable file gives an empty jar and a debugger line;
// and a session given a jar of its own keeps its cookies out of the process's jar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "InetTestSupport.h"
#include "platform/inet/CookieFile.h"
#include "platform/system/DebugOutput.h"
#include "support/TempRoot.h"

namespace {

using platform::inet::CookieJar;
using platform::inet::CookieTarget;

// Cookies are put into a jar, saved, and loaded into a new jar, whose header for a given target
// shows what survived. Damaged files are written by hand instead, and the recorded debugger output
// tells a rejected file from one that is merely empty. The last tests leave the file aside and
// attach a jar to a session, using a server that echoes the Cookie header it receives. The targets
// differ in scheme and host, so a lost Secure flag or domain would change the header.
const CookieTarget kSecurePage{"www.example.com", "/dir/page", true};
const CookieTarget kPlainPage{"www.example.com", "/dir/page", false};
const CookieTarget kSubdomainPage{"sub.example.com", "/dir/other", false};

class CookieFileTest : public testing::Test {
 protected:
  // The directory must be there before a save, since saving does not make it: the save to
  // C:\missing further down is expected to fail.
  void SetUp() override { std::filesystem::create_directories(root_.DriveC() + "/jar"); }
  void Write(const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a load follows. Binary mode keeps the bytes as given.
    std::ofstream(root_.DriveC() + "/jar/Cookies", std::ios::binary | std::ios::trunc) << text;
  }
  bool DebugLineNamesTheFile() const {
    for (const std::u16string& line : output_.Lines()) {
      if (line.find(kFile) != std::u16string::npos) return true;
    }
    return false;
  }

  static constexpr char16_t kFile[] = u"C:\\jar\\Cookies";
  testsupport::TempRoot root_;
  platform::DebugOutputRecording output_;
};

TEST_F(CookieFileTest, KeptCookiesComeBackAndSessionCookiesDoNot) {
  CookieJar jar;
  ASSERT_TRUE(jar.Store(kSecurePage, "safe=1; Max-Age=3600; Secure; HttpOnly", true));
  // The file separates its fields with tabs and uses the percent sign for escapes, so a value
  // holding both comes back whole only if saving and loading agree on the escaping.
  ASSERT_TRUE(jar.Store(kSecurePage, "wide=a%b\tc; Max-Age=3600; Domain=example.com", true));
  ASSERT_TRUE(jar.Store(kSecurePage, "session=1", true));
  ASSERT_TRUE(platform::inet::SaveCookieFile(kFile, jar));
  EXPECT_FALSE(std::filesystem::exists(root_.DriveC() + "/jar/Cookies.new"));

  const std::shared_ptr<CookieJar> loaded = platform::inet::LoadCookieFile(kFile);
  // The second argument says whether HttpOnly cookies are included. The cookie "safe" therefore
  // drops out of the next line for that flag, and out of the plain page for Secure.
  EXPECT_EQ(loaded->HeaderFor(kSecurePage, true), "safe=1; wide=a%b\tc");
  EXPECT_EQ(loaded->HeaderFor(kSecurePage, false), "wide=a%b\tc");
  EXPECT_EQ(loaded->HeaderFor(kPlainPage, true), "wide=a%b\tc");
  EXPECT_EQ(loaded->HeaderFor(kSubdomainPage, true), "wide=a%b\tc");
  EXPECT_FALSE(DebugLineNamesTheFile());
}

TEST_F(CookieFileTest, ASaveReplacesTheFileWhole) {
  CookieJar jar;
  ASSERT_TRUE(jar.Store(kPlainPage, "first=1; Max-Age=3600", true));
  ASSERT_TRUE(platform::inet::SaveCookieFile(kFile, jar));
  // Max-Age=0 removes the cookie from the jar. If the second save added to the file instead of
  // replacing it, "first" would come back on loading.
  ASSERT_TRUE(jar.Store(kPlainPage, "first=; Max-Age=0", true));
  ASSERT_TRUE(jar.Store(kPlainPage, "second=2; Max-Age=3600", true));
  ASSERT_TRUE(platform::inet::SaveCookieFile(kFile, jar));
  EXPECT_EQ(platform::inet::LoadCookieFile(kFile)->HeaderFor(kPlainPage, true), "second=2");
  EXPECT_FALSE(platform::inet::SaveCookieFile(u"C:\\missing\\Cookies", jar));
}

TEST_F(CookieFileTest, AMissingEmptyOrExpiredFileGivesAnEmptyJarQuietly) {
  EXPECT_EQ(platform::inet::LoadCookieFile(kFile)->HeaderFor(kPlainPage, true), "");
  Write("");
  EXPECT_EQ(platform::inet::LoadCookieFile(kFile)->HeaderFor(kPlainPage, true), "");
  // The last field is the expiry in seconds since 1970, here 1. The line is well formed but long
  // expired, so it is dropped without a debugger line.
  Write("orvek-cookies 1\nold\t1\twww.example.com\t/\th\t1\n");
  EXPECT_EQ(platform::inet::LoadCookieFile(kFile)->HeaderFor(kPlainPage, true), "");
  EXPECT_FALSE(DebugLineNamesTheFile());
}

class BrokenCookieFile : public CookieFileTest, public testing::WithParamInterface<std::string> {};

TEST_P(BrokenCookieFile, GivesAnEmptyJarAndADebuggerLine) {
  Write(GetParam());
  EXPECT_EQ(platform::inet::LoadCookieFile(kFile)->HeaderFor(kPlainPage, true), "");
  EXPECT_TRUE(DebugLineNamesTheFile());
}

const std::string kHeader = "orvek-cookies 1\n";
// This valid line stands ahead of the fault in most cases below, so an empty jar shows that one
// bad line discards the whole file and not just itself.
const std::string kGoodLine = "good\t1\twww.example.com\t/\th\t99999999999\n";

// The cases are, in order: no header, another format version, too few fields, an expiry that is no
// number, an unknown flag, a path without a leading slash, an empty name, two bad percent escapes,
// a cookie over the size cap and a file over its cap. In the last two the filler alone equals the
// cap, so the other bytes push it over.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenCookieFile,
    testing::Values("not a cookie file", "orvek-cookies 2\n" + kGoodLine, kHeader + kGoodLine + "short\t1\n",
                    kHeader + kGoodLine + "a\t1\twww.example.com\t/\th\tsoon\n",
                    kHeader + kGoodLine + "a\t1\twww.example.com\t/\tz\t99999999999\n",
                    kHeader + kGoodLine + "a\t1\twww.example.com\tdir\th\t99999999999\n",
                    kHeader + kGoodLine + "\t1\twww.example.com\t/\th\t99999999999\n",
                    kHeader + kGoodLine + "a%G1\t1\twww.example.com\t/\th\t99999999999\n",
                    kHeader + kGoodLine + "a%4\t1\twww.example.com\t/\th\t99999999999\n",
                    kHeader + kGoodLine + "a\t" + std::string(CookieJar::kMaxCookieBytes, 'v') +
                        "\twww.example.com\t/\th\t99999999999\n",
                    kHeader + kGoodLine + std::string(platform::inet::kMaxCookieFileBytes, '#')));

class SessionJarTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    server_.Get("/jar/set", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "own=1; Path=/jar");
      response.set_content("set", "text/plain");
    });
    server_.Get("/jar/show", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
  }
  std::string Fetch(HINTERNET connection, const char16_t* path) {
    inettest::Handle request = inettest::OpenRequest(connection, u"GET", path);
    // A failed request gives a text of its own, because an empty string already means that the
    // server saw no cookie.
    if (request == nullptr || !HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return "(failed)";
    return inettest::ReadAll(request.get());
  }
};

TEST_F(SessionJarTest, ASessionWithItsOwnJarKeepsItsCookiesThere) {
  auto jar = std::make_shared<CookieJar>();
  ASSERT_TRUE(platform::inet::SetSessionCookieJar(session_.get(), jar));
  EXPECT_EQ(Fetch(connection_.get(), u"/jar/set"), "set");
  EXPECT_EQ(Fetch(connection_.get(), u"/jar/show"), "own=1");
  // The test and the session share the jar, so a cookie set by the server can be read here
  // directly.
  EXPECT_EQ(jar->HeaderFor({"127.0.0.1", "/jar", false}, true), "own=1");

  const inettest::Handle other = inettest::OpenSession();
  const inettest::Handle otherConnection = inettest::Connect(other.get(), server_.Port());
  EXPECT_EQ(Fetch(otherConnection.get(), u"/jar/show"), "");
  DWORD size = 0;
  const std::u16string url = server_.WideUrl("/jar/show");
  // This call asks the process's jar, which must not have received the cookie either.
  EXPECT_FALSE(InternetGetCookieW(url.c_str(), nullptr, nullptr, &size));

  // A null jar sends the session back to the process's jar. The cookie stays behind in the
  // session's former jar, so the server sees none.
  ASSERT_TRUE(platform::inet::SetSessionCookieJar(session_.get(), nullptr));
  EXPECT_EQ(Fetch(connection_.get(), u"/jar/show"), "");
}

TEST_F(SessionJarTest, OnlyASessionHandleTakesAJar) {
  const auto jar = std::make_shared<CookieJar>();
  // A connection handle is refused even though it was opened from a session that would take the
  // jar.
  EXPECT_FALSE(platform::inet::SetSessionCookieJar(connection_.get(), jar));
  EXPECT_FALSE(platform::inet::SetSessionCookieJar(nullptr, jar));
}

}  // namespace
