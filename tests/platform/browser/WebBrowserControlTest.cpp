// The headless WebBrowser control against local servers: events come from the message loop in the order of the
// real control, failures raise NavigateError with the HTTP status or the Internet layer's error and then show an
// error page, cancelling stops a navigation, and requests carry the agent, extra headers and the process's cookies.
#include <gtest/gtest.h>

#include <string>

#include "BrowserTestSupport.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/UrlMon.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "platform/ui/WindowTree.h"
#include "support/HttpTestServer.h"

namespace {

using browsertest::RecordingSink;
using platform::browser::WebBrowserControl;
using testsupport::HttpTestServer;

// The title has outer blanks and a line break on purpose: it must arrive as "Welcome home",
// trimmed and with inner white space reduced to one blank.
constexpr char kPage[] =
    "<html><head><title>  Welcome\n home </title></head>"
    "<body><div id=\"main\" class=\"Box\">Hello <b>there</b></div></body></html>";

// Fixture with a control, a recording sink and a plain HTTP server that serves kPage at /page. The
// failure tests derive from it and add a TLS server.
class WebBrowserControlTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_.Attach(new RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
    server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPage, "text/html; charset=utf-8");
    });
  }

  // The result tells whether the navigation was accepted. An address that later fails returns S_OK
  // here as well, and the failure arrives as an event.
  HRESULT Navigate(const std::u16string& url, const std::u16string& headers = u"") {
    CComBSTR address(url);
    CComVariant headerLines(headers.c_str());
    return control_->Navigate(address, nullptr, nullptr, nullptr, &headerLines);
  }

  std::u16string Location() {
    CComBSTR url;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(control_->get_LocationURL(&url), S_OK);
    return std::u16string(BstrView(url));
  }

  // Gives the shown document, or null when there is none: get_Document is expected to succeed even
  // then, and the cancelled navigation below relies on it.
  CComPtr<IHTMLDocument2> Document() {
    CComPtr<IDispatch> document;
    EXPECT_EQ(control_->get_Document(&document), S_OK);
    CComPtr<IHTMLDocument2> html;
    if (document) document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
    return html;
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<WebBrowserControl> control_;
};

TEST_F(WebBrowserControlTest, APageLoadsFromTheMessageLoopWithTheEventsInOrder) {
  const std::u16string url = server_.WideUrl("/page");
  ASSERT_EQ(Navigate(url), S_OK);
  // Navigate raises nothing itself. Until messages are pumped there are no events, but the control
  // already reports itself busy and loading.
  EXPECT_TRUE(sink_->events.empty());
  VARIANT_BOOL busy = VARIANT_FALSE;
  control_->get_Busy(&busy);
  EXPECT_EQ(busy, VARIANT_TRUE);
  READYSTATE state = READYSTATE_UNINITIALIZED;
  control_->get_ReadyState(&state);
  EXPECT_EQ(state, READYSTATE_LOADING);

  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // The title is announced after the page is accepted and before it is complete.
  EXPECT_EQ(sink_->Names(),
            (std::vector<std::string>{"BeforeNavigate2", "NavigateComplete2", "TitleChange", "DocumentComplete"}));
  EXPECT_EQ(sink_->events[0].url, url);
  // For TitleChange the url field holds the title text.
  EXPECT_EQ(sink_->events[2].url, u"Welcome home");
  EXPECT_EQ(sink_->events[3].url, url);
  EXPECT_EQ(Location(), url);
  control_->get_ReadyState(&state);
  EXPECT_EQ(state, READYSTATE_COMPLETE);
  control_->get_Busy(&busy);
  EXPECT_EQ(busy, VARIANT_FALSE);

  CComPtr<IHTMLDocument2> document = Document();
  ASSERT_TRUE(document);
  CComBSTR title;
  document->get_title(&title);
  EXPECT_EQ(BstrView(title), u"Welcome home");
  CComBSTR mime;
  document->get_mimeType(&mime);
  // The server sent a charset with the type; the document reports the bare type.
  EXPECT_EQ(BstrView(mime), u"text/html");
}

// One way for a navigation to fail. The name becomes part of the test's name, so it must be made
// of letters and digits.
struct FailureRow {
  const char* name;
  // Builds the address and the status the navigation is to fail with.
  std::u16string (*address)(HttpTestServer& server, HttpTestServer& tls, LONG* status);
};

