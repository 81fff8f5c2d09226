// The control asking its page host as a real one does, played by the page driver: the host facts for every
// document, context menus by the element clicked, addresses of the navigations a page starts, keys with Ctrl+N
// and Backspace left to the control, script errors and messages, new windows, forms and frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "platform/browser/PageDriver.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "support/HttpTestServer.h"

namespace {

using browsertest::RecordingHandler;
using browsertest::RecordingSink;
using platform::browser::PageDriver;
using platform::browser::WebBrowserControl;
using testsupport::HttpTestServer;

// Each element here serves a test by its id. The link old leads to an address the server has no
// page for, so that test depends on the host's rewriting. The form mixes an unchecked box, a
// checked one without a value, a selected option and escaped text to show which fields are sent
// and how.
constexpr char kPage[] =
    "<html><body>"
    "<a id=\"link\" href=\"/second\">second</a>"
    "<a id=\"blank\" href=\"/second\" target=\"_blank\">new</a>"
    "<a id=\"old\" href=\"old\">old</a>"
    "<a href=\"/second\"><img id=\"linked\" src=\"x.gif\"></a>"
    "<img id=\"picture\" src=\"x.gif\">"
    "<form id=\"form\" action=\"/search\"><input id=\"field\" name=\"q\" value=\"a b\">"
    "<input type=\"checkbox\" name=\"box\"><input type=\"checkbox\" name=\"on\" checked>"
    "<select name=\"pick\"><option value=\"1\">one</option><option value=\"2\" selected>two</option></select>"
    "<textarea name=\"note\">n&amp;n</textarea><input type=\"submit\" id=\"send\" name=\"go\" value=\"Go\"></form>"
    "<form id=\"post\" method=\"POST\" action=\"/post\"><input name=\"who\" value=\"me\"></form>"
    "<table><tr><td id=\"cell\">cell</td></tr></table>"
    "<p id=\"text\">some text</p>"
    "<iframe name=\"side\" src=\"/frame\"></iframe>"
    "</body></html>";

// A control, a recording sink and a recording page host against a local server. The host is not
// installed by SetUp: tests do that through LoadWithHandler.
class PageHostTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_.Attach(new RecordingSink);
    handler_.Attach(new RecordingHandler);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
    // Builds a server handler for a fixed page. It keeps just the pointer, which is fine for kPage
    // and string literals because they last as long as the program.
    auto page = [](const char* body) {
      return [body](const httplib::Request&, httplib::Response& response) { response.set_content(body, "text/html"); };
    };
    server_.Get("/page", page(kPage));
    server_.Get("/second", page("<html><body><p id=\"second\">2</p></body></html>"));
    server_.Get("/new", page("<html><body><p id=\"new\">new</p></body></html>"));
    server_.Get("/frame", page("<html><body><a id=\"go\" href=\"/frame2\">go</a></body></html>"));
    server_.Get("/frame2", page("<html><body><p id=\"moved\">moved</p></body></html>"));
    server_.Get("/search", page("<html><body><p id=\"found\">found</p></body></html>"));
    server_.Post("/post", page("<html><body><p id=\"posted\">posted</p></body></html>"));
  }
  void TearDown() override {
    // Skips a control whose window is already gone.
    if (control_->GetHwnd() != nullptr) DestroyWindow(control_->GetHwnd());
    // A test's responder refers to local variables of that test, so it has to be removed before a
    // later message box could call it.
    platform::SetMessageBoxResponder({});
  }

  void Load(const std::string& path) {
    // Counted before navigating, so the wait is for this load's event and not satisfied by one
    // from an earlier page.
    const size_t before = sink_->Count("DocumentComplete");
    CComBSTR address(server_.WideUrl(path));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", before + 1));
  }
  void LoadWithHandler() {
    CComBSTR address(server_.WideUrl("/page"));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Installed after the navigation is queued and before messages are pumped: the document is
    // there to take the handler, and the first page is already loaded with it.
    ASSERT_EQ(browsertest::InstallHandler(control_, handler_), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  }
  // The control's address once the navigations it has queued ran.
  std::u16string Settled() {
    // Waits until nothing is left to run, which also suits a step that is expected not to navigate
    // at all.
    browsertest::PumpUntilIdle(control_);
    CComBSTR url;
    control_->get_LocationURL(&url);
    return std::u16string(BstrView(url));
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<RecordingHandler> handler_;
  CComPtr<WebBrowserControl> control_;
};

// The handler is set on the first document alone and must carry over to the following ones.
TEST_F(PageHostTest, TheHandlerSetOnceIsAskedForEveryDocument) {
  LoadWithHandler();
  Load("/second");
  Load("/page");
  // One call for each of the three pages loaded. /page also contains a frame, which adds no call
  // of its own.
  EXPECT_EQ(handler_->hostInfoCalls, 3);
  ASSERT_EQ(browsertest::InstallHandler(control_, nullptr), S_OK);
  Load("/second");
  EXPECT_EQ(handler_->hostInfoCalls, 3) << "a removed handler is asked nothing";
}

// The kind comes from the element, with two cases that need a choice: an image inside a link
// counts as an image and not as an anchor, and a selection turns the default menu of the text into
// the text selection menu.
TEST_F(PageHostTest, EachElementBringsItsKindOfContextMenu) {
  LoadWithHandler();
  PageDriver driver(control_);
  const struct {
    const char16_t* id;
    bool selected;
    int kind;
  } cases[] = {
      {u"text", false, CONTEXT_MENU_DEFAULT},  {u"picture", false, CONTEXT_MENU_IMAGE},
      {u"linked", false, CONTEXT_MENU_IMAGE},  {u"field", false, CONTEXT_MENU_CONTROL},
      {u"cell", false, CONTEXT_MENU_TABLE},    {u"text", true, CONTEXT_MENU_TEXTSELECT},
      {u"link", false, CONTEXT_MENU_ANCHOR},
  };
  for (const auto& row : cases) {
    // Emptied for each row, so the comparison also shows that a click asks the host exactly once.
    handler_->menus.clear();
    EXPECT_FALSE(driver.RightClick(row.id, row.selected)) << "S_OK: the host handled it";
    EXPECT_EQ(handler_->menus, std::vector<int>{row.kind}) << static_cast<int>(row.kind);
    EXPECT_TRUE(handler_->menuHadElement);
  }
  // RightClick returns whether the menu is left to the control, so S_FALSE from the host turns the
  // result around.
  handler_->menuAnswer = S_FALSE;
  EXPECT_TRUE(driver.RightClick(u"text")) << "S_FALSE: the control shows its own menu";
}

TEST_F(PageHostTest, TranslateUrlSeesEveryPageNavigationAndMayChangeIt) {
  LoadWithHandler();
  PageDriver driver(control_);
  // The server has no page at /old; the test can end on /new only if the host's replacement is
  // used.
  handler_->rewriteFrom = u"/old";
  handler_->rewriteTo = server_.WideUrl("/new");
  ASSERT_EQ(driver.FollowLink(u"old"), S_OK);
  EXPECT_EQ(Settled(), server_.WideUrl("/new"));
  EXPECT_TRUE(driver.Has(u"new"));
  // The host is given the full address, old resolved against /page, and not the text of the
  // attribute.
  EXPECT_EQ(handler_->addresses, std::vector<std::u16string>{server_.WideUrl("/old")}) << "taken against the page";

  // A navigation started by the program is not shown to the host: the count below is 2, one for
  // each link followed, with nothing for this load.
  Load("/page");
  ASSERT_EQ(driver.FollowLink(u"link"), S_OK);
  EXPECT_EQ(Settled(), server_.WideUrl("/second")) << "an address the host leaves alone is used";
  EXPECT_EQ(handler_->addresses.size(), 2u);
  EXPECT_EQ(driver.FollowLink(u"text"), E_INVALIDARG) << "no link";
}

// The host is asked first about each key. S_OK means it used the key up, and with S_FALSE the
// control acts on it itself.
TEST_F(PageHostTest, CtrlNAndBackspaceReachTheControlOnlyWhenTheHostLeavesThem) {
  LoadWithHandler();
  // Gives the control a page to go back to, which the last Backspace needs.
  Load("/second");
  PageDriver driver(control_);
  // The rows build on each other: newWindows is a running total, and the last row moves from
  // /second back to /page. A plain N does nothing even when the host leaves it to the control.
  const struct {
    UINT key;
    std::vector<int> modifiers;
    HRESULT answer;
    size_t newWindows;
    const char* location;
  } cases[] = {
      {'N', {VK_CONTROL}, S_OK, 0, "/second"},
      {VK_BACK, {}, S_OK, 0, "/second"},
      {'N', {}, S_FALSE, 0, "/second"},
      {'N', {VK_CONTROL}, S_FALSE, 1, "/second"},
      {VK_BACK, {}, S_FALSE, 1, "/page"},
  };
  for (const auto& row : cases) {
    handler_->keyAnswer = row.answer;
    EXPECT_EQ(driver.PressKey(row.key, row.modifiers), row.answer != S_OK);
    EXPECT_EQ(Settled(), server_.WideUrl(row.location)) << row.key;
    EXPECT_EQ(sink_->Count("NewWindow3"), row.newWindows) << row.key;
    // GetKeyState is negative while a key is down, so a modifier still held after PressKey would
    // show here and spoil the next row.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "the modifier is let go";
  }
  // The host saw all five keys, including those the control went on to act on.
  EXPECT_EQ(handler_->keys, (std::vector<int>{'N', VK_BACK, 'N', 'N', VK_BACK}));
  EXPECT_EQ(control_->GoBack(), E_FAIL) << "nothing before the first page";
}

TEST_F(PageHostTest, ScriptErrorsAndMessagesGoToTheHostOrElseToTheMessageBox) {
  LoadWithHandler();
  PageDriver driver(control_);
  // The responder stands in for the user: it records each text and returns the current value of
  // answer, which the test changes between calls.
  std::vector<std::u16string> boxes;
  int answer = IDYES;
  platform::SetMessageBoxResponder([&](HWND, std::u16string text, std::u16string, UINT) {
    boxes.push_back(text);
    return answer;
  });

  // While the host handles the command, its own answer decides whether scripts run on, and
  // RaiseScriptError returns that answer.
  handler_->scriptsRunOn = false;
  EXPECT_FALSE(driver.RaiseScriptError(u"x is undefined", 12));
  handler_->scriptsRunOn = true;
  EXPECT_TRUE(driver.RaiseScriptError(u"x is undefined", 12));
  driver.Alert(u"Hallo");
  EXPECT_EQ(handler_->commands, (std::vector<int>{OLECMDID_SHOWSCRIPTERROR, OLECMDID_SHOWSCRIPTERROR,
                                                  OLECMDID_SHOWMESSAGE}));
  EXPECT_TRUE(handler_->commandHadDocument);
  EXPECT_TRUE(boxes.empty()) << "the host handled them";

  // Now the host declines the commands, so the question goes to a message box: No stops the
  // scripts and Yes lets them run on.
  handler_->commandAnswer = OLECMDERR_E_NOTSUPPORTED;
  answer = IDNO;
  EXPECT_FALSE(driver.RaiseScriptError(u"x is undefined", 12));
  answer = IDYES;
  EXPECT_TRUE(driver.RaiseScriptError(u"y is undefined", 3));
  driver.Alert(u"Hallo");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find(u"x is undefined"), std::u16string::npos);
  // The line number has to be part of the message the user sees, next to the error text.
  EXPECT_NE(boxes[0].find(u"12"), std::u16string::npos);
  EXPECT_EQ(boxes[2], u"Hallo");
}

