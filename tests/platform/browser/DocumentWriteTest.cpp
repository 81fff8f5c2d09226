// A document's markup as a host reads and changes it: the body's inner HTML, an element's outer HTML, a page
// written with open, write, writeln and close (which keeps its address and survives a refresh), and the document
// a host finds right after queuing the first navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

using browsertest::RecordingSink;
using platform::browser::HtmlDocument;
using platform::browser::WebBrowserControl;
using testsupport::HttpTestServer;

// Copies the characters into a string of its own, so the result stays valid after the BSTR it was
// read from is freed.
std::u16string Text(BSTR text) { return std::u16string(BstrView(text)); }

// Uses EXPECT because a fatal ASSERT can't stand in a function that returns a value. A failing
// get_body is therefore reported and the pointer still comes back, possibly null.
CComPtr<IHTMLElement> Body(IHTMLDocument2* document) {
  CComPtr<IHTMLElement> body;
  EXPECT_EQ(document->get_body(&body), S_OK);
  return body;
}

// Reads the markup into a CComBSTR, which frees the string on return; the caller gets a copy.
std::u16string InnerHtml(IHTMLElement* element) {
  CComBSTR html;
  EXPECT_EQ(element->get_innerHTML(&html), S_OK);
  return Text(html);
}

// One BSTR variant in an array, as a host hands write its text.
HRESULT WriteText(IHTMLDocument2* document, const std::u16string& text, bool line = false) {
  // A vector with lower bound 0 and one element, the shape in which write and writeln take their
  // arguments.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT* items = nullptr;
  SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
  items[0].vt = VT_BSTR;
  // The array owns this string from here on: SafeArrayDestroy clears its variants and frees the
  // BSTR with them, so there is no SysFreeString.
  items[0].bstrVal = SysAllocString(text.c_str());
  // Must come before SafeArrayDestroy, which refuses an array that is still locked.
  SafeArrayUnaccessData(array);
  const HRESULT hr = line ? document->writeln(array) : document->write(array);
  SafeArrayDestroy(array);
  return hr;
}

// Parse hands back a raw pointer that already carries a reference. Attach takes that reference
// over, where an assignment would add another and leak the document.
CComPtr<HtmlDocument> Parse(const std::string& page) {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Parse(page, u"http://example.invalid/", u"text/html; charset=utf-8"));
  return document;
}

// Compares the markup character for character: the comment stays, the percent signs in the res
// address are not decoded, the ampersand stays escaped, and br and img get no end tag.
TEST(DocumentMarkupTest, TheBodysInnerHtmlKeepsCommentsAddressesAndTextAsWritten) {
  CComPtr<HtmlDocument> document =
      Parse("<html><body><!-- BLOCK#41#--><a href=\"res://%%qsa%dll%%/x.css\" id=\"a\">A &amp; B</a>"
            "<br><img src=\"a.gif\"></body></html>");
  CComPtr<IHTMLElement> body = Body(document);
  ASSERT_TRUE(body);
  EXPECT_EQ(InnerHtml(body),
            u"<!-- BLOCK#41#--><a href=\"res://%%qsa%dll%%/x.css\" id=\"a\">A &amp; B</a><br><img src=\"a.gif\">");
  CComPtr<IHTMLElement> link;
  CComBSTR id(u"a");
  document->getElementById(id, &link);
  CComBSTR outer;
  // Outer HTML includes the element's own tag and attributes, in the order they were written; the
  // inner HTML of the same link would be the escaped text alone.
  ASSERT_EQ(link->get_outerHTML(&outer), S_OK);
  EXPECT_EQ(Text(outer), u"<a href=\"res://%%qsa%dll%%/x.css\" id=\"a\">A &amp; B</a>");
}

