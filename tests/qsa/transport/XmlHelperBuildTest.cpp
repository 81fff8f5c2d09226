// New documents, loading from bytes in their own encodings, and request trees built with indenting text nodes.
#include <string>

#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::RaisedResult;
using xmltest::Text;

class XmlBuildTest : public xmltest::XmlTest {
 protected:
  std::u16string RootText(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(&root), S_OK);
    if (!root) return u"<no root>";
    CComBSTR text;
    EXPECT_EQ(root->get_text(&text), S_OK);
    return Text(text);
  }
};

TEST_F(XmlBuildTest, NewDocumentHasTheDeclarationAndAnEmptyRoot) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  CComPtr<IXMLDOMElement> root;
  XmlNewDocument(document, u"zem", &root, nullptr);
  ASSERT_TRUE(root);
  EXPECT_EQ(Xml(root), u"<zem/>");
  EXPECT_EQ(Xml(document).find(u"<?xml version=\"1.0\""), 0u) << Utf16ToUtf8(Xml(document));

  XmlNewDocumentWithDoctype(document, u"zem", nullptr, u"ISO-8859-1", u"zem SYSTEM \"zem.dtd\"");
  EXPECT_NE(Xml(document).find(u"<!DOCTYPE zem SYSTEM \"zem.dtd\">"), std::u16string::npos)
      << Utf16ToUtf8(Xml(document));
}

TEST_F(XmlBuildTest, MissingArgumentsRaiseBeforeTheDocumentIsTouched) {
  CComPtr<IXMLDOMDocument> document = Parse(u"<keep/>");
  EXPECT_EQ(RaisedResult([&] { XmlNewDocument(document, nullptr, nullptr, nullptr); }), E_POINTER);
  EXPECT_EQ(RaisedResult([&] { XmlNewDocument(nullptr, u"zem", nullptr, nullptr); }), E_POINTER);
  EXPECT_EQ(RaisedResult([&] { XmlNewDocumentWithDoctype(document, u"zem", nullptr, nullptr, nullptr); }), E_FAIL);
  EXPECT_EQ(RaisedResult([&] { XmlPrepareDocument(nullptr, nullptr); }), E_POINTER);
  EXPECT_EQ(Xml(document), u"<keep/>\r\n");
  EXPECT_EQ(RaisedResult([&] { XmlNewDocument(document, u"a b", nullptr, nullptr); }), E_FAIL);
}

struct BytesCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class XmlLoadBytesTest : public XmlBuildTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(XmlLoadBytesTest, BytesAreReadInTheirDeclaredEncoding) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  const std::string& bytes = GetParam().bytes;
  XmlLoadFromMemory(document, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT32>(bytes.size()));
  EXPECT_EQ(RootText(document), GetParam().text);
}

