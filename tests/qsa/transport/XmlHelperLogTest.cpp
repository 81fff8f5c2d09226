// Indenting documents, logging them as indented copies with secrets masked, parse-error reports in both forms and
// LOG_WRITE blocks in pieces.
#include <string>

#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::Text;

constexpr char16_t kDebug[] = u"LOG_DEBUG  ";
constexpr char16_t kError[] = u"LOG_ERR    ";

class XmlLogTest : public xmltest::XmlTest {};

constexpr char16_t kRequest[] =
    u"<zem><request type='x'><user>bob</user><folder><name>a</name></folder></request></zem>";
constexpr char16_t kIndented[] =
    u"<zem>\r\n    <request type=\"x\">\r\n        <user>bob</user>\r\n        <folder>\r\n            <name>a</name>"
    u"\r\n        </folder>\r\n    </request>\r\n</zem>\r\n";

TEST_F(XmlLogTest, IndentingPutsEachElementOnItsOwnLine) {
  CComPtr<IXMLDOMDocument> document = Parse(kRequest);
  XmlIndentDocument(document, kXmlLogIndentUnit);
  EXPECT_EQ(Xml(document), kIndented);
  // Existing white space stays, so a second run indents again.
  XmlIndentDocument(document, u"\t");
  EXPECT_NE(Xml(document).find(u"\r\n    \r\n\t<request"), std::u16string::npos) << Utf16ToUtf8(Xml(document));
  CComPtr<IXMLDOMDocument> empty = NewDocument();
  XmlIndentDocument(empty, kXmlLogIndentUnit);
}

TEST_F(XmlLogTest, DeepIndentsStopAtTheirLimit) {
  std::u16string xml;
  constexpr int kDepth = 60;
  for (int i = 0; i < kDepth; ++i) xml += u"<e>";
  for (int i = 0; i < kDepth; ++i) xml += u"</e>";
  CComPtr<IXMLDOMDocument> document = Parse(xml);
  const std::u16string unit(100, u' ');
  XmlIndentDocument(document, unit.c_str());
  const std::u16string indented = Xml(document);
  size_t longest = 0;
  for (size_t start = 0; start < indented.size();) {
    const size_t end = std::min(indented.find(u'<', start), indented.size());
    const size_t lineStart = indented.rfind(u'\n', end);
    if (lineStart != std::u16string::npos && lineStart >= start) longest = std::max(longest, end - lineStart);
    start = end + 1;
  }
  // 41 units pass 4000 characters; the indent text with its line feed is cut to its 4095-character buffer.
  EXPECT_EQ(longest, 4095u);
  EXPECT_NE(indented.find(u"\n" + std::u16string(3900, u' ') + u"<e>"), std::u16string::npos);
}

TEST_F(XmlLogTest, DocumentIsLoggedAsAnIndentedCopyAndStaysAsItWas) {
  CComPtr<IXMLDOMDocument> document = Parse(kRequest);
  const std::u16string before = Xml(document);
  for (int round = 0; round < 2; ++round) {
    LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Request:", document, kXmlLogIndentUnit);
    std::vector<std::u16string> texts = TakeTexts(kDebug);
    // The scratch document's creation comes first.
    while (!texts.empty() && texts.front() != u"Request:") texts.erase(texts.begin());
    const std::vector<std::u16string> expected = {u"Request:",
                                                  u"<zem> ",
                                                  u"    <request type=\"x\"> ",
                                                  u"        <user>bob</user> ",
                                                  u"        <folder> ",
                                                  u"            <name>a</name> ",
                                                  u"        </folder> ",
                                                  u"    </request> ",
                                                  u"</zem> "};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Xml(document), before);
  }
}

TEST_F(XmlLogTest, LinesLongerThanTheLineBufferAreWrittenInPieces) {
  const std::u16string value(9000, u'v');
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Long:", Parse(u"<a>" + value + u"</a>"), kXmlLogIndentUnit);
  std::vector<std::u16string> texts = TakeTexts(kDebug);
  while (!texts.empty() && texts.front() != u"Long:") texts.erase(texts.begin());
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1].size(), static_cast<size_t>(kXmlLogLineChars));
  EXPECT_EQ(texts[2].size(), static_cast<size_t>(kXmlLogLineChars));
  EXPECT_EQ(texts[1] + texts[2] + texts[3], u"<a>" + value + u"</a> ");
}

TEST_F(XmlLogTest, NothingIsDoneBelowTheOutputLevel) {
  m_app.GetRingBuffer().SetLevel(LOG_ERR);
  SetMainSettings("xmlname_domdoc=Nope.1");
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Request:", Parse(kRequest), kXmlLogIndentUnit);
  LogXmlDocument(nullptr, LOG_ERR, u"Request:", Parse(kRequest), kXmlLogIndentUnit);
  EXPECT_TRUE(m_boxes.boxes.empty());
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(XmlLogTest, WithoutAScratchDocumentLoggingRaises) {
  SetMainSettings("xmlname_domdoc=Nope.1");
  EXPECT_EQ(
      xmltest::RaisedResult([&] { LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"R", Parse(kRequest), kXmlLogIndentUnit); }),
      CO_E_CLASSSTRING);
  EXPECT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_TRUE(Opened());
}