// Opens windows in three ways: by a link with a target, by script and by Ctrl+N. Each must ask the
// sink, which hands out a second control for the new page.
TEST_F(PageHostTest, EveryNewWindowRaisesNewWindow3AndAHandedOutControlIsNavigated) {
  LoadWithHandler();
  PageDriver driver(control_);
  CComPtr<RecordingSink> otherSink;
  otherSink.Attach(new RecordingSink);
  CComPtr<WebBrowserControl> other;
  RECT rect{0, 0, 100, 100};
  ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"other", 0, 8, otherSink, &other), S_OK);
  // From here on the sink answers each NewWindow3 with this control, so the same one receives all
  // three pages.
  sink_->newWindow = other;

  ASSERT_EQ(driver.FollowLink(u"blank"), S_OK);
  driver.OpenWindow(u"/new");
  handler_->keyAnswer = S_FALSE;
  EXPECT_TRUE(driver.PressKey('N', {VK_CONTROL}));
  std::vector<std::u16string> asked;
  for (const auto& event : sink_->events) {
    if (event.name == "NewWindow3") asked.push_back(event.url);
  }
  // The addresses reach the sink in full, and Ctrl+N asks for the page currently shown.
  EXPECT_EQ(asked, (std::vector<std::u16string>{server_.WideUrl("/second"), server_.WideUrl("/new"),
                                                server_.WideUrl("/page")}));
  EXPECT_EQ(Settled(), server_.WideUrl("/page")) << "the page itself stays";
  // All three navigations have to finish before the address is read; the last one, from Ctrl+N, is
  // what the other control then shows.
  ASSERT_TRUE(browsertest::PumpUntil(*otherSink, "DocumentComplete", 3));
  CComBSTR shown;
  other->get_LocationURL(&shown);
  EXPECT_EQ(std::u16string(BstrView(shown)), server_.WideUrl("/page"));

  // Drops the sink's reference to the other control, so the next window is decided by the cancel
  // flag alone.
  sink_->newWindow.Release();
  sink_->cancelNewWindows = true;
  driver.OpenWindow(u"/second");
  // The total goes up to 4: a window that is cancelled has still raised its event.
  EXPECT_EQ(sink_->Count("NewWindow3"), 4u);
  // TearDown destroys the window of control_ only, so this one has to be closed here.
  DestroyWindow(other->GetHwnd());
}

