// The upload whose answer is loaded as an XML document: a document for a well-formed answer, S_FALSE and the
// answer's text in the log for one that is not XML, and the upload's own failures passed on.
#include <gtest/gtest.h>

#include <string>

#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/HttpFileUploadTestSupport.h"

namespace {

using testsupport::RawHttpPeer;

// Whether the log holds the upload's answer entry with the text as the line after its title.
bool LoggedAnswer(const std::u16string& log, const std::u16string& text) {
  const std::u16string title = u"CRkHttpFile::Upload: \n";
  const size_t found = log.find(title);
  if (found == std::u16string::npos) return false;
  const size_t start = found + title.size();
  std::u16string next = log.substr(start, log.find(u'\n', start) - start);
  next.erase(0, next.find_first_not_of(u'\t'));
  return next == text;
}

class HttpFileUploadXml : public uploadtest::UploadTest {
 protected:
  HRESULT Upload(IXMLDOMDocument** document, DWORD mode = 0) {
    return m_file.UploadXML(m_peer.WideUrl("/xml").c_str(), m_path, document, TRUE, u"multipart/form-data", mode);
  }
  std::u16string RootName(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(&root.p), S_OK);
    CComBSTR name;
    if (root) root->get_nodeName(&name);
    return std::u16string(BstrView(name));
  }

  httpfiletest::CapturedLog m_log;
  RawHttpPeer m_peer;
  CRkHttpFile m_file;
  CString m_path = WriteLocalFile(u"doc.jpg", "jpeg bytes");
};

TEST_F(HttpFileUploadXml, AWellFormedAnswerBecomesTheDocument) {
  m_peer.Add(RawHttpPeer::Answering(200, "<?xml version=\"1.0\"?><zem><media id=\"4\"/></zem>",
                                    "Content-Type: text/xml\r\n"));
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(Upload(&document.p), S_OK);
  ASSERT_TRUE(document);
  EXPECT_EQ(RootName(document), u"zem");
  EXPECT_NE(m_log.TakeText().find(u"media"), std::u16string::npos);
}

TEST_F(HttpFileUploadXml, AnAnswerThatIsNotXmlGivesSFalseNoDocumentAndTheTextLogged) {
  m_peer.Add(RawHttpPeer::Answering(200, "plain words, no markup"));
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(Upload(&document.p), S_FALSE);
  EXPECT_FALSE(document);
  EXPECT_TRUE(LoggedAnswer(m_log.TakeText(), u"plain words, no markup"));
}

TEST_F(HttpFileUploadXml, AFailureStatusFailsWithTheAnswerLoggedEvenWhenItIsXml) {
  m_peer.Add(RawHttpPeer::Answering(500, "<error code=\"7\"/>"));
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(Upload(&document.p), E_FAIL);
  EXPECT_FALSE(document);
  EXPECT_TRUE(LoggedAnswer(m_log.TakeText(), u"<error code=\"7\"/>"));
}

TEST_F(HttpFileUploadXml, AnUploadThatFailsWithoutAnAnswerPassesItsResultOn) {
  m_peer.SetDefault({RawHttpPeer::Behaviour::kCloseAfterHead, "", 0});
  CComPtr<IXMLDOMDocument> document;
  const HRESULT hr = m_file.UploadXML(m_peer.WideUrl().c_str(), u"C:\\upload\\missing.jpg", &document.p, TRUE,
                                      u"multipart/form-data", 0);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_FALSE(document);
  EXPECT_EQ(m_log.TakeText().find(u"CRkHttpFile::Upload: "), std::u16string::npos);
}

TEST_F(HttpFileUploadXml, ANullOutPointerFailsAndSendsNothing) {
  EXPECT_EQ(Upload(nullptr), E_FAIL);
  EXPECT_EQ(m_peer.RequestCount(), 0u);
}

}  // namespace
