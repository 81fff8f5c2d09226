// Answers of XML HTTP requests: parsed answers handed out, unparsed ones loaded from their text and repaired, the
// diagnostic block with the parse error of broken XML and HTML answers, and secrets masked in what is logged.
#include <string>

#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::RaisedResult;
using xmltest::ScriptedRequest;
using xmltest::Text;

constexpr char16_t kDebug[] = u"LOG_DEBUG  ";
constexpr char16_t kError[] = u"LOG_ERR    ";

class XmlResponseTest : public xmltest::XmlTest {
 protected:
  XmlResponseTest() : m_request(new ScriptedRequest) {}
  ~XmlResponseTest() override { m_request->Release(); }

  // The answer's document as the request object parsed it from the body bytes.
  void ParsedFrom(const std::string& bytes) {
    m_request->responseXml = NewDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    m_request->responseXml->load(CComVariant(static_cast<IUnknown*>(stream.p)), &loaded);
  }
  // An answer the request object did not parse: an empty document and the text.
  void TextOnly(std::u16string text) {
    m_request->responseXml = NewDocument();
    m_request->responseText = std::move(text);
  }
  HRESULT Read(CComPtr<IXMLDOMDocument>& document) {
    return RaisedResult([&] { ReadXmlHttpResponse(m_request, &document, LOG_DEBUG, LOG_ERR); });
  }
  std::u16string RootText(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(&root), S_OK);
    CComBSTR text;
    if (root) root->get_text(&text);
    return Text(text);
  }

  ScriptedRequest* m_request;
};

TEST_F(XmlResponseTest, ParsedAnswerIsHandedOutAndLoggedAtTheParsedLevel) {
  ParsedFrom("<?xml version='1.0' encoding='ISO-8859-1'?><zem><response status='0'>M\xFCnchen</response></zem>");
  m_request->headers = u"Content-Type: text/xml\r\nSet-Cookie: SID=cookie-99\r\n";
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(Read(document), S_OK);
  ASSERT_TRUE(document);
  EXPECT_TRUE(document.IsEqualObject(m_request->responseXml));
  EXPECT_EQ(RootText(document), u"München");

  const std::vector<std::u16string> lines = TakeLines();
  EXPECT_TRUE(settingstest::TextsAtLevel(lines, kError).empty());
  std::vector<std::u16string> texts = settingstest::TextsAtLevel(lines, kDebug);
  std::u16string all;
  for (const std::u16string& text : texts) all += text + u"\n";
  for (const char16_t* expected :
       {u"HTTP-RESPONSE retrieved\n", u"OVERALL RESULT: OK\n", u"HTTP Status=200 (hres=0x00000000)\n",
        u"HTTP StatusText=OK (hres=0x00000000)\n", u"HTTP Header Content: (hres=0x00000000)\n",
        u"LOG_WRITE_XML[File: xmlhelper.cpp Line: ", u"    <response status=\"0\">München</response>",
        u"Parsing error information\n", u"Error code:        0x00000000 (hres=0x00000001)\n"}) {
    EXPECT_NE(all.find(expected), std::u16string::npos) << Utf16ToUtf8(expected) << "\n" << Utf16ToUtf8(all);
  }
  EXPECT_EQ(all.find(u"cookie-99"), std::u16string::npos);
  EXPECT_EQ(all.find(u"Sever name"), std::u16string::npos);
}

struct TextCase {
  const char* name;
  std::u16string text;
  std::u16string rootText;
};

