// What an XML exchange of the HTTP client puts on the wire, as a raw peer reads it: one POST per exchange with the
// document as its whole body and its length announced, and no "Expect: 100-continue" for a document of any size, so
// the client never waits for an interim answer before it sends the body.
#include <string>

#include "qsa/transport/HttpFileRequestTestSupport.h"
#include "support/RawHttpPeer.h"

namespace {

using requesttest::Wide;
using testsupport::RawHttpPeer;

constexpr char kAnswer[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>fertig</a>";

struct DocumentCase {
  const char* name;
  // Characters of filler text inside the request document.
  size_t fillerChars;
};

class HttpFileSendXmlWireTest : public requesttest::RequestTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(HttpFileSendXmlWireTest, OneRequestWithTheWholeBodyAndNoExpect) {
  RawHttpPeer peer;
  peer.SetDefault(RawHttpPeer::Answering(200, kAnswer, "Content-Type: text/xml\r\n"));
  const std::u16string document = u"<q>" + std::u16string(GetParam().fillerChars, u'x') + u"</q>";
  CComPtr<IXMLDOMDocument> answer;
  ASSERT_EQ(m_file.SendXML(Wide(peer.Url("/xml")), Parse(document), &answer), S_OK);
  ASSERT_TRUE(answer);
  EXPECT_EQ(RootText(answer), u"fertig");

  const std::vector<testsupport::RawRequest> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const testsupport::RawRequest& seen = requests.front();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/xml");
  EXPECT_EQ(seen.HeaderCount("Expect"), 0u);
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(seen.body.size()));
  EXPECT_NE(seen.body.find(Utf16ToUtf8(document)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Documents, HttpFileSendXmlWireTest,
                         ::testing::Values(DocumentCase{"Small", 16}, DocumentCase{"AboveOneKilobyte", 4096},
                                           DocumentCase{"AboveOneMegabyte", 1100 * 1024}),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

}  // namespace
