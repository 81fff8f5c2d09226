/*
 * Follows a session through its life: log-in, use, keep-alive, expiry and log-out, plus the pages
 * reached with it. Requests go through Harness to a running service, and the manual clock stands
 * in for waiting, so expiry is tested without delay. Where the answer alone does not show it, the
 * tests ask the service's session list how many sessions remain.
 */
#include <gtest/gtest.h>

#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

using namespace std::chrono_literals;

TEST(LocalServiceSession, LoginGivesASessionThatAnswersRequests) {
  Harness harness;
  const std::string session = harness.Login();
  EXPECT_EQ(session.size(), 32u);
  EXPECT_EQ(harness.Call(2000, "1.1", "", session).Error(), 0);
  // A second log-in to the same account opens a session of its own instead of returning the first.
  EXPECT_NE(harness.Login(), session);
}

TEST(LocalServiceSession, LoginFailuresAnswerTheirErrors) {
  Harness harness;
  // Wrong password, unknown user and undecodable Base64 share 10006, so the answer does not tell
  // which was at fault. A mandant that is absent or contains a blank gives 10066, while an absent
  // retail id (10018) and a non-numeric one (10019) differ.
  struct Case {
    const char* what;
    std::string content;
    int error;
  } cases[] = {
      {"wrong password", LoginContent(Harness::kLogin, "falsch"), 10006},
      {"unknown user", LoginContent("bert", Harness::kPassword), 10006},
      {"password not Base64", "<mandant>orvek</mandant><login_name>anna</login_name><password>**</password>"
                              "<client_type>retail</client_type><retail_id>0</retail_id>", 10006},
      {"no mandant", "<login_name>anna</login_name><password>Z2VoZWlt</password><client_type>retail</client_type>"
                     "<retail_id>0</retail_id>", 10066},
      {"mandant with a blank", "<mandant>or vek</mandant><login_name>anna</login_name><password>Z2VoZWlt</password>"
                               "<client_type>retail</client_type><retail_id>0</retail_id>", 10066},
      {"no retail id", "<mandant>orvek</mandant><login_name>anna</login_name><password>Z2VoZWlt</password>"
                       "<client_type>retail</client_type>", 10018},
      {"retail id not a number", "<mandant>orvek</mandant><login_name>anna</login_name><password>Z2VoZWlt</password>"
                                 "<client_type>retail</client_type><retail_id>x1</retail_id>", 10019},
      {"no login name", "<mandant>orvek</mandant><password>Z2VoZWlt</password><client_type>retail</client_type>"
                        "<retail_id>0</retail_id>", 10012},
  };
  for (const Case& c : cases) {
    // Log-in is posted without a session, at the plain service address.
    const Answer answer = harness.Call(1000, "1.1", c.content, "");
    EXPECT_EQ(answer.Error(), c.error) << c.what;
    EXPECT_EQ(answer.Status(), 1) << c.what;
    EXPECT_TRUE(answer.Text("/zem/response/session_id").empty()) << c.what;
  }
  // No failed attempt may leave a session behind.
  EXPECT_EQ(harness.service->Sessions().Count(), 0u);
}

TEST(LocalServiceSession, PasswordBase64WithLineBreaksAndWindowsCharacters) {
  Harness harness;
  // "€uro" in Windows-1252 is 0x80 'u' 'r' 'o'; the client breaks Base64 lines after 45 bytes.
  harness.service->Store().SetUser("carl", "\xE2\x82\xACuro-" + std::string(50, 'x'), 100, 100);
  // Decodes to 55 bytes: 0x80, "uro-" and 50 x. The first line holds 45 of them as 60 characters,
  // the second the other 10 as 16. The store got the password as UTF-8, so the log-in succeeds
  // only if the line break is skipped and 0x80 is read as the euro sign.
  const std::string encoded = "gHVyby14eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\r\neHh4eHh4eHh4eA==";
  const Answer answer = harness.Call(1000, "1.1",
                                     "<mandant>orvek</mandant><login_name>carl</login_name><password>" + encoded +
                                         "</password><client_type>retail</client_type><retail_id>0</retail_id>",
                                     "");
  EXPECT_EQ(answer.Error(), 0) << answer.Body();
}