TEST(DocumentMarkupTest, SettingInnerHtmlReplacesTheChildrenAndOldElementsStayUsable) {
  CComPtr<HtmlDocument> document = Parse("<html><body><div id=\"box\"><p id=\"old\">old</p></div></body></html>");
  CComPtr<IHTMLElement> box;
  CComPtr<IHTMLElement> old;
  CComBSTR boxId(u"box");
  CComBSTR oldId(u"old");
  document->getElementById(boxId, &box);
  // Fetched before the markup is replaced, because afterwards the id no longer leads to this
  // element.
  document->getElementById(oldId, &old);
  CComBSTR markup(u"<span id=\"new\">neu &lt;1&gt;</span>text");
  ASSERT_EQ(box->put_innerHTML(markup), S_OK);
  // The entities are parsed on the way in and escaped again on the way out, so the markup reads
  // back as it was set.
  EXPECT_EQ(InnerHtml(box), u"<span id=\"new\">neu &lt;1&gt;</span>text");
  // The lookup by id has to follow the change: the new span is found and the removed paragraph is
  // not.
  EXPECT_TRUE(document->HasElement(u"new"));
  EXPECT_FALSE(document->HasElement(u"old"));
  CComBSTR oldText;
  EXPECT_EQ(old->get_innerText(&oldText), S_OK);
  EXPECT_EQ(Text(oldText), u"old") << "an element taken out of the page is still there for its holder";
  // An empty string is valid markup that leaves the element without children; it is not an error.
  CComBSTR nothing(u"");
  ASSERT_EQ(box->put_innerHTML(nothing), S_OK);
  EXPECT_EQ(InnerHtml(box), u"");
}

TEST(DocumentMarkupTest, OpenRefusesAnotherTypeAndWriteWantsTexts) {
  CComPtr<HtmlDocument> document = Parse("<p id=\"p\">x</p>");
  CComBSTR plain(u"text/plain");
  EXPECT_EQ(document->open(plain, VARIANT{}, VARIANT{}, VARIANT{}, nullptr), E_INVALIDARG);
  // The array has the right shape, one dimension and one element, but holds integers instead of
  // variants, so it is the element type that gets it refused.
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
  EXPECT_EQ(document->write(numbers), E_INVALIDARG);
  SafeArrayDestroy(numbers);
  EXPECT_EQ(document->write(nullptr), E_POINTER);
  // The refused calls must leave the parsed page alone. If one of them had begun a new document
  // before checking its arguments, the paragraph would be gone.
  EXPECT_TRUE(document->HasElement(u"p")) << "nothing was written";
}

// Runs a real control in a parent window against a local server. The server counts the requests
// for its page, which tells a page that was fetched again from one that was kept.
class DocumentWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_.Attach(new RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
    server_.Get("/page", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("<html><body><p id=\"served\">served</p></body></html>", "text/html");
    });
  }
  void TearDown() override { DestroyWindow(control_->GetHwnd()); }

  // Gives null while the control has no document, so a test can check for that; get_Document is
  // expected to return S_OK even then.
  CComPtr<IHTMLDocument2> Document() {
    CComPtr<IDispatch> document;
    EXPECT_EQ(control_->get_Document(&document), S_OK);
    CComPtr<IHTMLDocument2> html;
    if (document) document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
    return html;
  }

  HttpTestServer server_;
  int requests_ = 0;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<WebBrowserControl> control_;
};

