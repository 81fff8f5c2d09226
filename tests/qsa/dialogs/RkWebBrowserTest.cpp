// The IE host window against local servers: what its owner's sink is told and when, the blank page before a page,
// the agent of its requests and the navigation error status that tells its owner whether a page was reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserControl.h"
#include "platform/com/ComObject.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/UrlMon.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/UserAgent.h"
#include "qsa/dialogs/RkWebBrowser.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"

namespace {

using testsupport::HttpTestServer;

// A recording sink, a fixture and a set of tests that drive one browser window and compare what it
// reports. The fixture makes a plain parent window, a sink and a local HTTP server serving /page,
// and each test builds its own browser object on top of them. Notifications reach the sink while
// messages are pumped, so a test navigates, pumps until a number of documents have completed, and
// then compares the recorded strings. The remaining tests look at window styles, reference counts
// and the interfaces the object answers. The user agent is process-wide state, so it is saved
// before each test and put back after it.
std::u16string Text(const VARIANT* value) {
  // A missing value or one that is not a BSTR gives an empty string, which Record writes as the
  // bare event name.
  return value != nullptr && value->vt == VT_BSTR ? std::u16string(BstrView(value->bstrVal)) : std::u16string();
}

// Turns the notifications the tests compare into strings in arrival order, so a whole sequence can
// be checked with one vector comparison.
class RecordingSink final : public ComObject<RecordingSink, Answers<IRkNotifyEvents>, IRkNotifyEvents> {
 public:
  HRESULT STDMETHODCALLTYPE NotifyCreate(HWND window, IWebBrowser2* browser) override {
    created = window;
    // Keeps just the fact that a control was passed; storing the pointer with a reference would
    // prolong the control's life and disturb the lifetime tests.
    hadBrowser = browser != nullptr;
    return Record("Create", u"");
  }
  HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND) override { return Record("Destroy", u""); }
  HRESULT STDMETHODCALLTYPE NotifySecure(BOOL https) override { return Record("Secure", https ? u"1" : u"0"); }
  HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override { return Record("WindowClosing", u""); }
  HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                 VARIANT_BOOL*) override {
    return Record("BeforeNavigate", Text(url));
  }
  HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override {
    return Record("NavigateComplete", Text(url));
  }
  // Status text, progress and new window calls are answered but not recorded, so the exact event
  // lists do not depend on how often they arrive.
  HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyProgress(long, long) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR, BSTR, VARIANT_BOOL*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR title) override {
    return Record("Title", std::u16string(BstrView(title)));
  }
  // The counter raised here is what PumpUntilDocuments waits on. The answer is configurable
  // because the caller's next step may depend on it; tests set it before they navigate.
  HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override {
    Record("DocumentComplete", Text(url));
    ++documentsCompleted;
    return documentCompleteAnswer;
  }

  // "name url" per event.
  std::vector<std::string> events;
  // Runs for the life of the sink. Clearing events does not reset it, so the counts passed to
  // PumpUntilDocuments are cumulative within a test.
  int documentsCompleted = 0;
  HRESULT documentCompleteAnswer = S_OK;
  HWND created = nullptr;
  bool hadBrowser = false;

 private:
  HRESULT Record(const char* name, const std::u16string& detail) {
    // The space is added only when there is a detail: "Secure" with "0" becomes "Secure 0", while
    // "Create" with an empty detail stays "Create".
    events.push_back(std::string(name) + (detail.empty() ? "" : " " + Utf16ToUtf8(detail)));
    return S_OK;
  }
};

class RkWebBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    // A window class can be registered once per process under a given name, and SetUp runs for
    // each test, so the result is kept in a static and later tests reuse the class.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = u"RkWebBrowserTestParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    m_parent = CreateWindowExW(0, u"RkWebBrowserTestParent", u"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    // Attach takes over the reference the new object starts with; a plain assignment would add a
    // second one and leave the sink undeleted.
    m_sink.Attach(new RecordingSink);
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Page</title></head></html>", "text/html");
    });
    // Read before the test can change it, because TearDown writes this value back.
    m_savedAgent = ::GetUserAgent();
  }
  void TearDown() override {
    // Some tests destroy the parent themselves, hence the check. Destroying it also takes down a
    // browser window that a test left up, and this happens while the sink and server members still
    // exist.
    if (IsWindow(m_parent)) DestroyWindow(m_parent);
    SetUrlMonUserAgent(m_savedAgent);
  }

  // The rectangle is 200 wide (210 - 10) and 100 high (110 - 10), the sizes the first test expects
  // of the control. A failed assertion here returns from this helper, not from the calling test.
  void Create(CRkWebBrowser& browser, DWORD flags = 0) {
    const RECT rect{10, 10, 210, 110};
    ASSERT_EQ(browser.Create(m_sink, m_parent, &rect, u"browser", flags), S_OK);
  }
  // Waits until the sink has seen at least count completed documents since it was made. False
  // means the pump ended another way, such as by running out of its time limit.
  bool PumpUntilDocuments(int count) {
    return platform::PumpMessagesWhile([&] { return m_sink->documentsCompleted < count; }, 20000) ==
           platform::PumpResult::kConditionMet;
  }
  std::vector<std::string> Navigations() const {
    std::vector<std::string> urls;
    for (const std::string& event : m_sink->events) {
      // rfind with position 0 is a starts-with test, and 15 is the length of "BeforeNavigate "
      // with its space, so the rest is the address alone.
      if (event.rfind("BeforeNavigate ", 0) == 0) urls.push_back(event.substr(15));
    }
    return urls;
  }

  testsupport::TempRoot m_root;
  HttpTestServer m_server;
  HWND m_parent = nullptr;
  CComPtr<RecordingSink> m_sink;
  CString m_savedAgent;
};

TEST_F(RkWebBrowserTest, CreateChecksItsArgumentsAndHandsTheControlToTheSink) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  const RECT rect{0, 0, 100, 100};
  // Each of the four calls leaves out one required argument. They must fail without telling the
  // sink anything, and the same object must still be usable for the good Create further down.
  EXPECT_EQ(browser.Create(nullptr, m_parent, &rect, u"b", 0), E_INVALIDARG);
  EXPECT_EQ(browser.Create(m_sink, nullptr, &rect, u"b", 0), E_INVALIDARG);
  EXPECT_EQ(browser.Create(m_sink, m_parent, nullptr, u"b", 0), E_INVALIDARG);
  EXPECT_EQ(browser.Create(m_sink, m_parent, &rect, nullptr, 0), E_INVALIDARG);
  EXPECT_TRUE(m_sink->events.empty());
  EXPECT_EQ(browser.Navigate(u""), E_FAIL);

  Create(browser);
  EXPECT_EQ(m_sink->events, std::vector<std::string>{"Create"});
  EXPECT_EQ(m_sink->created, browser.GetSafeHwnd());
  EXPECT_TRUE(m_sink->hadBrowser);
  EXPECT_EQ(GetParent(browser.GetSafeHwnd()), m_parent);
  // The control fills the browser window.
  const HWND control = GetWindow(browser.GetSafeHwnd(), GW_CHILD);
  ASSERT_NE(control, nullptr);
  RECT client{};
  GetClientRect(control, &client);
  EXPECT_EQ(client.right - client.left, 200);
  EXPECT_EQ(client.bottom - client.top, 100);
}

// The page driver finds the control's window by its class, name and id, whatever hosts it.
TEST_F(RkWebBrowserTest, TheControlsWindowKeepsItsClassNameStyleAndIdAndFollowsTheBrowserWindow) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser, RKWB_VSCROLL | RKWB_STYLE_TABSTOP);
  // There are two levels below the browser window: its child is a host window, and the control's
  // own window is the child of that.
  const HWND host = GetWindow(browser.GetSafeHwnd(), GW_CHILD);
  ASSERT_NE(host, nullptr);
  const HWND control = GetWindow(host, GW_CHILD);
  ASSERT_NE(control, nullptr);
  WCHAR className[64] = {};
  GetClassNameW(control, className, 64);
  EXPECT_EQ(std::u16string(className), std::u16string(platform::browser::kWebBrowserWindowClass));
  WCHAR name[64] = {};
  GetWindowTextW(control, name, 64);
  EXPECT_EQ(std::u16string(name), u"browser");
  EXPECT_EQ(GetDlgCtrlID(control), -1);
  // An equality test, so a stray extra style bit fails it as well as a missing one. The two flags
  // given to Create show up here as WS_VSCROLL and WS_TABSTOP on the control, and the next check
  // makes sure the scroll bar is not also put on the outer window.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)), WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL);
  EXPECT_EQ(GetWindowLongPtrW(browser.GetSafeHwnd(), GWL_STYLE) & WS_VSCROLL, 0);

  // Only the outer window is moved; the control two levels down must take the new 150 by 70 size
  // by itself.
  ASSERT_TRUE(MoveWindow(browser.GetSafeHwnd(), 0, 0, 150, 70, TRUE));
  RECT client{};
  GetClientRect(control, &client);
  EXPECT_EQ(client.right - client.left, 150);
  EXPECT_EQ(client.bottom - client.top, 70);

  browser.DestroyWindow();
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(m_sink->events.back(), "Destroy");
}

