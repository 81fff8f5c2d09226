// The browser's document model: the title, elements by id with their attributes and text, the encodings a page
// names, repaired markup, and that nothing a page refers to is loaded.
#include <gtest/gtest.h>

#include <string>

#include "BrowserTestSupport.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/com/ComPtr.h"
#include "support/HttpTestServer.h"

namespace {

using platform::browser::HtmlDocument;

// The body is passed as raw bytes, so a test can use any encoding. The default content type names
// no charset, which leaves that to the page or to the fallback.
CComPtr<HtmlDocument> Parse(std::string_view body, std::u16string_view contentType = u"text/html") {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Parse(body, u"http://127.0.0.1/", contentType));
  return document;
}

// An id that isn't found is no error: the call still returns S_OK and the pointer stays null,
// which callers test for.
CComPtr<IHTMLElement> Element(HtmlDocument* document, const char16_t* id) {
  CComPtr<IHTMLElement> element;
  CComBSTR name(id);
  EXPECT_EQ(document->getElementById(name, &element), S_OK);
  return element;
}

// Turns a value that is not a string into the marker <null>, so a missing attribute can be told
// from an empty one. Flags of 0 ignore the case of the name, 1 demands an exact match.
std::u16string Attribute(IHTMLElement* element, const char16_t* name, LONG flags = 0) {
  CComBSTR attribute(name);
  CComVariant value;
  EXPECT_EQ(element->getAttribute(attribute, flags, &value), S_OK);
  return value.vt == VT_BSTR ? std::u16string(BstrView(value.bstrVal)) : u"<null>";
}

// Gives the element's text with its markup removed; the comparisons below rely on how white space
// is folded in it.
std::u16string Text(IHTMLElement* element) {
  CComBSTR text;
  EXPECT_EQ(element->get_innerText(&text), S_OK);
  return std::u16string(BstrView(text));
}

// Two ids differ only in case and one occurs twice, so the test fixes both the exact match and the
// choice among duplicates.
TEST(HtmlDocumentTest, ElementsAreFoundByTheirExactIdWithAttributesAndText) {
  CComPtr<HtmlDocument> document = Parse(
      "<html><body><p id=\"Intro\" CLASS=\"lead\" data-x='a &amp; b'>One\n\n  <i>two</i>   three</p>"
      "<div id=\"intro\">second</div><div id=\"intro\">third</div></body></html>");
  CComPtr<IHTMLElement> intro = Element(document, u"Intro");
  ASSERT_TRUE(intro);
  // The line breaks and runs of spaces around the inner element each shrink to one space: "One\n\n
  // two   three" becomes "One two three".
  EXPECT_EQ(Text(intro), u"One two three");
  EXPECT_EQ(Attribute(intro, u"class"), u"lead");
  EXPECT_EQ(Attribute(intro, u"Data-X"), u"a & b");
  // The page writes CLASS, which is stored in lower case. With the exact-case flag, Class
  // therefore finds nothing, although the same name would match with flags of 0.
  EXPECT_EQ(Attribute(intro, u"Class", 1), u"<null>");
  EXPECT_EQ(Attribute(intro, u"missing"), u"<null>");
  CComBSTR tag;
  intro->get_tagName(&tag);
  EXPECT_EQ(BstrView(tag), u"P");
  CComBSTR id;
  intro->get_id(&id);
  EXPECT_EQ(BstrView(id), u"Intro");

  CComPtr<IHTMLElement> lower = Element(document, u"intro");
  ASSERT_TRUE(lower);
  // Of the two elements with the id intro, the first in document order wins.
  EXPECT_EQ(Text(lower), u"second");
  EXPECT_FALSE(Element(document, u"nowhere"));
  // An empty id matches no element, not even those that have no id at all.
  EXPECT_FALSE(Element(document, u""));
}

TEST(HtmlDocumentTest, AnElementKeepsItsPageAliveAfterTheDocumentWent) {
  CComPtr<IHTMLElement> element;
  {
    // This is the page's last outside reference besides the element, and it goes at the closing
    // brace. The element has to hold on to what it needs itself.
    CComPtr<HtmlDocument> document = Parse("<div id=\"kept\">still here</div>");
    element = Element(document, u"kept");
  }
  ASSERT_TRUE(element);
  EXPECT_EQ(Text(element), u"still here");
}