// The first two rows expect the HTTP status itself, the others an error code of the Internet
// layer, because no HTTP answer is received.
const FailureRow kFailures[] = {
    {"NotFound",
     [](HttpTestServer& server, HttpTestServer&, LONG* status) {
       *status = 404;
       // No handler is set for this path, so the server answers 404 by itself.
       return server.WideUrl("/missing");
     }},
    {"ServerError",
     [](HttpTestServer& server, HttpTestServer&, LONG* status) {
       server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
         response.status = 500;
         // The failing answer brings its own titled page. The tests expect an empty title, which
         // shows that the control puts up its own error page instead of this body.
         response.set_content("<html><title>broken</title></html>", "text/html");
       });
       *status = 500;
       return server.WideUrl("/broken");
     }},
    {"RefusedConnection",
     [](HttpTestServer&, HttpTestServer&, LONG* status) {
       *status = ERROR_INTERNET_CANNOT_CONNECT;
       // The port has no listener, so the connection is refused at once.
       return u"http://127.0.0.1:" + std::u16string(Utf8ToUtf16(std::to_string(testsupport::UnusedPort()))) + u"/";
     }},
    {"UntrustedCertificate",
     [](HttpTestServer&, HttpTestServer& tls, LONG* status) {
       *status = ERROR_INTERNET_INVALID_CA;
       // The TLS server has no handler for this path. The expected status is the certificate
       // error, not 404, so the failure comes before any page is asked for.
       return tls.WideUrl("/page");
     }},
    {"OtherScheme",
     [](HttpTestServer&, HttpTestServer&, LONG* status) {
       *status = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
       return std::u16string(u"orvek://close");
     }},
};

// Runs each test once for every row of kFailures. The members are built before SetUp, so the
// environment is in place before the control exists.
class WebBrowserFailureTest : public WebBrowserControlTest, public testing::WithParamInterface<FailureRow> {
 protected:
  HttpTestServer tls_{HttpTestServer::Transport::kTls};
  // The trusted test gives the CA file's path in this same variable; with null instead, the TLS
  // server's certificate must be refused.
  browsertest::ScopedEnvironment noTestCa_{"ORVEK_CA_FILE", nullptr};
};

TEST_P(WebBrowserFailureTest, AFailureRaisesNavigateErrorAndThenShowsAnEmptyErrorPage) {
  LONG expected = 0;
  const std::u16string url = GetParam().address(server_, tls_, &expected);
  ASSERT_EQ(Navigate(url), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // Same order for each kind of failure: the error comes before NavigateComplete2, and no
  // TitleChange follows because the error page has no title.
  EXPECT_EQ(sink_->Names(),
            (std::vector<std::string>{"BeforeNavigate2", "NavigateError", "NavigateComplete2", "DocumentComplete"}));
  EXPECT_EQ(sink_->Find("NavigateError")->status, expected);
  // The error, the completion and the location all name the address that was asked for.
  EXPECT_EQ(sink_->Find("NavigateError")->url, url);
  EXPECT_EQ(sink_->Find("DocumentComplete")->url, url);
  EXPECT_EQ(Location(), url);
  CComBSTR title;
  Document()->get_title(&title);
  EXPECT_EQ(SysStringLen(title), 0u);
}

TEST_P(WebBrowserFailureTest, ACancelledErrorEndsTheNavigationWithoutAPage) {
  LONG expected = 0;
  const std::u16string url = GetParam().address(server_, tls_, &expected);
  // The sink now cancels in NavigateError, which must stop the control before it shows an error
  // page.
  sink_->cancelErrors = true;
  ASSERT_EQ(Navigate(url), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "NavigateError"));
  // Waiting for the error alone would return too early; pumping until idle gives any wrong later
  // event time to appear.
  browsertest::PumpUntilIdle(control_);
  EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"BeforeNavigate2", "NavigateError"}));
  EXPECT_FALSE(Document());
  // Starts with a different value, so the check below fails if the call writes nothing.
  READYSTATE state = READYSTATE_COMPLETE;
  control_->get_ReadyState(&state);
  EXPECT_EQ(state, READYSTATE_UNINITIALIZED);
}

INSTANTIATE_TEST_SUITE_P(Failures, WebBrowserFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(WebBrowserControlTest, ATrustedTlsServerLoadsWithoutError) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Get("/page",
          [](const httplib::Request&, httplib::Response& response) { response.set_content(kPage, "text/html"); });
  // Set before the navigation and put back at the end of the scope, so that other tests do not
  // trust this CA.
  browsertest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  ASSERT_EQ(Navigate(tls.WideUrl("/page")), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  EXPECT_EQ(sink_->Count("NavigateError"), 0u);
  // The request count shows that the page came from the TLS server, in a single request.
  EXPECT_EQ(tls.RequestCount(), 1u);
}

TEST_F(WebBrowserControlTest, CancellingBeforeNavigateSendsNothing) {
  const std::u16string url = server_.WideUrl("/page");
  // The sink cancels when BeforeNavigate2 names exactly this address.
  sink_->cancelBefore = url;
  ASSERT_EQ(Navigate(url), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "BeforeNavigate2"));
  browsertest::PumpUntilIdle(control_);
  EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"BeforeNavigate2"}));
  EXPECT_EQ(server_.RequestCount(), 0u);
  // A cancelled first navigation leaves the location empty, as the address is not taken over
  // before the sink agrees.
  EXPECT_EQ(Location(), u"");
}

