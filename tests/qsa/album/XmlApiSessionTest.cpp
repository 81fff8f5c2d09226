// The album session against a real peer: log-in with mandant, password and service addresses, the keep-alive
// worker on the test clock, log-out, and hostile answers.
#include "platform/kernel/Clock.h"
#include "qsa/album/XmlApiTestSupport.h"

namespace {

using xmlapitest::Answer;
using xmlapitest::XmlApiTest;

// SYSTEMTIME puts the day of the week before the day of the month, so the 0 means Sunday and the
// 27 is the day.
constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(XmlApiTest, LogInSendsTheLogInThenTheServiceListToTheSession) {
  m_service.Queue(1000, Answer("0", xmlapitest::kSessionAnswer));
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_EQ(m_service.Order(), (std::vector<int>{1000, 200}));
  const std::string login = m_service.Bodies(1000).at(0);
  EXPECT_TRUE(Contains(login, "anna"));
  // The password travels as Base64; its nine bytes fill twelve characters exactly, so there is no
  // padding.
  EXPECT_TRUE(Contains(login, "R2VoZWltMTIz")) << login;
  EXPECT_EQ(m_client->GetNotifyCallback(), m_host.Unknown());
  // Log-in stores the host's pointer but leaves the count at 1, and log-out does not lower it, so
  // the host has to outlive the session.
  EXPECT_EQ(m_host.refs, 1u);
  EXPECT_EQ(m_client->Login(m_host.Unknown(), m_service.Url(), u"anna", u"x"), E_FAIL) << "a second log-in";
  EXPECT_EQ(m_client->Logout(), S_OK);
  EXPECT_EQ(m_service.Count(1001), 1u);
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
  EXPECT_EQ(m_host.refs, 1u);
}

// The url field only tells whether an address is given. The test puts the service's real address
// in for a non-null value, so a failure comes from the argument the case leaves out or empties.
struct MissingCase {
  const char* name;
  bool callback;
  const char16_t* url;
  const char16_t* login;
  const char16_t* password;
};

class XmlApiLoginArgumentsTest : public XmlApiTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(XmlApiLoginArgumentsTest, MissingArgumentFailsAndSendsNothing) {
  const CString url = m_service.Url();
  const MissingCase& given = GetParam();
  EXPECT_EQ(m_client->Login(given.callback ? m_host.Unknown() : nullptr, given.url == nullptr ? nullptr : url.GetString(),
                            given.login, given.password),
            E_FAIL);
  // The arguments are checked before the first request, and the refused log-in leaves no callback
  // behind.
  EXPECT_TRUE(m_service.Order().empty());
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
}

// The name field becomes the suffix of the test's name, so it has to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Arguments, XmlApiLoginArgumentsTest,
                         ::testing::Values(MissingCase{"NoCallback", false, u"u", u"anna", u"pw"},
                                           MissingCase{"NoUrl", true, nullptr, u"anna", u"pw"},
                                           MissingCase{"NoLogin", true, u"u", nullptr, u"pw"},
                                           MissingCase{"EmptyLogin", true, u"u", u"", u"pw"},
                                           MissingCase{"EmptyPassword", true, u"u", u"anna", u""},
                                           MissingCase{"NoPassword", true, u"u", u"anna", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlApiTest, APasswordWhoseBase64FormPassesTheBufferIsRefused) {
  // 741 bytes take 1021 bytes of Base64 with line breaks and zero, 742 bytes 1025.
  const std::u16string longest(741, u'p');
  // Base64 turns three bytes into four characters: 741 bytes are 247 full groups or 988
  // characters, and byte 742 opens another group, making 992. Those four characters raise the
  // total from 1021 to 1025, so the two lengths lie on either side of the limit.
  EXPECT_EQ(LogIn(std::u16string(742, u'p').c_str()), E_INVALIDARG);
  EXPECT_TRUE(m_service.Order().empty());
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
  EXPECT_EQ(LogIn(longest.c_str()), S_OK);
}

TEST_F(XmlApiTest, ThePasswordNeverReachesTheLog) {
  ASSERT_EQ(LogIn(), S_OK);
  TakeLog();
  // Finding the log-in request first proves that the log was captured; without it the two checks
  // for absence would also pass on an empty log.
  EXPECT_TRUE(LogHas(u"request id=\"1000\"")) << "the log-in request is logged";
  EXPECT_FALSE(LogHas(u"Geheim123"));
  EXPECT_FALSE(LogHas(u"R2VoZWltMTIz"));
}

// The sent field is the mandant expected in the log-in request, either the host's own or the
// default used when the host gives none.
struct MandantCase {
  const char* name;
  bool offer;
  HRESULT answer;
  const char* sent;
};

class XmlApiMandantTest : public XmlApiTest, public ::testing::WithParamInterface<MandantCase> {};

TEST_P(XmlApiMandantTest, TheHostNamesTheMandantOnlyWithSOk) {
  m_host.offerTransfer = GetParam().offer;
  m_host.mandantResult = GetParam().answer;
  ASSERT_EQ(LogIn(), S_OK);
  // The angle brackets on both sides make the match cover the whole element text, not just a part
  // of it.
  EXPECT_TRUE(Contains(m_service.Bodies(1000).at(0), std::string(">") + GetParam().sent + "<"))
      << m_service.Bodies(1000).at(0);
  // Without the interface the host records no call, and at(0) would throw. The 1024 is the buffer
  // size the client passes.
  if (GetParam().offer) {
    EXPECT_EQ(m_host.calls.at(0), "GetMandant 1024");
  }
  EXPECT_EQ(m_host.refs, 1u) << "the transfer interface is released again";
}

// S_FALSE counts as success in the usual HRESULT test, yet that case expects the default. The
// client therefore has to compare with S_OK itself.
INSTANTIATE_TEST_SUITE_P(Hosts, XmlApiMandantTest,
                         ::testing::Values(MandantCase{"WithoutInterface", false, S_OK, "orvek"},
                                           MandantCase{"Answering", true, S_OK, "partner"},
                                           MandantCase{"AnsweringSFalse", true, S_FALSE, "orvek"},
                                           MandantCase{"Failing", true, E_FAIL, "orvek"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlApiTest, TheSettingOverridesTheHostsMandant) {
  m_app.AddIniFile(settingstest::WriteIniFile("mandant.ini", "[orvekqsa-overrides]\nmain*override_mandator=studio\n"),
                   FALSE, FALSE);
  // The host offers its own mandant as well, so the test shows which of the two wins.
  m_host.offerTransfer = true;
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_TRUE(Contains(m_service.Bodies(1000).at(0), ">studio<")) << m_service.Bodies(1000).at(0);
}

TEST_F(XmlApiTest, TheMandantIsAskedAtTheFirstLogInOnly) {
  m_host.offerTransfer = true;
  ASSERT_EQ(LogIn(), S_OK);
  ASSERT_EQ(m_client->Logout(), S_OK);
  // The host's answer changes between the log-ins, but the second request still carries the first
  // one. The object keeps the mandant across log-out and asks once.
  m_host.mandant = u"changed";
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_TRUE(Contains(m_service.Bodies(1000).at(1), ">partner<"));
  EXPECT_EQ(m_host.calls.size(), 1u);
}

TEST_F(XmlApiTest, LogOutWithoutSessionSucceedsAndSendsNothing) {
  EXPECT_EQ(m_client->Logout(), S_OK);
  EXPECT_TRUE(m_service.Order().empty());
}

TEST_F(XmlApiTest, AFailedLogInLeavesTheSessionClosed) {
  // The log-in request itself succeeds and the service list after it fails, so the client has to
  // undo a half-finished log-in. As the last queued answer repeats, the second attempt meets the
  // same error.
  m_service.Queue(200, Answer("1", "<error id=\"10003\"/>"));
  EXPECT_EQ(LogIn(), -10003);
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
  DWORD count = 0;
  EXPECT_EQ(m_client->LoadFolderTree(&count), E_FAIL);
  EXPECT_EQ(m_client->Logout(), S_OK);
  // The log-out has no session to end, so the service hears nothing of it.
  EXPECT_EQ(m_service.Count(1001), 0u);
  EXPECT_EQ(LogIn(), -10003) << "a new log-in is possible";
}

TEST_F(XmlApiTest, ABrokenAnswerFailsTheLogIn) {
  m_service.Queue(1000, "<zem><response status=\"0\"><session_id>S");
  EXPECT_TRUE(FAILED(LogIn()));
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
  // A log-in answer cut off in the session id stops the sequence before the service list is
  // requested.
  EXPECT_EQ(m_service.Count(200), 0u);
}

TEST_F(XmlApiTest, AnAnswerThatNeverComesFailsTheLogIn) {
  // The shortened time-outs have to be in place before the log-in starts and last until it
  // returns.
  const requesttest::ShortTimeouts timeouts(300);
  testsupport::SilentServer silent;
  const CString url = requesttest::Wide("http://127.0.0.1:" + std::to_string(silent.Port()) + "/xml");
  EXPECT_TRUE(FAILED(m_client->Login(m_host.Unknown(), url, u"anna", u"pw")));
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
}

TEST_F(XmlApiTest, TheSessionIsRefreshedEverySixtySecondsOfTheClock) {
  // The test clock has to exist before the log-in, which starts the worker that waits on it.
  platform::TestClock clock(kSomeDay, 1000);
  ASSERT_EQ(LogIn(), S_OK);
  // The two steps add up to 60000, so the first refresh falls due with the last one.
  clock.Advance(59999);
  clock.Advance(1);
  // The worker sends from its own thread, so the test waits for the request to arrive before it
  // moves the clock on.
  ASSERT_TRUE(m_service.WaitFor(1002, 1));
  clock.Advance(60000);
  ASSERT_TRUE(m_service.WaitFor(1002, 2));
  EXPECT_TRUE(Contains(m_service.Bodies(1002).at(0), "retail"));
  ASSERT_EQ(m_client->Logout(), S_OK);
  // Two more periods pass after log-out; a worker still running would raise the count above 2.
  clock.Advance(120000);
  EXPECT_EQ(m_service.Count(1002), 2u) << "log-out stops the worker and waits for it";
}

TEST_F(XmlApiTest, AFailedRefreshEndsTheWorkerAndKeepsTheSession) {
  platform::TestClock clock(kSomeDay, 1000);
  // The refresh is refused once. The worker gives up, but the tree can still be loaded in the same
  // session.
  m_service.Queue(1002, Answer("1", "<error id=\"10001\"/>"));
  ASSERT_EQ(LogIn(), S_OK);
  clock.Advance(60000);
  ASSERT_TRUE(m_service.WaitFor(1002, 1));
  m_service.Queue(2000, Answer("0", ""));
  DWORD count = 0;
  EXPECT_EQ(m_client->LoadFolderTree(&count), S_OK) << "the session stays open";
  clock.Advance(60000);
  ASSERT_EQ(m_client->Logout(), S_OK);
  // The count is read after log-out, which waits for the worker, so a late second refresh could
  // not slip past this check.
  EXPECT_EQ(m_service.Count(1002), 1u);
}

TEST_F(XmlApiTest, AnObjectTheHostLetsGoStopsItsWorker) {
  platform::TestClock clock(kSomeDay, 1000);
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_EQ(m_client->Release(), 0u);
  // The object is gone after the release that returned 0, and the fixture's destructor would
  // release it again if the pointer stayed.
  m_client = nullptr;
  EXPECT_EQ(m_service.Count(1001), 1u) << "the last release logs out";
  clock.Advance(60000);
  EXPECT_EQ(m_service.Count(1002), 0u);
}

TEST_F(XmlApiTest, LogOutWaitsForARefreshAlreadyBeingSent) {
  platform::TestClock clock(kSomeDay, 1000);
  // The service records a held request on arrival and keeps back just the answer, so WaitFor
  // returns while the worker is still in the middle of its exchange.
  m_service.Hold(1002);
  ASSERT_EQ(LogIn(), S_OK);
  clock.Advance(60000);
  ASSERT_TRUE(m_service.WaitFor(1002, 1));
  // Log-out blocks until the held refresh is finished, so the answer has to be let go from another
  // thread. Doing it afterwards on this one would leave both sides waiting.
  std::thread release([this] { m_service.ReleaseHeld(); });
  EXPECT_EQ(m_client->Logout(), S_OK);
  release.join();
  EXPECT_EQ(m_service.Order().back(), 1001) << "the log-out is sent after the refresh";
}

// The services field is the content of the service list answer; site and website are the two
// addresses the client should report after it.
struct AddressCase {
  const char* name;
  std::string services;
  const char16_t* site;
  const char16_t* website;
};

class XmlApiAddressTest : public XmlApiTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(XmlApiAddressTest, ServiceAddressesComeFromTheServiceList) {
  m_service.Queue(200, Answer("0", GetParam().services));
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_EQ(xmlapitest::Text(m_client->AlbumSiteUrl()), GetParam().site);
  EXPECT_EQ(xmlapitest::Text(m_client->WebsiteUrl()), GetParam().website);
}

// One trailing slash is removed from the album site's address, so two become one. A list without
// that service leaves the built-in site address, and a website entry without a url leaves the
// website empty.
INSTANTIATE_TEST_SUITE_P(
    Lists, XmlApiAddressTest,
    ::testing::Values(
        AddressCase{"SlashRemoved", "<service name=\"smhu\"><url>http://a.example/</url></service>",
                    u"http://a.example", u""},
        AddressCase{"OneOfTwoSlashesKept", "<service name=\"smhu\"><url>http://a.example//</url></service>",
                    u"http://a.example/", u""},
        AddressCase{"Website", "<service name=\"website\"><url>http://w.example/anna</url></service>",
                    u"https://album.orvek.example", u"http://w.example/anna"},
        AddressCase{"WebsiteWithoutUrl", "<service name=\"website\"/>", u"https://album.orvek.example", u""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
