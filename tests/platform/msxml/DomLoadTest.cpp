#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MsxmlFixture.h"
#include "support/TempRoot.h"

namespace {

using DomLoadTest = MsxmlTest;

// Umlauts, CJK and a character outside the basic plane (U+1F600) in one text.
const std::u16string kMixed = u"Grüße 東京 \U0001F600";

TEST_F(DomLoadTest, NonAsciiThroughLoadXmlWhateverTheDeclarationSays) {
  for (const char16_t* declaration : {u"", u"<?xml version='1.0' encoding='UTF-8'?>",
                                      u"<?xml version='1.0' encoding='ISO-8859-1'?>", u"<?xml version='1.0' encoding='UTF-16'?>"}) {
    CComPtr<IXMLDOMDocument2> document = PreparedDocument();
    ASSERT_TRUE(LoadXml(document, declaration + (u"<r a='" + kMixed + u"'>" + kMixed + u"</r>")));
    EXPECT_EQ(Text(Select(document, u"r")), kMixed);
    EXPECT_EQ(Text(Select(document, u"r/@a")), kMixed);
    EXPECT_NE(Xml(document).find(u"<r a=\"" + kMixed + u"\">" + kMixed + u"</r>"), std::u16string::npos);
  }
}

struct EncodedRow {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class ByteEncodingTest : public MsxmlTest, public testing::WithParamInterface<EncodedRow> {};

TEST_P(ByteEncodingTest, DeclaredEncodingIsHonoured) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadBytes(document, GetParam().bytes)) << GetParam().name;
  EXPECT_EQ(Text(Select(document, u"r")), GetParam().text);
}