// Follows a form from its elements to the request the server receives, once in the address and
// once in the body.
TEST_F(PageHostTest, FormsAreSentWithTheirFieldsByGetAndPost) {
  LoadWithHandler();
  PageDriver driver(control_);
  // The id can be that of an element inside the form, here its button. The additional field has no
  // input in the page and is added at the end.
  ASSERT_EQ(driver.SubmitForm(u"send", {{u"extra", u"ä"}}), S_OK);
  // Compares the beginning of the address, as the fields follow it as a query.
  EXPECT_EQ(Settled().substr(0, server_.WideUrl("/search").size()), server_.WideUrl("/search"));
  EXPECT_TRUE(driver.Has(u"found"));
  // Fields go in page order. The unchecked box is left out, the checked one without a value sends
  // on, the select sends its chosen option's value, and the button's own name is not sent.
  EXPECT_EQ(server_.LastRequest().target, "/search?q=a+b&on=on&pick=2&note=n%26n&extra=%C3%A4");
  // Sending a form is a navigation the page starts, so the host is asked about its address, once.
  EXPECT_EQ(handler_->addresses.size(), 1u);

  Load("/page");
  // Here the id is the form's own. A given field with the name of an existing one replaces its
  // value, so you is sent in place of me.
  ASSERT_EQ(driver.SubmitForm(u"post", {{u"who", u"you"}}), S_OK);
  EXPECT_EQ(Settled(), server_.WideUrl("/post"));
  EXPECT_TRUE(driver.Has(u"posted"));
  const testsupport::RecordedRequest request = server_.LastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "who=you");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(driver.SubmitForm(u"text"), E_INVALIDARG) << "in no form";
}