TEST_F(XmlLogTest, ADocumentWithoutContentIsLoggedAsSuch) {
  for (IXMLDOMDocument* document : {static_cast<IXMLDOMDocument*>(nullptr), NewDocument().Detach()}) {
    LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Answer:", document, kXmlLogIndentUnit);
    const std::vector<std::u16string> texts = TakeTexts(kDebug);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], u"Answer:");
    EXPECT_EQ(texts.back(), u"NO VALID CONTENT !");
    if (document != nullptr) document->Release();
  }
}

TEST_F(XmlLogTest, SecretsOfALoggedDocumentAreMasked) {
  CComPtr<IXMLDOMDocument> document = Parse(
      u"<zem><request type='login'><user>bob</user><password>geheim1</password>"
      u"<session sessionid='sid-4711'/><loginkey>lk-0815</loginkey></request></zem>");
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Request:", document, kXmlLogIndentUnit);
  std::u16string all;
  for (const std::u16string& text : TakeTexts(kDebug)) all += text + u"\n";
  EXPECT_NE(all.find(u"<user>bob</user>"), std::u16string::npos) << Utf16ToUtf8(all);
  for (const char16_t* secret : {u"geheim1", u"sid-4711", u"lk-0815"}) {
    EXPECT_EQ(all.find(secret), std::u16string::npos) << Utf16ToUtf8(all);
  }
}

TEST_F(XmlLogTest, ParseErrorsAreReportedWithLinePositionAndReason) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  VARIANT_BOOL loaded = VARIANT_TRUE;
  ASSERT_EQ(document->loadXML(CComBSTR(u"<a>\n  <b></a>"), &loaded), S_FALSE);
  CComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(document->get_parseError(&error), S_OK);
  LONG code = 0;
  LONG linepos = 0;
  CComBSTR reason;
  error->get_errorCode(&code);
  error->get_linepos(&linepos);
  error->get_reason(&reason);
  ASSERT_FALSE(Text(reason).empty());

  LogXmlParseError(g_pBasicLog, LOG_ERR, u"Parsing error information", error);
  const std::vector<std::u16string> texts = TakeTexts(kError);
  // The reason ends with a line break of its own, so its result stands on the next line.
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0], u"Parsing error information");
  EXPECT_EQ(texts[1], u"URL:                (hres=0x00000000)");
  EXPECT_EQ(texts[2], winfmt::Format(u"Error code:        0x%08lx (hres=0x00000000)", code));
  EXPECT_EQ(texts[3].rfind(u"Reason:            ", 0), 0u);
  EXPECT_EQ(texts[4], u" (hres=0x00000000)");
  EXPECT_EQ(texts[5].rfind(u"Stream position:   ", 0), 0u);
  EXPECT_EQ(texts[6], u"Error line:        2 (hres=0x00000000)");
  EXPECT_EQ(texts[7], winfmt::Format(u"Error pos in line: %ld (hres=0x00000000)", linepos));
  EXPECT_EQ(texts[8], u"Text of line:        <b></a> (hres=0x00000000)");

  CString trimmedReason = BstrToCString(reason);
  EXPECT_EQ(Text(XmlParseErrorText(document)),
            winfmt::Format(u"%s\n\tCode = 0x%x\n\tSource = Line : 2; Char : %ld\nText: \n  <b></a>", trimmedReason,
                           code, linepos));
  LogXmlParseError(g_pBasicLog, LOG_ERR, u"Nothing", nullptr);
  EXPECT_TRUE(TakeTexts(kError).empty());
}

TEST_F(XmlLogTest, ParseErrorTextOfAGoodDocumentIsTheEmptyTemplate) {
  EXPECT_EQ(Text(XmlParseErrorText(Parse(u"<a/>"))), u"\n\tCode = 0x0\n\tSource = Line : 0; Char : 0\nText: \n");
  EXPECT_EQ(Text(XmlParseErrorText(nullptr)), u"");
}

TEST_F(XmlLogTest, LongTextsAreWrittenInPiecesAndKeptWhole) {
  std::u16string body(12000, u'x');
  body[0] = u'<';
  body[7000] = u'\0';
  LogWriteBlock(g_pBasicLog, u"file.cpp", 12, CString(body));
  const std::vector<std::u16string> texts = TakeTexts(kDebug);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], u"LOG_WRITE[File: file.cpp, Line: 12]");
  const std::u16string header = u"LOG_WRITE[File: file.cpp, Line: 12]\n";
  std::u16string shown = body;
  shown.replace(7000, 1, u"\\0");
  EXPECT_EQ(texts[1], shown.substr(0, kLogWritePieceChars - header.size()));
  EXPECT_EQ(texts[1] + texts[2] + texts[3], shown);

  LogWriteErrorBlock(g_pBasicLog, u"f", 1, CString(u"https://127.0.0.1/a?password=geheim2&x=1"));
  const std::vector<std::u16string> errors = TakeTexts(kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], u"LOG_WRITE_ERROR_2[File: f, Line: 1]");
  EXPECT_EQ(errors[1].find(u"geheim2"), std::u16string::npos);
  EXPECT_NE(errors[1].find(u"x=1"), std::u16string::npos);
}

}  // namespace
