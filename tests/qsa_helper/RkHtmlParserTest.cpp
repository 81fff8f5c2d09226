// Finding an element by id without regard to ASCII case in the browser's document, fetching a browser's document,
// and having a shown page load itself again through its refresh command.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser/BrowserTestSupport.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/com/ComPtr.h"
#include "qsa_helper/RkHtmlParser.h"
#include "support/HttpTestServer.h"

namespace {

using platform::browser::HtmlDocument;
using platform::browser::WebBrowserControl;
using testsupport::HttpTestServer;

constexpr char kPage[] =
    "<html><body><form><input id=\"name\" value=\"n\"><input id=\"submit\" value=\"first\">"
    "<input id=\"Submit\" value=\"second\"><span id=\"stra\xc3\x9f" "e\">s</span></form></body></html>";

CComPtr<IHTMLDocument2> Parse(std::string_view body) {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Parse(body, u"http://127.0.0.1/", u"text/html"));
  return CComPtr<IHTMLDocument2>(document.p);
}

std::u16string ValueOf(IHTMLElement* element) {
  CComBSTR name(u"value");
  CComVariant value;
  element->getAttribute(name, 0, &value);
  return value.vt == VT_BSTR ? std::u16string(BstrView(value.bstrVal)) : u"";
}

struct FindCase {
  const char16_t* id;
  bool found;
  const char16_t* value;
};

class RkHtmlParserFindTest : public testing::TestWithParam<FindCase> {};

TEST_P(RkHtmlParserFindTest, FindsTheFirstElementWhoseIdMatchesWithoutAsciiCase) {
  CRkHtmlParser parser;
  parser.m_spDocument = Parse(kPage);
  CComPtr<IHTMLElement> element;
  EXPECT_EQ(parser.FindElement(GetParam().id, &element), GetParam().found ? TRUE : FALSE);
  if (GetParam().found) {
    ASSERT_TRUE(element);
    EXPECT_EQ(ValueOf(element), GetParam().value);
  } else {
    EXPECT_FALSE(element);
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, RkHtmlParserFindTest,
                         testing::Values(FindCase{u"SUBMIT", true, u"first"}, FindCase{u"submit", true, u"first"},
                                         FindCase{u"NaMe", true, u"n"}, FindCase{u"STRASSE", false, nullptr},
                                         FindCase{u"STRA\u00DFE", true, u""}, FindCase{u"stra\u00DF", false, nullptr},
                                         FindCase{u"", false, nullptr}, FindCase{u"missing", false, nullptr}));

TEST(RkHtmlParserTest, NothingToSearchOrNowhereToPutItIsFalse) {
  CRkHtmlParser parser;
  CComPtr<IHTMLElement> element;
  EXPECT_FALSE(parser.FindElement(u"submit", &element)) << "no document";
  parser.m_spDocument = Parse(kPage);
  EXPECT_FALSE(parser.FindElement(u"submit", nullptr));
  EXPECT_FALSE(parser.FindElement(nullptr, &element));
  EXPECT_FALSE(element);
}

class BrowserDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_.Attach(new browsertest::RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
    server_.Get("/page", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("<html><body><p id=\"n\">" + std::to_string(requests_) + "</p></body></html>",
                           "text/html");
    });
  }

  void Load() {
    CComBSTR address(server_.WideUrl("/page"));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  }

  std::u16string Number() {
    CComPtr<IDispatch> document;
    EXPECT_TRUE(GetBrowserDocument(control_, &document));
    CRkHtmlParser parser;
    if (document) document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&parser.m_spDocument));
    CComPtr<IHTMLElement> element;
    if (!parser.FindElement(u"N", &element)) return u"<none>";
    CComBSTR text;
    element->get_innerText(&text);
    return std::u16string(BstrView(text));
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  CComPtr<browsertest::RecordingSink> sink_;
  CComPtr<WebBrowserControl> control_;
  int requests_ = 0;
};

TEST_F(BrowserDocumentTest, TheDocumentIsHandedOutOnceThereIsOne) {
  CComPtr<IDispatch> document;
  EXPECT_FALSE(GetBrowserDocument(control_, &document)) << "before the first page";
  EXPECT_FALSE(GetBrowserDocument(nullptr, &document));
  EXPECT_FALSE(GetBrowserDocument(control_, nullptr));
  Load();
  EXPECT_EQ(Number(), u"1");
}

TEST_F(BrowserDocumentTest, RefreshLoadsTheShownPageAgain) {
  EXPECT_FALSE(RefreshHtmlDocument(nullptr));
  EXPECT_FALSE(RefreshHtmlDocument(control_)) << "no document yet";
  Load();
  ASSERT_TRUE(RefreshHtmlDocument(control_));
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(requests_, 2);
  EXPECT_EQ(Number(), u"2");
}

}  // namespace