TEST_F(PageHostTest, AFramesElementsAreFoundAndItsLinkLoadsTheFrame) {
  LoadWithHandler();
  // A driver for the frame's document instead of the page's; ids are looked up in one of the two
  // and not across both.
  PageDriver frame = PageDriver(control_).InFrame(u"side");
  ASSERT_NE(frame.Document(), nullptr);
  EXPECT_EQ(frame.Document()->Url(), server_.WideUrl("/frame")) << "a frame is a document of its own";
  EXPECT_TRUE(frame.Has(u"go"));
  EXPECT_FALSE(PageDriver(control_).Has(u"go"));
  // A frame name the page doesn't have gives a driver without a document, which can be tested for
  // null.
  EXPECT_EQ(PageDriver(control_).InFrame(u"none").Document(), nullptr);

  ASSERT_EQ(frame.FollowLink(u"go"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(Settled(), server_.WideUrl("/page")) << "the page around the frame stays";
  // The driver made before the link was followed sees the frame's new document, so it isn't tied
  // to the one it first found.
  EXPECT_TRUE(frame.Has(u"moved"));
  EXPECT_TRUE(PageDriver(control_).Has(u"link"));
  // The host is asked about the link followed inside the frame, but not about the address the
  // frame first loaded from its src.
  EXPECT_EQ(handler_->addresses, std::vector<std::u16string>{server_.WideUrl("/frame2")});
}

}  // namespace