// One page and the title expected from it. The body is a std::string of raw bytes, and the name
// becomes part of the test's name.
struct EncodingRow {
  const char* name;
  std::string body;
  std::u16string contentType;
  std::u16string title;
};

class HtmlDocumentEncodingTest : public testing::TestWithParam<EncodingRow> {};

// Compares the decoded title, so a wrong choice of encoding shows as wrong letters in it.
TEST_P(HtmlDocumentEncodingTest, TheTitleIsReadInTheEncodingThePageNames) {
  CComPtr<HtmlDocument> document = Parse(GetParam().body, GetParam().contentType);
  EXPECT_EQ(document->Title(), GetParam().title);
}

// The same word comes as UTF-8 (C3 BC for ü, C3 9F for ß) and as single bytes (FC and DF), which
// only the right charset turns into the same title. The literals are split before the e because it
// is a hexadecimal digit and would be read as part of the escape. The names are plain letters and
// digits, as gtest requires of a parameter name.
INSTANTIATE_TEST_SUITE_P(
    Encodings, HtmlDocumentEncodingTest,
    testing::Values(
        EncodingRow{"Utf8ByDefault",
                    "<title>Gr\xC3\xBC\xC3\x9F"
                    "e</title>",
                    u"text/html", u"Grüße"},
        EncodingRow{"CharsetOfTheHeader",
                    "<title>Gr\xFC\xDF"
                    "e</title>",
                    u"text/html; charset=ISO-8859-1", u"Grüße"},
        EncodingRow{"QuotedCharset",
                    "<title>Gr\xFC\xDF"
                    "e</title>",
                    u"text/html; charset=\"windows-1252\"", u"Grüße"},
        EncodingRow{"MetaTag",
                    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                    "<title>Gr\xFC\xDF"
                    "e</title></head></html>",
                    u"text/html", u"Grüße"},
        EncodingRow{"RepairedMarkup", "<html><head><title>Open <b>bold</title><body><p>x", u"text/html", u"Open bold"},
        EncodingRow{"NoTitle", "<html><body>no title</body></html>", u"text/html", u""}),
    [](const testing::TestParamInfo<EncodingRow>& info) { return std::string(info.param.name); });

// An empty document still answers with its address, an empty title and no elements, instead of
// failing.
TEST(HtmlDocumentTest, EmptyAndMissingPagesAreEmptyDocuments) {
  CComPtr<HtmlDocument> empty;
  empty.Attach(HtmlDocument::Empty(u"about:blank"));
  EXPECT_EQ(empty->Title(), u"");
  EXPECT_FALSE(Element(empty, u"any"));
  CComBSTR url;
  empty->get_URL(&url);
  EXPECT_EQ(BstrView(url), u"about:blank");
  CComBSTR mime;
  // The temporary document lives until the end of this statement, long enough for the call. The
  // type comes back in lower case and without its charset parameter.
  Parse("<p>", u"Application/XHTML+XML; charset=utf-8")->get_mimeType(&mime);
  EXPECT_EQ(BstrView(mime), u"application/xhtml+xml");
}

// Each reference, from the DTD to the frame, points at the test's own server, so a single fetch of
// any of them would be counted.
TEST(HtmlDocumentTest, NothingThePageRefersToIsLoaded) {
  testsupport::HttpTestServer server;
  const std::string base = server.Url("/");
  const std::string page = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"" + base +
                           "dtd\"><html><head><link rel=stylesheet href=\"" + base + "css\"><script src=\"" + base +
                           "js\"></script></head><body><img src=\"" + base + "img\"><iframe src=\"" + base +
                           "frame\"></iframe><p id=\"p\">text</p></body></html>";
  CComPtr<HtmlDocument> document = Parse(page);
  // Shows that the markup was parsed past the references; without this, a page that failed to
  // parse would also give a request count of 0.
  EXPECT_TRUE(Element(document, u"p"));
  EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