// One combination of creation flags and address, with the addresses the sink should hear of in
// order. The entry "page" stands for the server's real address, which is known only at run time.
struct BlankRow {
  const char* name;
  DWORD flags;
  bool blankAddress;
  std::vector<std::string> navigations;
};

class RkWebBrowserBlankTest : public RkWebBrowserTest, public testing::WithParamInterface<BlankRow> {};

TEST_P(RkWebBrowserBlankTest, APageComesAfterABlankPageUnlessTheFlagsSayOtherwise) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser, GetParam().flags);
  const std::u16string page = m_server.WideUrl("/page");
  ASSERT_EQ(browser.Navigate(GetParam().blankAddress ? u"About:BLANK" : page.c_str()), S_OK);
  // One completed document is awaited per expected navigation. If an unwanted blank page came
  // first, it would satisfy a wait for one but appear in the list as "about:blank" and fail the
  // comparison.
  ASSERT_TRUE(PumpUntilDocuments(static_cast<int>(GetParam().navigations.size())));
  std::vector<std::string> expected;
  for (const std::string& url : GetParam().navigations) expected.push_back(url == "page" ? Utf16ToUtf8(page) : url);
  EXPECT_EQ(Navigations(), expected);
}

// The last row asks for the blank page in mixed case: it must be recognised as blank whatever its
// case, so no second blank page precedes it, and be reported in the spelling it was given. The
// names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Flags, RkWebBrowserBlankTest,
                         testing::Values(BlankRow{"Plain", 0, false, {"about:blank", "page"}},
                                         BlankRow{"NoBlankMessages", RKWB_NO_BLANK_FIRST_MESSAGES, false, {"page"}},
                                         BlankRow{"NoBlank", RKWB_NO_BLANK_FIRST, false, {"page"}},
                                         BlankRow{"BlankItself", 0, true, {"About:BLANK"}}),
                         [](const testing::TestParamInfo<BlankRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserTest, ACompletedPageTellsSecurityTitleAndCompletion) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser, RKWB_NO_BLANK_FIRST);
  // Drops the "Create" entry so that the list below starts with the navigation.
  m_sink->events.clear();
  m_sink->documentCompleteAnswer = S_FALSE;
  const std::string page = m_server.Url("/page");
  ASSERT_EQ(browser.Navigate(Utf8ToUtf16(page).c_str()), S_OK);
  // Navigate returns before the sink hears anything; the events come once messages are pumped.
  EXPECT_TRUE(m_sink->events.empty());
  ASSERT_TRUE(PumpUntilDocuments(1));
  // The sink answers S_FALSE to DocumentComplete, and a second NavigateComplete for the same page
  // is expected after it. The wait ends once the document is counted, so that last event has to
  // arrive before the pump returns.
  EXPECT_EQ(m_sink->events,
            (std::vector<std::string>{"BeforeNavigate " + page, "NavigateComplete " + page, "Secure 0", "Title Page",
                                      "DocumentComplete " + page, "NavigateComplete " + page}));
}

TEST_F(RkWebBrowserTest, AnHttpsPageIsSecure) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html></html>", "text/html");
  });
  // Names the test server's certificate authority for the duration of the test, so its certificate
  // can be verified. It has to be in place before the navigation starts.
  webdialogtest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser, RKWB_NO_BLANK_FIRST);
  ASSERT_EQ(browser.Navigate(tls.WideUrl("/").c_str()), S_OK);
  ASSERT_TRUE(PumpUntilDocuments(1));
  EXPECT_NE(std::find(m_sink->events.begin(), m_sink->events.end(), "Secure 1"), m_sink->events.end());
  EXPECT_EQ(browser.GetLastNavigateError(), 0u);
}