TEST_F(WebBrowserControlTest, AboutBlankLoadsWithoutARequest) {
  ASSERT_EQ(Navigate(u"ABOUT:Blank"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"BeforeNavigate2", "NavigateComplete2", "DocumentComplete"}));
  // The mixed-case address is reported in its lower-case form.
  EXPECT_EQ(sink_->Find("DocumentComplete")->url, u"about:blank");
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(WebBrowserControlTest, QueuedNavigationsRunOneAfterTheOtherAndStopDropsThem) {
  ASSERT_EQ(Navigate(u"about:blank"), S_OK);
  // Queued behind the first while that has not started yet; it must not replace it. Two
  // completions are therefore awaited.
  ASSERT_EQ(Navigate(server_.WideUrl("/page")), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(sink_->Find("BeforeNavigate2")->url, u"about:blank");
  EXPECT_EQ(sink_->events.back().url, server_.WideUrl("/page"));

  // Emptied so that whatever the stopped navigation might raise would stand out.
  sink_->events.clear();
  ASSERT_EQ(Navigate(server_.WideUrl("/page")), S_OK);
  ASSERT_EQ(control_->Stop(), S_OK);
  VARIANT_BOOL busy = VARIANT_TRUE;
  control_->get_Busy(&busy);
  EXPECT_EQ(busy, VARIANT_FALSE);
  platform::PumpMessagesWhile([] { return false; }, 0);
  EXPECT_TRUE(sink_->events.empty());
  // The one request belongs to the earlier load of /page; the stopped navigation sent none.
  EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(WebBrowserControlTest, Navigate2TakesTheAddressAsAVariant) {
  CComVariant url(server_.WideUrl("/page").c_str());
  CComVariant headers(u"X-Extra: 2\r\n");
  ASSERT_EQ(control_->Navigate2(&url, nullptr, nullptr, nullptr, &headers), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  EXPECT_EQ(Location(), server_.WideUrl("/page"));
  EXPECT_EQ(server_.LastRequest().Header("X-Extra"), "2");
  CComVariant number(5);
  // The address must be a string; a number is rejected at once instead of being converted.
  EXPECT_EQ(control_->Navigate2(&number, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(WebBrowserControlTest, ARedirectEndsAtItsTargetAddress) {
  server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/page"); });
  ASSERT_EQ(Navigate(server_.WideUrl("/moved")), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // BeforeNavigate2 comes before any request is sent, so it can name only the address asked for.
  // The completion and the location name the redirect's target.
  EXPECT_EQ(sink_->Find("BeforeNavigate2")->url, server_.WideUrl("/moved"));
  EXPECT_EQ(sink_->Find("DocumentComplete")->url, server_.WideUrl("/page"));
  EXPECT_EQ(Location(), server_.WideUrl("/page"));
}

TEST_F(WebBrowserControlTest, RequestsCarryTheAgentTheHeadersAndTheCookies) {
  const char agent[] = "Browser Test Agent";
  // Sets the agent for the whole process, not for this control. The length leaves out the
  // terminator, and the cast is needed because the option takes a non-const pointer.
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<char*>(agent), sizeof(agent) - 1, 0), S_OK);
  server_.Get("/login", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "browsertest=visited; Path=/");
    response.set_content("<html></html>", "text/html");
  });
  ASSERT_EQ(Navigate(server_.WideUrl("/login")), S_OK);
  // Queued before the first page has run. Its request still carries the cookie, so cookies are
  // looked up when the request is sent, not when Navigate is called.
  ASSERT_EQ(Navigate(server_.WideUrl("/page"), u"User-Agent: Page Agent\r\nX-Extra: 1\r\n"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  // Resets the process-wide agent so that later tests do not inherit it. This has to wait until
  // both pages are loaded.
  UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, nullptr, 0, 0);

  const std::vector<testsupport::RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("User-Agent"), agent);
  EXPECT_EQ(requests[1].Header("User-Agent"), "Page Agent");
  // A User-Agent in the extra headers replaces the session's agent; a count of 1 shows that it is
  // not sent beside it.
  EXPECT_EQ(requests[1].HeaderCount("User-Agent"), 1u);
  EXPECT_EQ(requests[1].Header("X-Extra"), "1");
  EXPECT_NE(requests[1].Header("Cookie").find("browsertest=visited"), std::string::npos);
  EXPECT_EQ(sink_->lastHeaders, u"User-Agent: Page Agent\r\nX-Extra: 1\r\n");
  // The cookie jar is the process's: the cookie goes, so later requests to this host start without it.
  EXPECT_TRUE(InternetSetCookieW(server_.WideUrl("/").c_str(), u"browsertest",
                                 u"gone; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"));
}

TEST_F(WebBrowserControlTest, APageAboveTheCapIsANavigationError) {
  server_.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
    // One byte above the cap, the smallest page that must fail.
    response.set_content(std::string(platform::browser::kMaxPageBytes + 1, 'x'), "text/html");
  });
  ASSERT_EQ(Navigate(server_.WideUrl("/huge")), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // Find may give null, so this check guards the access below.
  ASSERT_TRUE(sink_->Find("NavigateError"));
  // The server answered normally, so the status is a system error code and not an HTTP one.
  EXPECT_EQ(sink_->Find("NavigateError")->status, ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(WebBrowserControlTest, QuitAndADestroyedWindowRaiseNothingMore) {
  ASSERT_EQ(Navigate(server_.WideUrl("/page")), S_OK);
  ASSERT_EQ(control_->Quit(), S_OK);
  // After Quit a navigation is still accepted with S_OK, but neither this one nor the one queued
  // before may raise an event.
  ASSERT_EQ(Navigate(server_.WideUrl("/page")), S_OK);
  browsertest::PumpUntilIdle(control_);
  EXPECT_TRUE(sink_->events.empty());

  // Destroying the parent takes the control's child window with it. The control object lives on,
  // with a null handle and navigation failing.
  DestroyWindow(parent_.Handle());
  EXPECT_EQ(control_->GetHwnd(), nullptr);
  EXPECT_EQ(Navigate(server_.WideUrl("/page")), E_FAIL);
}

TEST_F(WebBrowserControlTest, TheRefreshCommandLoadsThePageAgainWithoutANewNavigation) {
  int requests = 0;
  std::string agents;
  server_.Get("/count", [&](const httplib::Request& request, httplib::Response& response) {
    // The count goes into the page, so the text of the shown document tells which request produced
    // it.
    ++requests;
    agents += request.get_header_value("User-Agent") + ";";
    response.set_content("<html><body><p id=\"n\">" + std::to_string(requests) + "</p></body></html>", "text/html");
  });
  ASSERT_EQ(Navigate(server_.WideUrl("/count"), u"User-Agent: Probe/1\r\n"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  CComPtr<IHTMLDocument2> first = Document();
  CComPtr<IOleCommandTarget> target;
  ASSERT_EQ(first->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)), S_OK);
  sink_->events.clear();

  // The command is sent to the document, not to the control, and merely schedules the reload.
  ASSERT_EQ(target->Exec(&CGID_MSHTML, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  EXPECT_TRUE(sink_->events.empty()) << "the reload runs from the message loop";
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // A refresh skips the question to the sink, yet it does end with a DocumentComplete.
  EXPECT_EQ(sink_->Count("BeforeNavigate2"), 0u);
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(agents, "Probe/1;Probe/1;") << "the reload asks with the headers of the navigation";
  CComPtr<IHTMLDocument3> second;
  // The reload puts a new document in place, so the document is fetched afresh; the text "2"
  // proves that it comes from the second request.
  ASSERT_EQ(Document()->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&second)), S_OK);
  CComPtr<IHTMLElement> number;
  CComBSTR id(u"n");
  ASSERT_EQ(second->getElementById(id, &number), S_OK);
  CComBSTR text;
  number->get_innerText(&text);
  EXPECT_EQ(std::u16string(BstrView(text)), u"2");

  // A document that has been replaced must not reload the page shown in its place, so its refresh
  // fails.
  EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), E_FAIL)
      << "the first document is no longer shown";
}

TEST(WebBrowserControlCreateTest, ParentAndRectangleAreRequired) {
  browsertest::ParentWindow parent;
  WebBrowserControl* control = nullptr;
  RECT rect{0, 0, 10, 10};
  EXPECT_EQ(WebBrowserControl::Create(nullptr, &rect, u"x", 0, 1, nullptr, &control), E_INVALIDARG);
  EXPECT_EQ(WebBrowserControl::Create(parent.Handle(), nullptr, u"x", 0, 1, nullptr, &control), E_INVALIDARG);
  // A failed Create leaves the out pointer untouched or null, so there is nothing to release.
  EXPECT_EQ(control, nullptr);
  // The sink is optional: null is accepted here, while the parent and the rectangle are not.
  ASSERT_EQ(WebBrowserControl::Create(parent.Handle(), &rect, u"x", WS_VISIBLE, 1, nullptr, &control), S_OK);
  EXPECT_EQ(GetParent(control->GetHwnd()), parent.Handle());
  // Create hands its caller a reference; with a raw pointer it must be given back by hand.
  control->Release();
}

}  // namespace
