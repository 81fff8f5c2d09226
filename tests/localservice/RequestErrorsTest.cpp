/*
 * Sends broken, oversized and wrongly versioned request documents to a running service and checks
 * the error id that comes back. Each test starts its own service through Harness and logs in
 * first, so a refusal comes from the document and not from a missing session. Answers are read
 * from the HTTP body through Answer, by error id or by XPath.
 */
#include <gtest/gtest.h>

#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

TEST(LocalServiceRequests, MalformedDocumentsAnswerTheirErrors) {
  Harness harness;
  const std::string session = harness.Login();
  std::string deep = "x";
  // Wraps the whole string once per pass, so the x ends up 40 elements deep, inside zem and
  // request.
  for (int i = 0; i < 40; ++i) deep = "<d>" + deep + "</d>";
  struct Case {
    const char* what;
    std::string body;
    int error;
  } cases[] = {
      {"empty body", "", 10002},
      {"not XML", "hello", 10002},
      {"unclosed element", "<zem><request id=\"2000\" version=\"1.1\">", 10002},
      {"other root", "<album><request id=\"2000\" version=\"1.1\"/></album>", 10003},
      {"no request", "<zem/>", 10003},
      {"two requests", "<zem><request id=\"2000\" version=\"1.1\"/><request id=\"2000\" version=\"1.1\"/></zem>", 10003},
      {"id not a number", "<zem><request id=\"20x0\" version=\"1.1\"/></zem>", 10003},
      {"no version", "<zem><request id=\"2000\"/></zem>", 10003},
      {"entity declarations", "<!DOCTYPE zem [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                              "<zem><request id=\"2000\" version=\"1.1\"><x>&b;</x></request></zem>", 10003},
      {"unknown request kind", RequestDocument(4711, "1.0", ""), 10001},
      {"other version", RequestDocument(2000, "1.0", ""), 10004},
      {"too deep", RequestDocument(2000, "1.1", deep), 10003},
      {"larger than the cap", RequestDocument(2000, "1.1", "<x>" + std::string(5 * 1024 * 1024, 'a') + "</x>"), 10002},
  };
  for (const Case& c : cases) {
    const Answer answer = harness.Post(c.body, session);
    EXPECT_EQ(answer.Error(), c.error) << c.what << ": " << answer.Body().substr(0, 200);
    // A missing status attribute reads as 0, so this also proves that the error document carries
    // one.
    EXPECT_EQ(answer.Status(), 1) << c.what;
  }
  // The same session still answers, so none of the refused documents ended it or stopped the
  // service.
  EXPECT_EQ(harness.Call(2000, "1.1", "", session).Error(), 0);
}

TEST(LocalServiceRequests, ErrorAnswerCarriesIdAndText) {
  Harness harness;
  const Answer answer = harness.Call(2103, "1.0", "<folder id=\"99\"/>", harness.Login());
  EXPECT_EQ(answer.Text("/zem/response/@status"), "1");
  EXPECT_EQ(answer.Text("/zem/response/error/@id"), "10008");
  EXPECT_EQ(answer.Text("/zem/response/error"), "Folder nicht gefunden");
}

TEST(LocalServiceRequests, IdsMustBeDecimalNumbers) {
  Harness harness;
  const std::string session = harness.Login();
  // Covers a sign, exponent and hex notation, a leading blank and eleven digits, which exceed 32
  // bits. A missing attribute and a missing album element below share the same error.
  for (const char* id : {"", "-1", "1e3", "0x10", "99999999999", " 7"}) {
    EXPECT_EQ(harness.Call(2203, "1.0", std::string("<album id=\"") + id + "\"/>", session).Error(), 10012) << id;
  }
  EXPECT_EQ(harness.Call(2203, "1.0", "<album/>", session).Error(), 10012);
  EXPECT_EQ(harness.Call(2203, "1.0", "", session).Error(), 10012);
}

}  // namespace
}  // namespace localservice::testing