TEST_F(RkWebBrowserTest, TheErrorStatusLastsUntilTheNextPageNavigation) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser);
  ASSERT_EQ(browser.Navigate(m_server.WideUrl("/missing").c_str()), S_OK);
  // With no flags a blank page precedes the requested one, so one Navigate completes two
  // documents. A page answered with 404 still completes, and the status is the HTTP code.
  ASSERT_TRUE(PumpUntilDocuments(2));
  EXPECT_EQ(browser.GetLastNavigateError(), 404u);
  // The blank page a closing owner shows leaves the status of the page.
  ASSERT_EQ(browser.NavigateBlank(), S_OK);
  ASSERT_TRUE(PumpUntilDocuments(3));
  EXPECT_EQ(browser.GetLastNavigateError(), 404u);
  ASSERT_EQ(browser.Navigate(m_server.WideUrl("/page").c_str()), S_OK);
  // The old 404 is cleared by the Navigate call itself, before any message is pumped.
  EXPECT_EQ(browser.GetLastNavigateError(), 0u);
  const std::u16string refused = u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(testsupport::UnusedPort())) + u"/";
  ASSERT_EQ(browser.Navigate(refused.c_str()), S_OK);
  // Seven is the three documents so far, two for /page and two for the refused address, each with
  // its blank page. The second Navigate is made before the first has loaded, yet both run to
  // completion.
  ASSERT_TRUE(PumpUntilDocuments(7));
  // A server that cannot be reached leaves a WinINet error code in the same value that otherwise
  // holds an HTTP status.
  EXPECT_EQ(browser.GetLastNavigateError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

TEST_F(RkWebBrowserTest, RequestsCarryTheWindowsAgentWhichBecomesTheProcesssAgent) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  // Set before Create, so the agent is in place by the time the control exists.
  browser.SetUserAgent(u"Host Window Agent/2.0");
  Create(browser, RKWB_NO_BLANK_FIRST);
  ASSERT_EQ(browser.Navigate(m_server.WideUrl("/page").c_str()), S_OK);
  ASSERT_TRUE(PumpUntilDocuments(1));
  ASSERT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(m_server.LastRequest().Header("User-Agent"), "Host Window Agent/2.0");
  // A count of one shows the agent replaces the default header instead of being sent beside it.
  EXPECT_EQ(m_server.LastRequest().HeaderCount("User-Agent"), 1u);
  EXPECT_EQ(platform::inet::ProcessUserAgent(), "Host Window Agent/2.0");
}