TEST(LocalServiceSession, RequestsWithoutALiveSessionNeedAuthentication) {
  Harness harness;
  const std::string session = harness.Login();
  // No session at all, an unknown one of the right length, the live one short of its last
  // character, and one of the wrong form must be indistinguishable in the answer.
  for (const std::string& wrong : {std::string(), std::string("0123456789abcdef0123456789abcdef"),
                                   session.substr(0, 31), std::string("not-a-session")}) {
    const Answer answer = harness.Call(2000, "1.1", "", wrong);
    EXPECT_EQ(answer.Error(), 10005) << wrong;
    EXPECT_EQ(answer.Text("/zem/response/error"), "Authentifikation erforderlich");
  }
}

TEST(LocalServiceSession, SessionExpiresWhenIdleAndKeepAliveHoldsItOpen) {
  Harness harness;
  const std::string kept = harness.Login();
  const std::string idle = harness.Login();
  // Timeline in minutes: both sessions open at 0 and one is kept alive at 20. At 40 it has been
  // idle for 20 and answers, while the other has been idle for 40 and is refused. At 70 the kept
  // one has been idle for 30 and is gone too, so the limit lies above 20 and at no more than 30.
  harness.clock.Advance(20min);
  EXPECT_EQ(harness.Call(1002, "1.0", "<client_type>retail</client_type>", kept).Error(), 0);
  harness.clock.Advance(20min);
  EXPECT_EQ(harness.Call(2000, "1.1", "", kept).Error(), 0);
  EXPECT_EQ(harness.Call(2000, "1.1", "", idle).Error(), 10005);
  harness.clock.Advance(30min);
  // A keep-alive cannot revive a session that has already expired.
  EXPECT_EQ(harness.Call(1002, "1.0", "<client_type>retail</client_type>", kept).Error(), 10005);
  // Expired sessions are no longer counted, though neither was logged out.
  EXPECT_EQ(harness.service->Sessions().Count(), 0u);
}

TEST(LocalServiceSession, LogoutEndsTheSession) {
  Harness harness;
  const std::string session = harness.Login();
  const std::string other = harness.Login();
  EXPECT_EQ(harness.Call(1001, "1.0", "", session).Error(), 0);
  EXPECT_EQ(harness.Call(2000, "1.1", "", session).Error(), 10005);
  // Logging out twice is refused like any other request without a live session.
  EXPECT_EQ(harness.Call(1001, "1.0", "", session).Error(), 10005);
  // Log-out ends one session, not the others of the same account.
  EXPECT_EQ(harness.Call(2000, "1.1", "", other).Error(), 0);
}

TEST(LocalServiceSession, ServiceListNamesTheAlbumSiteAndWebsite) {
  Harness harness;
  const std::string session = harness.Login();
  const Answer answer = harness.Call(200, "1.0", "<client_type>browser</client_type>", session);
  const std::string base = "http://127.0.0.1:" + std::to_string(harness.service->Port());
  EXPECT_EQ(answer.Text("//service[@name='smhu']/url"), base);
  const std::string website = answer.Text("//service[@name='website']/url");
  // rfind with position 0 tests for a prefix. It is an ASSERT because PathOf below would throw on
  // an empty address.
  ASSERT_EQ(website.rfind(base + "/website/", 0), 0u);
  const auto page = harness.Client().Get(PathOf(website).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Alben"), std::string::npos);
}

TEST(LocalServiceSession, AlbumManagerPageBehindTheSession) {
  Harness harness;
  const std::string session = harness.Login();
  // The client makes the page address from the session URL by putting "plugin" in place of "xml".
  std::string address = harness.service->ServiceUrl() + ";" + session;
  // Replaces the first "xml" found, turning "/xml;" plus the session into "/plugin;" plus the
  // session.
  address.replace(address.find("xml"), 3, "plugin");
  const auto page = harness.Client().Get(PathOf(address).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<h1>anna</h1>"), std::string::npos);
  const auto refused = harness.Client().Get("/plugin;0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(refused);
  // The page is refused with an HTTP status, unlike request documents, whose errors come with
  // status 200.
  EXPECT_EQ(refused->status, 403);
}

}  // namespace
}  // namespace localservice::testing
