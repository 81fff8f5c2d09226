// Redirects of the text exchange against real servers on 127.0.0.1: the body follows a redirect only on its own
// server and never from https down to http, keeps its verb and the caller's mode, and a server that keeps
// redirecting ends the call; the redirect helpers read the target an answer names.
#include <gtest/gtest.h>

#include <string>

#include "qsa/dialogs/WebDialogTestSupport.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpFileRequestTestSupport.h"
#include "qsa/transport/HttpResponseText.h"
#include "support/DefaultPortLock.h"

namespace {

using requesttest::Text;
using requesttest::Wide;
using testsupport::HttpTestServer;

// The umlaut and the sharp s take two bytes each in UTF-8, so a body converted twice or cut by
// character count on its way through a redirect would not match.
const std::string kBody = "<zem>Grüße</zem>";

// An empty location leaves the header out altogether. X-Hop marks the redirect's own headers, so a
// test can tell them from those of the final answer.
httplib::Server::Handler RedirectTo(int status, const std::string& location) {
  return [status, location](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    if (!location.empty()) response.set_header("Location", location);
    response.set_header("X-Hop", "redirect");
  };
}

// Echoes the received body behind a fixed word: "neu:" followed by the body shows in one
// comparison which route answered and what reached it.
httplib::Server::Handler Arrived(const std::string& text) {
  return [text](const httplib::Request& request, httplib::Response& response) {
    response.set_content(text + ":" + request.body, "text/plain");
  };
}

// Methods are counted separately because the server also answers HEAD on its GET routes.
size_t CountMethod(const HttpTestServer& server, const std::string& method) {
  size_t count = 0;
  for (const testsupport::RecordedRequest& request : server.Requests()) count += request.method == method ? 1 : 0;
  return count;
}

class HttpFileRedirectTest : public requesttest::RequestTest {
 protected:
  CString Url(const std::string& path) const { return Wide(m_server.Url(path)); }
  // The defaults stand for a plain POST without online check, header lines or message boxes. Each
  // call writes its answer to the shared m_response.
  HRESULT Write(const CString& url, DWORD mode = 0, CStringArray* headerLines = nullptr, BOOL showErrors = FALSE) {
    return m_file.WriteString(url, Wide(kBody), m_response, showErrors, headerLines, mode);
  }

  HttpTestServer m_server;
  CString m_response;
};

// Three POSTs for one call: a 302 does not turn the request into a GET, as browsers commonly do.
TEST_F(HttpFileRedirectTest, AChainOfFoundAnswersSendsTheSameBodyOnAndGivesTheFirstAnswersHeaders) {
  m_server.Post("/a", RedirectTo(302, m_server.Url("/b")));
  m_server.Post("/b", RedirectTo(302, m_server.Url("/c")));
  m_server.Post("/c", Arrived("angekommen"));
  CStringArray headerLines;
  ASSERT_EQ(Write(Url("/a"), 0, &headerLines), S_OK);
  EXPECT_EQ(ResponseTextToBytes(m_response), "angekommen:" + kBody);

  const std::vector<testsupport::RecordedRequest> requests = m_server.Requests();
  // Must stop the test on a wrong count, as the loop indexes the three expected paths by request
  // number.
  ASSERT_EQ(requests.size(), 3u);
  const char* paths[] = {"/a", "/b", "/c"};
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].target, paths[i]);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].body, kBody);
  }
  // The header lines come from the answer of /a, which points to /b; had they been taken from /b,
  // the target would be /c. The status, however, ends with the address that finally answered.
  EXPECT_EQ(Text(CRkHttpFile::FindLocationHeader(headerLines)), Text(Url("/b")));
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(headerLines, u"X-Hop")), u"redirect");
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_url), Text(Url("/c")));
}

struct RedirectCase {
  int status;
  DWORD mode;
  const char* verb;
};

class HttpFileRedirectStatus : public HttpFileRedirectTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpFileRedirectStatus, SendsTheBodyAgainWithTheSameVerb) {
  const auto redirect = RedirectTo(GetParam().status, m_server.Url("/new"));
  // Both addresses accept all three verbs, so a verb changed on the way still arrives and is
  // caught by the comparison below instead of ending in a 404.
  m_server.Post("/old", redirect);
  m_server.Put("/old", redirect);
  m_server.Patch("/old", redirect);
  m_server.Post("/new", Arrived("neu"));
  m_server.Put("/new", Arrived("neu"));
  m_server.Patch("/new", Arrived("neu"));
  ASSERT_EQ(Write(Url("/old"), GetParam().mode), S_OK);
  EXPECT_EQ(ResponseTextToBytes(m_response), "neu:" + kBody);
  const testsupport::RecordedRequest last = m_server.LastRequest();
  EXPECT_EQ(last.target, "/new");
  EXPECT_EQ(last.method, GetParam().verb);
  EXPECT_EQ(last.body, kBody);
  EXPECT_EQ(m_server.RequestCount(), 2u);
}