class XmlResponseTextTest : public XmlResponseTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(XmlResponseTextTest, UnparsedAnswerIsLoadedFromItsText) {
  TextOnly(GetParam().text);
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(Read(document), S_OK);
  ASSERT_TRUE(document);
  EXPECT_FALSE(document.IsEqualObject(m_request->responseXml));
  EXPECT_EQ(RootText(document), GetParam().rootText);
  const std::vector<std::u16string> lines = TakeLines();
  const std::vector<std::u16string> errors = settingstest::TextsAtLevel(lines, kError);
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[0], u"HTTP-RESPONSE retrieved");
  EXPECT_EQ(errors[1], u"OVERALL RESULT: FAILED");
  std::u16string debug;
  for (const std::u16string& text : settingstest::TextsAtLevel(lines, kDebug)) debug += text + u"\n";
  EXPECT_NE(debug.find(u"LOG_WRITE[File: xmlhelper.cpp, Line: "), std::u16string::npos) << Utf16ToUtf8(debug);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlResponseTextTest,
    ::testing::Values(TextCase{"WellFormed", u"  <zem><response>ok</response></zem>\r\n", u"ok"},
                      TextCase{"DeclaredEncodingOfTheTextIsNoMatter",
                               u"<?xml version='1.0' encoding='ISO-8859-1'?><zem>Grüße € 日本</zem>", u"Grüße € 日本"},
                      TextCase{"BareAmpersandsAreEscaped", u"<zem><name>Tom & Jerry &amp; &#38; &#x26;</name></zem>",
                               u"Tom & Jerry & & &"},
                      TextCase{"RepairKeepsCharactersOutsideTheAnsiCodePage", u"<zem a='日 & ü'>Łódź & Ωmega 😀</zem>",
                               u"Łódź & Ωmega 😀"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct BodyCase {
  const char* name;
  std::string body;
  // The text as the request object decoded it, wrongly for some bodies.
  std::u16string text;
  std::u16string rootText;
};

class XmlRepairedBodyTest : public XmlResponseTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(XmlRepairedBodyTest, RepairReadsTheRawBodyInItsDeclaredEncoding) {
  const BodyCase& row = GetParam();
  TextOnly(row.text);
  m_request->responseBody = row.body;
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(Read(document), S_OK);
  ASSERT_TRUE(document);
  EXPECT_EQ(RootText(document), row.rootText);
}

std::string Utf16LeBody(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, XmlRepairedBodyTest,
    ::testing::Values(
        BodyCase{"Latin1DecodedAsUtf8",
                 "<?xml version='1.0' encoding='ISO-8859-1'?><zem>M\xFCller & S\xF6hne &amp; Co</zem>",
                 u"<?xml version='1.0' encoding='ISO-8859-1'?><zem>M\uFFFDller & S\uFFFDhne &amp; Co</zem>",
                 u"Müller & Söhne & Co"},
        BodyCase{"Utf8",
                 "<zem>\xE6\x97\xA5\xE6\x9C\xAC & \xC5\x81\xC3\xB3"
                 "d\xC5\xBA &#x26;</zem>",
                 u"<zem>日本 & Łódź &#x26;</zem>", u"日本 & Łódź &"},
        BodyCase{"Utf16RepairedAsText", Utf16LeBody(u"<zem>Ω & ü</zem>"), u"<zem>Ω & ü</zem>", u"Ω & ü"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST_F(XmlResponseTest, EmptyOrUnloadableAnswersRaiseAfterLogging) {
  struct Row {
    std::u16string text;
    HRESULT expected;
  };
  const Row rows[] = {{u"", E_FAIL},
                      {u" \r\n\t ", E_FAIL},
                      {u"<zem><a></zem>", E_FAIL},
                      {std::u16string(u"<zem>a</zem>\0<tail password='geheim3'/>", 40), E_FAIL}};
  for (const Row& row : rows) {
    TextOnly(row.text);
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(Read(document), row.expected) << Utf16ToUtf8(row.text);
    EXPECT_FALSE(document);
    std::u16string all;
    for (const std::u16string& text : TakeTexts(kError)) all += text + u"\n";
    EXPECT_NE(all.find(u"OVERALL RESULT: FAILED"), std::u16string::npos);
  }
}

TEST_F(XmlResponseTest, BodyWithAnEmbeddedNulIsLoggedWholeAndMasked) {
  TextOnly(std::u16string(u"<zem>a</zem>\0<tail password='geheim3'/>", 40));
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(Read(document), E_FAIL);
  std::u16string all;
  for (const std::u16string& text : TakeTexts(kDebug)) all += text + u"\n";
  EXPECT_NE(all.find(u"<zem>a</zem>\\0<tail password="), std::u16string::npos) << Utf16ToUtf8(all);
  EXPECT_EQ(all.find(u"geheim3"), std::u16string::npos);
}

TEST_F(XmlResponseTest, TextOfTheAnswerIsMaskedInTheLog) {
  TextOnly(u"<zem><request><password>geheim4</password><sessionid>s-123</sessionid></request></zem>");
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(Read(document), S_OK);
  std::u16string all;
  for (const std::u16string& text : TakeTexts(kDebug)) all += text + u"\n";
  EXPECT_NE(all.find(u"LOG_WRITE[File: "), std::u16string::npos);
  EXPECT_EQ(all.find(u"geheim4"), std::u16string::npos) << Utf16ToUtf8(all);
  EXPECT_EQ(all.find(u"s-123"), std::u16string::npos) << Utf16ToUtf8(all);
}

struct BrokenCase {
  const char* name;
  std::string body;
  LONG line;
  // The start of the failing line's text.
  std::u16string source;
};

class XmlBrokenAnswerTest : public XmlResponseTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(XmlBrokenAnswerTest, ParseErrorIsLoggedWithLinePositionAndReason) {
  const BrokenCase& row = GetParam();
  ParsedFrom(row.body);
  m_request->responseText = Utf8ToUtf16(row.body);
  m_request->status = 502;
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(Read(document), E_FAIL);
  const std::vector<std::u16string> errors = TakeTexts(kError);
  std::u16string all;
  for (const std::u16string& text : errors) all += text + u"\n";
  EXPECT_NE(all.find(u"HTTP Status=502 (hres=0x00000000)"), std::u16string::npos);
  EXPECT_NE(all.find(u"Parsing error information\n"), std::u16string::npos);
  EXPECT_NE(all.find(winfmt::Format(u"Error line:        %ld (hres=0x00000000)", row.line)), std::u16string::npos)
      << Utf16ToUtf8(all);
  const size_t reason = all.find(u"Reason:            ");
  ASSERT_NE(reason, std::u16string::npos);
  EXPECT_GT(all.find(u'\n', reason) - reason, 25u) << "no reason text";
  const size_t position = all.find(u"Error pos in line: ");
  ASSERT_NE(position, std::u16string::npos);
  EXPECT_NE(all.substr(position, 21), u"Error pos in line: -1");
  EXPECT_NE(all.find(u"Text of line:      " + row.source), std::u16string::npos) << Utf16ToUtf8(all);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, XmlBrokenAnswerTest,
    ::testing::Values(BrokenCase{"BrokenXml", "<zem>\n<response>\n<a></b>\n</response></zem>", 3, u"<a></b>"},
                      BrokenCase{"HtmlPage",
                                 "<html>\n<head><title>502 Bad Gateway</title></head>\n<body>\n<hr><center>x</center>"
                                 "\n</body>\n</html>\n",
                                 5, u"</body>"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(XmlResponseTest, UnresolvedNameIsExplained) {
  m_request->status = kHttpStatusNameNotResolved;
  m_request->responseXmlResult = E_FAIL;
  SetMainSettings("xmlname_domdoc=Nope.1");
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(Read(document), E_FAIL);
  EXPECT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_TRUE(Opened());
  const std::vector<std::u16string> errors = TakeTexts(kError);
  std::u16string all;
  for (const std::u16string& text : errors) all += text + u"\n";
  EXPECT_NE(all.find(u"The Sever name or address could not be resolved.\nOften times caused by a Personal Firewall "
                     u"blocking the Agent"),
            std::u16string::npos)
      << Utf16ToUtf8(all);
  EXPECT_EQ(all.find(u"Parsing error information"), std::u16string::npos);
}

TEST_F(XmlResponseTest, FailuresOfTheRequestObjectRaiseTheirResult) {
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(RaisedResult([&] { ReadXmlHttpResponse(nullptr, &document, LOG_DEBUG, LOG_ERR); }), E_POINTER);
  EXPECT_EQ(RaisedResult([&] { ReadXmlHttpResponse(m_request, nullptr, LOG_DEBUG, LOG_ERR); }), E_POINTER);
  m_request->responseXmlResult = E_ACCESSDENIED;
  m_request->responseTextResult = E_UNEXPECTED;
  EXPECT_EQ(Read(document), E_UNEXPECTED);
  SetMainSettings("xmlname_domdoc=Nope.1");
  EXPECT_EQ(Read(document), E_ACCESSDENIED);
  EXPECT_TRUE(Opened());
}

}  // namespace