TEST_F(RkWebBrowserTest, DestroyingTheWindowTellsTheSinkOnceAndEndsTheEvents) {
  const CComPtr<CRkWebBrowser> window = CRkWebBrowser::New();
  CRkWebBrowser& browser = *window;
  Create(browser);
  ASSERT_EQ(browser.Navigate(m_server.WideUrl("/page").c_str()), S_OK);
  // The parent goes before any message is pumped, so the navigation accepted above is still
  // pending. It must be dropped: no navigation event reaches the sink and no request reaches the
  // server.
  DestroyWindow(m_parent);
  platform::PumpMessagesWhile([] { return false; }, 0);
  EXPECT_EQ(m_sink->events, (std::vector<std::string>{"Create", "Destroy"}));
  EXPECT_EQ(browser.GetSafeHwnd(), nullptr);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// The window holds a reference of its own while it is up, so it stays for its parent when its owners let go and
// its object goes with the last reference, whoever gives it back.
TEST_F(RkWebBrowserTest, OwnersAndTheWindowShareOneCountAndTheLastReleaseDeletes) {
  CComPtr<CRkWebBrowser> owner = CRkWebBrowser::New();
  Create(*owner);
  // A raw pointer that adds no reference. It stays valid after the owner lets go because the
  // window and identity still hold the object.
  CRkWebBrowser* browser = owner;
  const HWND window = browser->GetSafeHwnd();

  IUnknown* identity = nullptr;
  ASSERT_EQ(owner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  ASSERT_NE(identity, nullptr);
  CComPtr<IDocHostUIHandler> handler;
  ASSERT_EQ(identity->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)), S_OK);
  IUnknown* again = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
  // COM requires a query for IUnknown to give the same pointer whichever interface it starts from.
  EXPECT_EQ(again, identity);
  // The owner, the window, identity, handler and again.
  EXPECT_EQ(again->Release(), 4u);
  handler.Release();
  // Starts as a non-null value, so the check below can tell that a refused query really wrote
  // null.
  void* none = &none;
  EXPECT_EQ(owner->QueryInterface(IID_IRkNotifyEvents, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(owner->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);

  // Leaves two references, the window's and identity's. DestroyWindow gives back the window's, so
  // the final Release of identity must return 0; a leaked reference from any query above would
  // show there.
  owner.Release();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(m_sink->events, std::vector<std::string>{"Create"});
  browser->DestroyWindow();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(m_sink->events, (std::vector<std::string>{"Create", "Destroy"}));
  EXPECT_EQ(identity->Release(), 0u);
}

// An interface to ask the browser object for, and whether it should be answered.
struct InterfaceRow {
  const char* name;
  const IID* iid;
  bool answered;
};

class RkWebBrowserInterfaceTest : public RkWebBrowserTest, public testing::WithParamInterface<InterfaceRow> {};

// The window is a page host to whoever asks; its filter base is the internet session's, which is handed the class
// factory directly, so the window answers none of the filter's interfaces.
TEST_P(RkWebBrowserInterfaceTest, TheWindowAnswersOnlyItsPageHostInterfaces) {
  // Create is not called, so there is no window holding a reference and the count starts at one.
  CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
  void* object = &object;
  const HRESULT answer = browser->QueryInterface(*GetParam().iid, &object);
  if (!GetParam().answered) {
    EXPECT_EQ(answer, E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    return;
  }
  ASSERT_EQ(answer, S_OK);
  ASSERT_NE(object, nullptr);
  // Any COM interface begins with the IUnknown methods, so the pointer can be released without
  // knowing which interface it is. The query raised the count from one to two, and Release must
  // bring it back to one.
  auto* answered = static_cast<IUnknown*>(object);
  EXPECT_EQ(answered->Release(), 1u) << "the answer held one reference";
}

// The notification interface is refused because the window calls it on its sink and does not
// implement it for others.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, RkWebBrowserInterfaceTest,
    testing::Values(InterfaceRow{"Unknown", &IID_IUnknown, true},
                    InterfaceRow{"DocHostUIHandler", &IID_IDocHostUIHandler, true},
                    InterfaceRow{"OleCommandTarget", &IID_IOleCommandTarget, true},
                    InterfaceRow{"DocHostShowUI", &IID_IDocHostShowUI, true},
                    InterfaceRow{"InternetProtocolRoot", &IID_IInternetProtocolRoot, false},
                    InterfaceRow{"InternetProtocol", &IID_IInternetProtocol, false},
                    InterfaceRow{"InternetProtocolSink", &IID_IInternetProtocolSink, false},
                    InterfaceRow{"ClassFactory", &IID_IClassFactory, false},
                    InterfaceRow{"NotifyEvents", &IID_IRkNotifyEvents, false},
                    InterfaceRow{"OleWindow", &IID_IOleWindow, false},
                    InterfaceRow{"Dispatch", &IID_IDispatch, false}),
    [](const testing::TestParamInfo<InterfaceRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserTest, AWindowItsOwnersLetGoOfGoesWithItsParent) {
  CComPtr<CRkWebBrowser> owner = CRkWebBrowser::New();
  Create(*owner);
  ASSERT_EQ(owner->Navigate(m_server.WideUrl("/page").c_str()), S_OK);
  // Two documents, the blank page and /page, so the window goes down with a loaded page and not
  // with a pending navigation.
  ASSERT_TRUE(PumpUntilDocuments(2));
  // The handle is read while the owner still holds the object; afterwards the test has no pointer
  // left to ask.
  const HWND window = owner->GetSafeHwnd();
  owner.Release();
  ASSERT_TRUE(IsWindow(window));
  // The window's own reference is now the one known to the test, so destroying the parent has to
  // close the window and still tell the sink.
  DestroyWindow(m_parent);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(m_sink->events.back(), "Destroy");
}

}  // namespace
