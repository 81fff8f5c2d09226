// XPath readers with their defaults and trimming, selection namespaces, the album service lookups and the text
// conversions.
#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::RaisedResult;
using xmltest::Text;

class XmlReadTest : public xmltest::XmlTest {};

constexpr char16_t kResponse[] =
    u"<zem><response status=' 7 '><folder id='1'><name>  Ferien  </name></folder><folder id='2'/>"
    u"<count>42</count></response><service name='smhu' url='https://127.0.0.1/smhu'/>"
    u"<list><service name='mediapool' url='https://127.0.0.1/pool'/></list></zem>";

struct ReadCase {
  const char* name;
  const char16_t* xpath;
  // Null when nothing is found.
  const char16_t* text;
};

class XmlXPathTest : public xmltest::XmlTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(XmlXPathTest, ReadersAgreeOnValueDefaultAndFailure) {
  const ReadCase& row = GetParam();
  CComPtr<IXMLDOMDocument> document = Parse(kResponse);
  CString out(u"untouched");
  const HRESULT hr = XmlSelectSingleNodeText(document, row.xpath, out);
  if (row.text == nullptr) {
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Text(out), u"untouched");
    EXPECT_EQ(Text(XmlGetXPathText(document, row.xpath, u"dflt")), u"dflt");
    EXPECT_EQ(Text(XmlGetXPathText(document, row.xpath, nullptr)), u"");
    EXPECT_EQ(Text(XmlSelectNodeText(document, row.xpath, u"dflt")), u"dflt");
    EXPECT_EQ(RaisedResult([&] { XmlGetXPathTextRequired(document, row.xpath); }), E_FAIL);
    return;
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(Text(out), row.text);
  EXPECT_EQ(Text(XmlGetXPathText(document, row.xpath, u"dflt")), row.text);
  EXPECT_EQ(Text(XmlSelectNodeText(document, row.xpath, u"dflt")), row.text);
  EXPECT_EQ(Text(XmlGetXPathTextRequired(document, row.xpath)), row.text);
}