// A 303 asks for a GET by the HTTP standard; this client sends the body again with the same verb
// there too.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpFileRedirectStatus,
                         testing::Values(RedirectCase{301, 0, "POST"}, RedirectCase{302, HTTPFILE_MODE_PUT, "PUT"},
                                         RedirectCase{303, 0, "POST"}, RedirectCase{303, HTTPFILE_MODE_PATCH, "PATCH"},
                                         RedirectCase{307, HTTPFILE_MODE_PUT, "PUT"}, RedirectCase{307, 0, "POST"}));

TEST_F(HttpFileRedirectTest, TheRepeatedCallKeepsTheCallersModeAndShowErrors) {
  m_server.Post("/old", RedirectTo(302, m_server.Url("/new")));
  m_server.Post("/new", Arrived("neu"));
  m_server.Post("/fails", RedirectTo(307, m_server.Url("/broken")));
  m_server.Post("/broken", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  // Every server looks unreachable, but the caller asked for no online check: the re-sent request must not ask
  // either.
  requesttest::OfflineNetwork offline;
  // Lifts the offline state itself, so the probe is the only thing left that would say no, and its
  // count shows whether it was asked.
  SetInternetOfflineMode(false, false);
  ASSERT_EQ(Write(Url("/old"), 0), S_OK);
  EXPECT_EQ(requesttest::OfflineNetwork::Probes(), 0);

  // The same failing chain runs twice. Without showErrors no box appears; with it there is exactly
  // one, and it names /broken, the address that failed, not the one the caller gave.
  EXPECT_EQ(Write(Url("/fails"), 0, nullptr, FALSE), E_FAIL);
  EXPECT_TRUE(m_boxes.boxes.empty());
  EXPECT_EQ(Write(Url("/fails"), 0, nullptr, TRUE), E_FAIL);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_NE(m_boxes.boxes[0].text.find(Text(Url("/broken"))), std::u16string::npos);
  EXPECT_EQ(requesttest::OfflineNetwork::Probes(), 0);
}

// Request and response share one CString. The redirect's own body, "moved", must not reach that
// text before the second request is sent, or it would go out in place of the caller's text.
TEST_F(HttpFileRedirectTest, OneTextAsRequestAndResponseIsSentAgainUnchanged) {
  m_server.Post("/old", [](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", "/new");
    response.set_content("moved", "text/plain");
  });
  m_server.Post("/new", Arrived("neu"));
  CString text = Wide(kBody);
  ASSERT_EQ(m_file.WriteString(Url("/old"), text, text, FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(m_server.LastRequest().body, kBody);
  EXPECT_EQ(ResponseTextToBytes(text), "neu:" + kBody);
}

// A target without scheme and host is completed from the address just asked, and its query is
// kept.
TEST_F(HttpFileRedirectTest, ARelativeTargetStaysOnTheServer) {
  m_server.Post("/old", RedirectTo(302, "/new?x=1"));
  m_server.Post("/new", Arrived("neu"));
  ASSERT_EQ(Write(Url("/old")), S_OK);
  EXPECT_EQ(m_server.LastRequest().target, "/new?x=1");
  EXPECT_EQ(m_server.LastRequest().body, kBody);
}

TEST_F(HttpFileRedirectTest, AnotherHostGetsNothing) {
  // localhost reaches the very same server, so any request it got would show.
  const std::string elsewhere = "http://localhost:" + std::to_string(m_server.Port()) + "/new";
  m_server.Post("/old", RedirectTo(302, elsewhere));
  m_server.Post("/new", Arrived("neu"));
  // Takes away what was logged so far, so the lines checked below come from this call.
  TakeLog();
  EXPECT_EQ(Write(Url("/old")), E_FAIL);
  // Only /old was asked. The hosts are compared by name, so localhost counts as another server
  // than 127.0.0.1.
  EXPECT_EQ(m_server.RequestCount(), 1u);
  TakeLog();
  EXPECT_TRUE(LogHas(u"refused")) << Utf16ToUtf8(m_logText);
  EXPECT_TRUE(LogHas(Utf8ToUtf16(elsewhere))) << Utf16ToUtf8(m_logText);
}

// Both servers run on the same host, so it is the step down from https that causes the refusal.
// The plain server must not see even an empty request.
TEST_F(HttpFileRedirectTest, HttpsNeverFallsBackToHttp) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Post("/old", RedirectTo(302, m_server.Url("/plain")));
  m_server.Post("/plain", Arrived("klar"));
  EXPECT_EQ(Write(Wide(tls.Url("/old"))), E_FAIL);
  EXPECT_EQ(tls.RequestCount(), 1u);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// The two servers listen on different ports, so "same server" means the same host and not the same
// port.
TEST_F(HttpFileRedirectTest, HttpMovesUpToHttpsOnTheSameServer) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  m_server.Post("/old", RedirectTo(301, tls.Url("/secure")));
  tls.Post("/secure", Arrived("sicher"));
  ASSERT_EQ(Write(Url("/old")), S_OK);
  EXPECT_EQ(ResponseTextToBytes(m_response), "sicher:" + kBody);
  EXPECT_EQ(tls.LastRequest().body, kBody);
}

TEST_F(HttpFileRedirectTest, ARedirectLoopEndsWithAFailure) {
  m_server.Post("/loop", RedirectTo(302, m_server.Url("/loop")));
  TakeLog();
  EXPECT_EQ(Write(Url("/loop")), E_FAIL);
  // The first request plus the permitted repeats: a limit of 5 would give 6 requests.
  EXPECT_EQ(m_server.RequestCount(), static_cast<size_t>(kMaxResendHops) + 1);
  TakeLog();
  EXPECT_TRUE(LogHas(u"too often")) << Utf16ToUtf8(m_logText);
  // The object is usable again afterwards.
  m_server.Post("/fine", Arrived("gut"));
  // The count of hops belongs to one call and does not carry over to the next.
  EXPECT_EQ(Write(Url("/fine")), S_OK);
}

TEST_F(HttpFileRedirectTest, ARedirectWithoutTargetFails) {
  m_server.Post("/nowhere", RedirectTo(302, ""));
  // A redirect status without a Location header fails at once, with no further request.
  EXPECT_EQ(Write(Url("/nowhere")), E_FAIL);
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

// The browser log-in visits the server's start page, which this server does not have: the log-in fails.
TEST_F(HttpFileRedirectTest, AProxyLoginThatDoesNotHelpEndsTheCall) {
  testsupport::DefaultPortLock ports;
  webdialogtest::ScopedServerVisitDialog visit;
  m_server.Post("/proxy", [](const httplib::Request&, httplib::Response& response) {
    response.status = 407;
    response.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
  });
  EXPECT_EQ(Write(Url("/proxy")), E_FAIL);
  // Only POSTs are counted, because the log-in's page visit reaches the same server. The number of
  // repeats is left open between one and the hop limit.
  const size_t posts = CountMethod(m_server, "POST");
  EXPECT_GE(posts, 1u);
  EXPECT_LE(posts, static_cast<size_t>(kMaxResendHops) + 1);
}

TEST_F(HttpFileRedirectTest, ResolveRedirectGivesTheTargetOrTheAddress) {
  m_server.Get("/moved", RedirectTo(302, m_server.Url("/final")));
  m_server.Get("/final", Arrived("ziel"));
  EXPECT_EQ(Text(m_file.ResolveRedirect(Url("/moved"))), Text(Url("/final")));
  // One request in total shows that the target is read from the answer and /final is not visited.
  EXPECT_EQ(CountMethod(m_server, "GET") + CountMethod(m_server, "HEAD"), 1u);
  // Looking up a redirect must leave the transfer status untouched.
  EXPECT_EQ(m_file.GetTransferStatus().m_percent, 0u);
  EXPECT_EQ(m_file.GetTransferStatus().m_remoteStatus.m_size, 0u);
  // An address that does not redirect comes back as it was, and so does one that answers 404.
  EXPECT_EQ(Text(m_file.ResolveRedirect(Url("/final"))), Text(Url("/final")));
  EXPECT_EQ(Text(m_file.ResolveRedirect(Url("/missing"))), Text(Url("/missing")));
}

TEST_F(HttpFileRedirectTest, GetRedirectLocationReadsTheAnswerOfARequest) {
  m_server.Get("/moved", RedirectTo(303, m_server.Url("/final")));
  m_server.Get("/final", Arrived("ziel"));
  // Opens and sends a request by hand, since GetRedirectLocation reads a handle whose answer has
  // already arrived. Session, connection and request are declared in this order so that they are
  // destroyed in reverse, the request first.
  const auto locationOf = [&](const std::string& path) {
    CRkInternetSession session(u"HttpFileRedirectTest");
    THttpTarget target;
    EXPECT_TRUE(ParseHttpTarget(Url(path), target));
    CRkInternetHandle connection;
    CRkInternetHandle request;
    // Without the no-redirect flag the lower layer would follow the 303 itself, and the handle
    // would hold the answer of /final, which names no target.
    EXPECT_EQ(OpenHttpRequest(session, target, u"GET", INTERNET_FLAG_NO_AUTO_REDIRECT, connection, request), S_OK);
    EXPECT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    return Text(m_file.GetRedirectLocation(request));
  };
  EXPECT_EQ(locationOf("/moved"), Text(Url("/final")));
  EXPECT_EQ(locationOf("/final"), u"");
  EXPECT_TRUE(m_file.GetRedirectLocation(nullptr).IsEmpty());
}

}  // namespace
