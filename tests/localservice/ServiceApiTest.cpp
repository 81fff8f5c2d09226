// The service API of the local service over HTTP: the redirect document, a service's directory, login keys for the
// store's accounts, and the requests it refuses.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "localservice/Credentials.h"
#include "localservice/ServiceApi.h"
#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

// The content goes in unescaped, so callers pass well-formed XML. The DOCTYPE names an external
// DTD but declares no entities, which separates it from the refused document with an internal
// subset further down.
std::string Request(const std::string& operation, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE extservices SYSTEM \"x.dtd\"><extservices>"
         "<request id=\"" + operation + "\" version=\"1.0\"><access_user/><access_pass/>"
         "<service_mandant>orvek</service_mandant>" + content + "</request></extservices>";
}

// Reads the port from the running service, so the harness must still hold one.
std::string Base(const Harness& harness) { return "http://127.0.0.1:" + std::to_string(harness.service->Port()); }

Answer PostApi(const Harness& harness, const std::string& body) {
  const auto result = harness.Client().Post(ServiceApi::kRequestPath, body, "text/xml");
  // EXPECT_TRUE does not leave the function. After a failed post the empty Answer yields empty
  // texts, and the result is never dereferenced.
  EXPECT_TRUE(result);
  return Answer(result ? result->body : std::string());
}

TEST(ServiceApiTest, RedirectDocumentNamesTheRequestAddress) {
  Harness harness;
  const auto result = harness.Client().Get(ServiceApi::kRedirectPath);
  ASSERT_TRUE(result);
  EXPECT_EQ(Base(harness) + "/service_api", Answer(result->body).Text("/service_api/redirect/@url"));
}

TEST(ServiceApiTest, DirectoryOfAService) {
  Harness harness;
  const Answer answer = PostApi(harness, Request("get_service_urls", "<service_alias>wlp</service_alias>"));
  EXPECT_EQ("0", answer.Text("/extservices/response/@status"));
  EXPECT_EQ(Base(harness) + "/pages/wlp/photobook", answer.Text("/extservices/response/html/photobook"));
  EXPECT_EQ(Base(harness) + "/xml", answer.Text("/extservices/response/xml/xmlapi"));
  EXPECT_EQ("Local wlp", answer.Text("/extservices/response/window_title"));
}

TEST(ServiceApiTest, LoginKeyForTheStoresAccountOnly) {
  Harness harness;
  // The password field is "$1$" followed by the Base64 of the password; "geheim" becomes
  // $1$Z2VoZWlt. Name and password are the ones Harness puts into the store.
  const std::string right = "<username>anna</username><password>$1$" + EncodeBase64("geheim") + "</password>";
  const Answer granted = PostApi(harness, Request("create_login_key", right));
  EXPECT_TRUE(std::regex_match(granted.Text("/extservices/response/loginkey"), std::regex("[0-9a-f]{32}")));
  // The same credentials sent twice must give two different keys.
  EXPECT_NE(granted.Text("/extservices/response/loginkey"),
            PostApi(harness, Request("create_login_key", right)).Text("/extservices/response/loginkey"));
  // Three ways to fail: a wrong password in the right form, the right password without prefix and
  // Base64, and the right password under a login the store does not have.
  for (const std::string& wrong : {"<username>anna</username><password>$1$" + EncodeBase64("other") + "</password>",
                                   std::string("<username>anna</username><password>geheim</password>"),
                                   std::string("<username>bernd</username><password>$1$Z2VoZWlt</password>")}) {
    const Answer refused = PostApi(harness, Request("create_login_key", wrong));
    EXPECT_EQ("1", refused.Text("/extservices/response/@status")) << wrong;
    // Text() is empty both for a missing loginkey element and for an empty one, so either form of
    // refusal passes.
    EXPECT_EQ("", refused.Text("/extservices/response/loginkey"));
  }
}

TEST(ServiceApiTest, UnreadableAndUnknownRequestsAreRefused) {
  Harness harness;
  struct Case {
    std::string body;
    std::string errorId;
  };
  // The entity is declared but never used; the declaration alone has to be enough for the refusal.
  const std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE extservices [<!ENTITY a \"aaaa\">]>"
                               "<extservices><request id=\"get_service_urls\"/></extservices>";
  // Error 1 stands for a document that is not accepted as XML input, 2 for an unknown operation,
  // and 3 for a service alias that is missing or contains path characters.
  for (const Case& c : {Case{"", "1"}, Case{"<extservices>", "1"}, Case{entities, "1"},
                        Case{Request("delete_everything", ""), "2"},
                        Case{Request("get_service_urls", "<service_alias>../x</service_alias>"), "3"},
                        Case{Request("get_service_urls", ""), "3"}}) {
    const Answer answer = PostApi(harness, c.body);
    EXPECT_EQ("1", answer.Text("/extservices/response/@status")) << c.body;
    EXPECT_EQ(c.errorId, answer.Text("/extservices/response/error/@id")) << c.body;
  }
}

}  // namespace
}  // namespace localservice::testing