std::string Utf16LeWithBom(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string Utf16BeWithBom(const std::u16string& text) {
  std::string bytes = "\xFE\xFF";
  for (const char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ByteEncodingTest,
    testing::Values(
        EncodedRow{"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xFC\xDF" "e</r>", u"Grüße"},
        EncodedRow{"cp1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\x80 \xE4</r>", u"€ ä"},
        EncodedRow{"utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Gr\xC3\xBC\xC3\x9F" "e \xE6\x9D\xB1 "
                           "\xF0\x9F\x98\x80</r>",
                   u"Grüße 東 \U0001F600"},
        EncodedRow{"utf8-undeclared", "<r>\xC3\xA4</r>", u"ä"},
        EncodedRow{"utf8-bom", "\xEF\xBB\xBF<r>\xC3\xA4</r>", u"ä"},
        EncodedRow{"utf16le", Utf16LeWithBom(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + kMixed + u"</r>"),
                   kMixed},
        EncodedRow{"utf16be", Utf16BeWithBom(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + kMixed + u"</r>"),
                   kMixed}));

TEST_F(DomLoadTest, SavedBytesKeepTheDeclaredEncoding) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadBytes(document, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xFC</r>"));
  EXPECT_EQ(Xml(document), u"<?xml version=\"1.0\"?>\r\n<r>ü</r>\r\n");
  Select(document, u"r")->put_text(CComBSTR(u"ü東"));
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(document->save(CComVariant(static_cast<IUnknown*>(stream.p))), S_OK);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(stat.cbSize.QuadPart, '\0');
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\xFC&#26481;</r>\r\n");
}

TEST_F(DomLoadTest, EmbeddedNulIsPartOfTheBodyNotItsEnd) {
  CComPtr<IXMLDOMDocument2> bytes = PreparedDocument();
  EXPECT_FALSE(LoadBytes(bytes, std::string("<r>x</r>\0<s/>", 13)));
  LONG position = 0;
  ParseError(bytes)->get_linepos(&position);
  EXPECT_GE(position, 9);

  CComPtr<IXMLDOMDocument2> text = PreparedDocument();
  EXPECT_FALSE(LoadXml(text, std::u16string_view(u"<r>x</r>\0<s/>", 13)));
  EXPECT_FALSE(LoadXml(text, std::u16string_view(u"<r>a\0b</r>", 10)));
}

TEST_F(DomLoadTest, ByteArrayLoad) {
  const std::string body = "<r>\xC3\xA4</r>";
  CComVariant source;
  source.vt = VT_ARRAY | VT_UI1;
  source.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(body.size()));
  void* data = nullptr;
  SafeArrayAccessData(source.parray, &data);
  std::memcpy(data, body.data(), body.size());
  SafeArrayUnaccessData(source.parray);
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(document->load(source, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Text(Select(document, u"r")), u"ä");
  EXPECT_EQ(document->load(CComVariant(5), &ok), E_INVALIDARG);
}

class DomFileTest : public MsxmlTest {
 protected:
  DomFileTest() { std::filesystem::create_directories(m_root.DriveC() + "/data dir"); }
  std::string LinuxPath(const std::string& name) const { return m_root.DriveC() + "/data dir/" + name; }
  testsupport::TempRoot m_root;
};

TEST_F(DomFileTest, LoadsLocalPathsAndFileUrls) {
  std::ofstream(LinuxPath("a.xml"), std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE4</r>";
  for (const char16_t* source : {u"C:\\data dir\\a.xml", u"file://C:\\data dir\\a.xml", u"file:///C:/data%20dir/a.xml",
                                 u"c:/DATA DIR/A.XML"}) {
    CComPtr<IXMLDOMDocument2> document = PreparedDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(document->load(CComVariant(source), &ok), S_OK);
    EXPECT_EQ(Text(Select(document, u"r")), u"ä");
    CComBSTR url;
    document->get_url(&url);
    EXPECT_TRUE(url == source);
  }
}

TEST_F(DomFileTest, MissingFilesAndRemoteAddressesFail) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(document->load(CComVariant(u"C:\\data dir\\none.xml"), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(ErrorCode(document), INET_E_RESOURCE_NOT_FOUND);
  EXPECT_EQ(document->load(CComVariant(u"http://127.0.0.1:1/a.xml"), &ok), E_NOTIMPL);
  CComBSTR reason;
  ParseError(document)->get_reason(&reason);
  EXPECT_NE(BstrView(reason).find(u"remote"), std::u16string_view::npos);
}

TEST_F(DomFileTest, SaveWritesTheFileInItsEncoding) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + kMixed + u"</r>"));
  ASSERT_EQ(document->save(CComVariant(u"C:\\data dir\\out.xml")), S_OK);
  std::ifstream file(LinuxPath("out.xml"), std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), Utf16LeWithBom(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r>" + kMixed + u"</r>\r\n"));
  CComPtr<IXMLDOMDocument2> again = PreparedDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->load(CComVariant(u"C:\\data dir\\out.xml"), &ok), S_OK);
  EXPECT_EQ(Text(Select(again, u"r")), kMixed);
  EXPECT_NE(document->save(CComVariant(u"C:\\no such dir\\out.xml")), S_OK);
}

TEST_F(DomLoadTest, FailedLoadEmptiesTheDocument) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r/>"));
  EXPECT_FALSE(LoadXml(document, u"<r>"));
  CComPtr<IXMLDOMElement> root;
  EXPECT_EQ(document->get_documentElement(&root), S_FALSE);
  EXPECT_EQ(Xml(document), u"");
  ASSERT_TRUE(LoadXml(document, u"<back/>"));
  LONG code = -1;
  EXPECT_EQ(ParseError(document)->get_errorCode(&code), S_FALSE);
  EXPECT_EQ(code, 0);
}

TEST_F(DomLoadTest, MaxXmlSizeRefusesLargerDocuments) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_EQ(document->setProperty(CComBSTR(u"MaxXMLSize"), CComVariant(1)), S_OK);
  EXPECT_FALSE(LoadBytes(document, "<r>" + std::string(2000, 'x') + "</r>"));
  EXPECT_EQ(ErrorCode(document), static_cast<LONG>(0xC00CEF02u));
  EXPECT_TRUE(LoadBytes(document, "<r>" + std::string(500, 'x') + "</r>"));
}

TEST_F(DomLoadTest, PropertiesAreKeptAndUnknownOnesRefused) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  EXPECT_EQ(document->setProperty(CComBSTR(u"NewParser"), CComVariant(true)), S_OK);
  CComVariant value;
  EXPECT_EQ(document->getProperty(CComBSTR(u"NewParser"), &value), S_OK);
  EXPECT_EQ(value.vt, VT_BOOL);
  EXPECT_EQ(value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(document->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath")), S_OK);
  EXPECT_EQ(document->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XSLPattern")), E_FAIL);
  EXPECT_EQ(document->setProperty(CComBSTR(u"NoSuchProperty"), CComVariant(true)), E_INVALIDARG);
  CComVariant none;
  EXPECT_EQ(document->getProperty(CComBSTR(u"NoSuchProperty"), &none), E_INVALIDARG);
}

}  // namespace