std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string Utf16Be(std::u16string_view text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, XmlLoadBytesTest,
    ::testing::Values(BytesCase{"Utf8WithoutDeclaration",
                                "<a>Gr\xC3\xBC\xC3\x9F"
                                "e \xE2\x82\xAC \xE6\x97\xA5</a>",
                                u"Grüße € 日"},
                      BytesCase{"Utf8Declared",
                                "<?xml version='1.0' encoding='UTF-8'?><a>\xC5\x82\xC3\xB3"
                                "d\xC5\xBA</a>",
                                u"łódź"},
                      BytesCase{"Utf8WithByteOrderMark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", u"é"},
                      BytesCase{"Latin1", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xFC\xDF\xE9</a>", u"üßé"},
                      BytesCase{"Utf16LittleEndian", Utf16Le(u"<?xml version='1.0' encoding='UTF-16'?><a>Ω 日本</a>"),
                                u"Ω 日本"},
                      BytesCase{"Utf16BigEndian", Utf16Be(u"<a>ü€</a>"), u"ü€"}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

TEST_F(XmlBuildTest, BrokenBytesRaiseAndTheParseErrorSaysWhy) {
  struct Row {
    std::string bytes;
    LONG line;
  };
  const Row rows[] = {{"<a>\n<b></a>", 2}, {std::string("<a>x\0y</a>", 10), 1}, {"", -1}, {"<a>\xC3</a>", 1}};
  for (const Row& row : rows) {
    CComPtr<IXMLDOMDocument> document = NewDocument();
    EXPECT_EQ(RaisedResult([&] {
                XmlLoadFromMemory(document, reinterpret_cast<const BYTE*>(row.bytes.data()),
                                  static_cast<UINT32>(row.bytes.size()));
              }),
              E_FAIL)
        << row.bytes;
    CComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(&error), S_OK);
    LONG line = -1;
    error->get_line(&line);
    if (row.line >= 0) {
      EXPECT_EQ(line, row.line) << row.bytes;
    }
    EXPECT_FALSE(Text(XmlParseErrorText(document)).empty());
  }
}

TEST_F(XmlBuildTest, RequestTreeIsIndentedByItsTextNodes) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  CComPtr<IXMLDOMElement> root;
  XmlNewDocument(document, u"zem", &root, nullptr);
  CComPtr<IXMLDOMElement> request;
  XmlAddElement(root, u"request", &request, true, u"\n\t");
  XmlSetAttribute(request, u"type", u"login");
  XmlSetAttribute(request, u"type", u"getfolders");
  CComPtr<IXMLDOMElement> user;
  XmlAddElement(request, u"user", &user, false, u"\n\t\t");
  XmlSetText(user, u"a&b <c>");
  CComPtr<IXMLDOMElement> folder;
  XmlAddElementNoIndent(request, u"folder", &folder, false);
  XmlAppendText(document, u"\n\t", request);
  XmlAppendText(document, u"\n", root);
  EXPECT_EQ(Xml(root),
            u"<zem>\r\n\t<request type=\"getfolders\">\r\n\t\t<user>a&amp;b &lt;c&gt;</user><folder/>\r\n\t</request>"
            u"\r\n</zem>");
}

TEST_F(XmlBuildTest, AddingFindsAnExistingDescendantUnlessForcedNew) {
  CComPtr<IXMLDOMDocument> document = Parse(u"<zem><response><list><folder id='1'/></list></response></zem>");
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(&root), S_OK);
  const std::u16string before = Xml(root);

  CComPtr<IXMLDOMElement> found;
  XmlAddElement(root, u"folder", &found, false, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(Xml(found), u"<folder id=\"1\"/>");
  EXPECT_EQ(Xml(root), before);

  CComPtr<IXMLDOMElement> none;
  XmlFindElementByTagName(root, u"missing", &none);
  EXPECT_FALSE(none);

  CComPtr<IXMLDOMElement> added;
  XmlAddElement(root, u"folder", &added, true, nullptr);
  EXPECT_EQ(Xml(root), u"<zem><response><list><folder id=\"1\"/></list></response>\r\n<folder/></zem>");
  EXPECT_EQ(RaisedResult([&] { XmlFindElementByTagName(nullptr, u"x", &none); }), E_POINTER);
  EXPECT_EQ(RaisedResult([&] { XmlFindElementByTagName(root, u"x", nullptr); }), E_POINTER);
}

TEST_F(XmlBuildTest, PreparedDocumentsLoadDoctypesAndKeepWhiteSpace) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(document->loadXML(CComBSTR(u"<!DOCTYPE zem SYSTEM 'zem.dtd'><zem> <a/> </zem>"), &loaded), S_OK);
  EXPECT_EQ(loaded, VARIANT_TRUE);
  CComQIPtr<IXMLDOMDocument2> document2(document);
  CComVariant language;
  ASSERT_EQ(document2->getProperty(CComBSTR(u"SelectionLanguage"), &language), S_OK);
  const std::u16string untouched = Text(language.bstrVal);
  XmlPrepareDocument(document, nullptr);
  CComVariant languageAfter;
  ASSERT_EQ(document2->getProperty(CComBSTR(u"SelectionLanguage"), &languageAfter), S_OK);
  EXPECT_EQ(Text(languageAfter.bstrVal), untouched);
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(&root), S_OK);
  EXPECT_EQ(Xml(root), u"<zem> <a/> </zem>");
  VARIANT_BOOL value = VARIANT_TRUE;
  document->get_async(&value);
  EXPECT_EQ(value, VARIANT_FALSE);
  document->get_validateOnParse(&value);
  EXPECT_EQ(value, VARIANT_FALSE);
}

}  // namespace