// Loads a served page, writes another over it, then refreshes in two ways. The address must still
// be the served one while the content stays the written one.
TEST_F(DocumentWriteTest, AWrittenPageReplacesTheDocumentKeepsItsAddressAndSurvivesARefresh) {
  CComBSTR address(server_.WideUrl("/page"));
  ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  CComPtr<IHTMLDocument2> document = Document();
  CComBSTR type(u"text/html");
  CComPtr<IDispatch> window;
  // Starts the new page in the document already shown; the writes that follow add to it until
  // close.
  ASSERT_EQ(document->open(type, VARIANT{}, VARIANT{}, VARIANT{}, &window), S_OK);
  // The body tag opened here is closed two writes later, so the pieces have to be taken as one
  // text and not parsed as separate pages.
  ASSERT_EQ(WriteText(document, u"<html><head><title>Geschrieben</title></head><body>"), S_OK);
  // The last argument selects writeln, whose line break shows up as the \r\n after the paragraph
  // in the inner HTML expected below.
  ASSERT_EQ(WriteText(document, u"<p id=\"written\">Grüße</p>", true), S_OK);
  ASSERT_EQ(WriteText(document, u"</body></html>"), S_OK);
  ASSERT_EQ(document->close(), S_OK);

  // Compares the interface pointers: a pointer the host took before open must still be the
  // control's document after close.
  EXPECT_EQ(Document(), document) << "the same document shows the written page";
  CComBSTR url;
  document->get_URL(&url);
  EXPECT_EQ(Text(url), server_.WideUrl("/page"));
  CComBSTR title;
  document->get_title(&title);
  EXPECT_EQ(Text(title), u"Geschrieben");
  EXPECT_EQ(InnerHtml(Body(document)), u"<p id=\"written\">Grüße</p>\r\n");
  EXPECT_FALSE(control_->Document()->HasElement(u"served"));

  sink_->events.clear();
  ASSERT_EQ(control_->Refresh(), S_OK);
  CComPtr<IOleCommandTarget> target;
  // The refresh is asked for a second time through the document's own command target, since a host
  // can reach it by either way.
  ASSERT_EQ(document->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)), S_OK);
  EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), S_OK);
  browsertest::PumpUntilIdle(control_);
  // The one request is from the first Navigate; neither of the two refreshes may add another.
  EXPECT_EQ(requests_, 1) << "a written page is not fetched again";
  EXPECT_TRUE(control_->Document()->HasElement(u"written"));
  // Starts from a value other than the expected one, so a get_ReadyState that wrote nothing could
  // not pass.
  READYSTATE state = READYSTATE_UNINITIALIZED;
  control_->get_ReadyState(&state);
  EXPECT_EQ(state, READYSTATE_COMPLETE);
}

// The counterpart to the written page: without open and write, a refresh goes back to the server.
TEST_F(DocumentWriteTest, ARefreshOfAServedPageFetchesItAgain) {
  CComBSTR address(server_.WideUrl("/page"));
  ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  ASSERT_EQ(control_->Refresh(), S_OK);
  // The count covers the whole test, so 2 means the first load's event plus the one from the
  // refresh.
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(requests_, 2);
  // The single event is from Navigate: a refresh reloads the page without announcing a new
  // navigation.
  EXPECT_EQ(sink_->Count("BeforeNavigate2"), 1u);
}

TEST_F(DocumentWriteTest, TheDocumentIsThereRightAfterTheFirstNavigationIsQueued) {
  EXPECT_FALSE(Document()) << "no document before any navigation";
  CComBSTR address(server_.WideUrl("/page"));
  ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Taken before any message is pumped, so the navigation is still waiting in the queue.
  CComPtr<IHTMLDocument2> early = Document();
  ASSERT_TRUE(early);
  // No event has reached the sink yet, which shows that the document came from queuing and not
  // from a finished load.
  EXPECT_TRUE(sink_->events.empty());
  CComPtr<browsertest::RecordingHandler> handler;
  handler.Attach(new browsertest::RecordingHandler);
  // Installed on the early document, before the page arrives. If loading swapped in a document
  // that had lost the handler, hostInfoCalls would stay 0.
  EXPECT_EQ(browsertest::InstallHandler(control_, handler), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  EXPECT_EQ(handler->hostInfoCalls, 1) << "the handler given to the early document is asked for the page";
  EXPECT_TRUE(control_->Document()->HasElement(u"served"));
}

// Queues two navigations back to back. The state must not read as complete between them, or a host
// polling it would stop at the blank page.
TEST_F(DocumentWriteTest, TheReadyStateIsCompleteOnlyWhenTheLastQueuedPageIs) {
  CComBSTR blank(u"about:blank");
  CComBSTR address(server_.WideUrl("/page"));
  ASSERT_EQ(control_->Navigate(blank, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Pumps for as long as the state is not complete. A complete state after about:blank would end
  // the wait early, and the served element would be missing.
  platform::PumpMessagesWhile(
      [this] {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        control_->get_ReadyState(&state);
        return state != READYSTATE_COMPLETE;
      },
      20000);
  EXPECT_TRUE(control_->Document()->HasElement(u"served")) << "a host waiting for the complete state gets the page";
  // Both pages do finish and raise their own event; it is only the ready state that waits for the
  // last one.
  EXPECT_EQ(sink_->Count("DocumentComplete"), 2u);
}

}  // namespace
