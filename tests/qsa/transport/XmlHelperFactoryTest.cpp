// Documents and XML HTTP objects from ProgID lists: the first ProgID that works wins; a list where none does shows
// message 76 and opens the download page of the setting (http and https only).
#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::Text;

class XmlFactoryTest : public xmltest::XmlTest {};

struct ListCase {
  const char* name;
  const char16_t* list;
  HRESULT expected;
  // The ProgIDs tried, in order.
  std::vector<std::u16string> tried;
};

class XmlFactoryListTest : public xmltest::XmlTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(XmlFactoryListTest, FirstWorkingProgIdWinsAndAFailureTellsTheUser) {
  const ListCase& row = GetParam();
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(CoCreateCOMObject(document, row.list), row.expected);
  EXPECT_EQ(!document, FAILED(row.expected));

  std::vector<std::u16string> tried;
  for (const std::u16string& text : TakeTexts(u"LOG_DEBUG  ")) {
    if (text.rfind(u"Trying '", 0) == 0) tried.push_back(text.substr(8, text.find(u"' -> ") - 8));
  }
  EXPECT_EQ(tried, row.tried);

  if (SUCCEEDED(row.expected)) {
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_FALSE(OpenedNow());
    return;
  }
  CString message;
  ASSERT_TRUE(message.LoadString(IDS_XML_MISSING));
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, Text(message));
  EXPECT_EQ(m_boxes.boxes[0].type & MB_TYPEMASK, MB_OK);
  EXPECT_EQ(Opened(), std::vector<std::string>{Utf16ToUtf8(kXmlDownloadUrlDefault)});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, XmlFactoryListTest,
    ::testing::Values(ListCase{"Default", kXmlDomDocumentDefault, S_OK, {u"Msxml2.DOMDocument.6.0"}},
                      ListCase{"OnlyTheSecondExists",
                               u"Msxml2.DOMDocument.9.0;Msxml2.DOMDocument.4.0",
                               S_OK,
                               {u"Msxml2.DOMDocument.9.0", u"Msxml2.DOMDocument.4.0"}},
                      ListCase{"BlankAfterSemicolonIsPartOfTheName",
                               u"Nope.1; Msxml2.DOMDocument.6.0;Msxml2.DOMDocument.4.0",
                               S_OK,
                               {u"Nope.1", u" Msxml2.DOMDocument.6.0", u"Msxml2.DOMDocument.4.0"}},
                      ListCase{"Empty", u"", E_FAIL, {}}, ListCase{"OnlySemicolons", u";;;", E_FAIL, {}},
                      ListCase{"NoneKnown", u"Nope.1;;Nope.2", CO_E_CLASSSTRING, {u"Nope.1", u"Nope.2"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(XmlFactoryTest, EntryAndExitLinesNameTheInterfaceAndTheResult) {
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(CoCreateCOMObject(document, u"Msxml2.DOMDocument.4.0"), S_OK);
  const std::vector<std::u16string> texts = TakeTexts(u"LOG_DEBUG  ");
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), u"CoCreateCOMObject type='IXMLDOMDocument' objNameList='Msxml2.DOMDocument.4.0'");
  EXPECT_EQ(texts.back().rfind(u"HRES=0x00000000 -> Obj=0x", 0), 0u) << Utf16ToUtf8(texts.back());
}

TEST_F(XmlFactoryTest, TheDefaultListCreatesAnHttpRequestObject) {
  CComPtr<IXMLHTTPRequest> request;
  EXPECT_EQ(CoCreateCOMObject(request, kXmlHttpDefault), S_OK);
  EXPECT_TRUE(request);
  EXPECT_TRUE(m_boxes.boxes.empty());
  EXPECT_FALSE(OpenedNow());
}

TEST_F(XmlFactoryTest, OldObjectInThePointerIsReleasedFirst) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  IXMLDOMDocument* old = document;
  old->AddRef();
  ASSERT_EQ(CoCreateCOMObject(document, u"Nope"), CO_E_CLASSSTRING);
  EXPECT_FALSE(document);
  EXPECT_EQ(old->Release(), 0u);
  EXPECT_TRUE(Opened());
}

struct DownloadCase {
  const char* name;
  const char* setting;
  // Empty when nothing may be opened.
  std::string opened;
};

class XmlDownloadPageTest : public xmltest::XmlTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(XmlDownloadPageTest, OnlyWebAddressesOfTheSettingAreOpened) {
  const DownloadCase& row = GetParam();
  SetMainSettings(std::string("xml_download_url=") + row.setting);
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(CoCreateCOMObject(document, u";"), E_FAIL);
  EXPECT_EQ(m_boxes.boxes.size(), 1u);
  if (row.opened.empty()) {
    EXPECT_FALSE(OpenedNow());
  } else {
    EXPECT_EQ(Opened(), std::vector<std::string>{row.opened});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, XmlDownloadPageTest,
    ::testing::Values(DownloadCase{"Https", "https://127.0.0.1/xml?x=1", "https://127.0.0.1/xml?x=1"},
                      DownloadCase{"Http", "HTTP://127.0.0.1/xml", "HTTP://127.0.0.1/xml"},
                      DownloadCase{"File", "file:///etc/passwd", ""}, DownloadCase{"Script", "javascript:alert(1)", ""},
                      DownloadCase{"Relative", "download.html", ""}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

TEST_F(XmlFactoryTest, ScratchDocumentsFollowTheDomDocumentSetting) {
  SetMainSettings("xmlname_domdoc=Nope.1;Msxml2.DOMDocument.4.0");
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(CreateXmlDomDocument(document), S_OK);
  const std::vector<std::u16string> texts = TakeTexts(u"LOG_DEBUG  ");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), u"CoCreateCOMObject type='IXMLDOMDocument' objNameList='Nope.1;Msxml2.DOMDocument.4.0'");
  EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST(XmlFileUrlTest, PathStandsAsGiven) {
  EXPECT_EQ(Text(MakeFileUrl(u"C:\\My Files\\a b.xml")), u"file://C:\\My Files\\a b.xml");
  EXPECT_EQ(Text(MakeFileUrl(u"")), u"file://");
}

}  // namespace