INSTANTIATE_TEST_SUITE_P(Paths, XmlXPathTest,
                         ::testing::Values(ReadCase{"AttributeTrimmed", u"zem/response/@status", u"7"},
                                           ReadCase{"ElementTrimmed", u"zem/response/folder/name", u"Ferien"},
                                           ReadCase{"Number", u"zem/response/count", u"42"},
                                           ReadCase{"Predicate", u"//service[@name='mediapool']/@url",
                                                    u"https://127.0.0.1/pool"},
                                           ReadCase{"EmptyElement", u"zem/response/folder[@id='2']", u""},
                                           ReadCase{"MissingAttribute", u"zem/response/@missing", nullptr},
                                           ReadCase{"MissingElement", u"zem/nothing", nullptr}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(XmlReadTest, NullNodesAndBrokenPaths) {
  CString out(u"untouched");
  EXPECT_EQ(XmlSelectSingleNodeText(nullptr, u"a", out), E_POINTER);
  EXPECT_EQ(Text(XmlGetXPathText(nullptr, u"a", u"d")), u"d");
  EXPECT_EQ(Text(XmlSelectNodeText(nullptr, u"a", u"d")), u"d");
  EXPECT_EQ(Text(XmlGetNodeText(nullptr, u"d")), u"d");
  EXPECT_EQ(RaisedResult([&] { XmlGetXPathTextRequired(nullptr, u"a"); }), E_POINTER);
  CComPtr<IXMLDOMDocument> document = Parse(kResponse);
  EXPECT_TRUE(FAILED(XmlSelectSingleNodeText(document, u"zem/[", out)));
  EXPECT_EQ(Text(out), u"untouched");
  EXPECT_EQ(Text(XmlGetXPathText(document, u"zem/[", u"d")), u"d");
}

TEST_F(XmlReadTest, NodeTextIsNotTrimmed) {
  CComPtr<IXMLDOMDocument> document = Parse(kResponse);
  CComPtr<IXMLDOMNode> name;
  ASSERT_EQ(document->selectSingleNode(CComBSTR(u"zem/response/folder/name"), &name), S_OK);
  EXPECT_EQ(Text(XmlGetNodeText(name, u"d")), u"  Ferien  ");
  CComPtr<IXMLDOMNode> folder;
  ASSERT_EQ(document->selectSingleNode(CComBSTR(u"zem/response/folder"), &folder), S_OK);
  EXPECT_EQ(Text(XmlSelectNodeText(folder, u"name", u"d")), u"Ferien");
  EXPECT_EQ(Text(XmlGetXPathText(folder, u"@id", u"d")), u"1");
}

TEST_F(XmlReadTest, PrefixesOfTheSelectionNamespacesAreUsable) {
  CComPtr<IXMLDOMDocument> document = NewDocument();
  XmlPrepareDocument(document, u"xmlns:z='urn:zem' xmlns:m='urn:media'");
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(
      document->loadXML(CComBSTR(u"<r xmlns='urn:zem' xmlns:x='urn:media'><a><x:b> Bild </x:b></a></r>"), &loaded),
      S_OK);
  ASSERT_EQ(loaded, VARIANT_TRUE);
  EXPECT_EQ(Text(XmlGetXPathText(document, u"z:r/z:a/m:b", u"d")), u"Bild");
  EXPECT_EQ(Text(XmlGetXPathText(document, u"r/a", u"d")), u"d");
  CComQIPtr<IXMLDOMDocument2> document2(document);
  CComVariant language;
  ASSERT_EQ(document2->getProperty(CComBSTR(u"SelectionLanguage"), &language), S_OK);
  EXPECT_EQ(Text(language.bstrVal), u"XPath");
}

TEST_F(XmlReadTest, OnlyDocumentsGetTheXPathSelectionLanguage) {
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(document.CoCreateInstance(u"Msxml2.DOMDocument.4.0"), S_OK);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(document->loadXML(CComBSTR(u"<zem><a>1</a></zem>"), &loaded), S_OK);
  CComQIPtr<IXMLDOMDocument2> document2(document);
  const auto language = [&] {
    CComVariant value;
    EXPECT_EQ(document2->getProperty(CComBSTR(u"SelectionLanguage"), &value), S_OK);
    return Text(value.bstrVal);
  };
  const std::u16string before = language();
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(&root), S_OK);
  CString out;
  EXPECT_EQ(XmlSelectSingleNodeText(root, u"a", out), S_OK);
  EXPECT_EQ(Text(out), u"1");
  EXPECT_EQ(language(), before);
  EXPECT_EQ(XmlSelectSingleNodeText(document, u"zem/a", out), S_OK);
  EXPECT_EQ(language(), u"XPath");
}

TEST_F(XmlReadTest, FoldersAreCountedAndServicesFound) {
  CComPtr<IXMLDOMDocument> document = Parse(kResponse);
  EXPECT_EQ(XmlCountResponseFolders(document), 2);
  EXPECT_EQ(XmlCountResponseFolders(Parse(u"<zem/>")), 0);
  EXPECT_EQ(XmlCountResponseFolders(nullptr), 0);

  struct Row {
    const char16_t* test;
    HRESULT expected;
    const char16_t* url;
  };
  const Row rows[] = {{u"name='smhu'", S_OK, u"https://127.0.0.1/smhu"},
                      {u"name='mediapool'", S_OK, u"https://127.0.0.1/pool"},
                      {u"name='website'", S_FALSE, nullptr}};
  for (const Row& row : rows) {
    CComPtr<IXMLDOMNode> service;
    EXPECT_EQ(XmlFindServiceNode(document, row.test, &service), row.expected) << Utf16ToUtf8(row.test);
    if (row.url == nullptr) {
      EXPECT_FALSE(service);
    } else {
      ASSERT_TRUE(service);
      EXPECT_EQ(Text(XmlGetXPathText(service, u"@url", u"")), row.url);
    }
  }
  CComPtr<IXMLDOMNode> service;
  EXPECT_EQ(XmlFindServiceNode(nullptr, u"name='smhu'", &service), E_FAIL);
  EXPECT_EQ(XmlFindServiceNode(document, nullptr, &service), E_FAIL);
  EXPECT_EQ(XmlFindServiceNode(NewDocument(), u"name='smhu'", &service), E_FAIL);
}

TEST(XmlTextConversionTest, Utf8CarriedOneBytePerCharacterRoundTrips) {
  const struct {
    std::u16string wide;
    std::string utf8;
  } rows[] = {{u"abc", "abc"},
              {u"Grüße €",
               "Gr\xC3\xBC\xC3\x9F"
               "e \xE2\x82\xAC"},
              {u"日本 😀", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
              {std::u16string(u"a\0b", 3), std::string("a\0b", 3)}};
  for (const auto& row : rows) {
    const CString carried = EncodeUtf8String(CString(row.wide));
    EXPECT_EQ(carried.GetLength(), static_cast<int>(row.utf8.size()));
    EXPECT_EQ(Text(DecodeUtf8String(carried)), row.wide);
  }
  EXPECT_EQ(Text(EncodeUtf8StringFromAnsi("\xFC\x80", -1)), Text(EncodeUtf8String(CString(u"ü€"))));
  EXPECT_EQ(Text(DecodeUtf8String(CString(u""))), u"");
  EXPECT_EQ(Text(EncodeUtf8String(CString(u""))), u"");
  EXPECT_EQ(Text(DecodeUtf8String(CString(u"\u00C3("))), u"\uFFFD(");
  BSTR withNul = BstrFromView(std::u16string_view(u"x\0y", 3));
  EXPECT_EQ(Text(BstrToCString(withNul)), std::u16string(u"x\0y", 3));
  SysFreeString(withNul);
  EXPECT_EQ(Text(BstrToCString(nullptr)), u"");
}

}  // namespace
