// The browser window the central object makes for a host: its creation (a second one replaces the first, which
// closes), the events it passes on to the host's callbacks or answers itself, the names and sizes of caught
// responses, the transfer status on the test clock, and the services start page it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/browser/PageDriver.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/kernel/Clock.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkServicesUpdate.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/MenuTemplateWriter.h"
#include "support/ResourceBundleWriter.h"
#include "tests/qsa/core/RkQsaBrowserServicesHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::BrowserHost;
using Calls = std::vector<std::string>;

constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
// A bound on waits for the browser's pages; only a failure reaches it.
constexpr DWORD kPageBound = 20000;

// The using declarations make these members of the base public, so that tests can read the browser
// state and set the flags or the host page directly. It adds no behaviour of its own.
class BrowserQsa : public CRkQsa2 {
 public:
  BrowserQsa() : CRkQsa2(nullptr) {}
  using CRkQsa::m_Flags;
  using CRkQsa::m_HostBrowserUrl;
  using CRkQsa::m_LastError;
  using CRkQsa::m_MimeHeaderLines;
  using CRkQsa::m_pHostBrowser;
  using CRkQsa::m_pHostBrowserCallback;
  using CRkQsa::m_pHostBrowserControl;
};

// Converts to UTF-8 so that std::string searches work on the text and a failed check prints it
// readably.
std::string Narrow(const CString& text) { return Utf16ToUtf8(std::u16string(text.GetString())); }

TEST(RkQsaBrowserNames, AResponseNameIsOneBaseNameComponent) {
  // The rows show the rules: what follows the last backslash is kept, a slash in fName becomes a
  // dash, and a bare ".." is replaced by Temp.tmp. Without fName the last part of the path is the
  // name, its query cut off; a path that ends in a slash gives an empty name, which callers must
  // handle.
  const std::tuple<const char16_t*, const char16_t*> cases[] = {
      {u"http://h/get?fName=a.xml&fSize=12", u"a.xml"},
      {u"http://h/get?fName=..\\..\\win.ini", u"win.ini"},
      {u"http://h/get?fName=../../etc/passwd", u"..-..-etc-passwd"},
      {u"http://h/get?fName=..", u"Temp.tmp"},
      {u"http://h/get?fName=C:\\boot.ini", u"boot.ini"},
      {u"http://h/dir/file.zip?x=1", u"file.zip"},
      {u"http://h/dir/", u""},
  };
  for (const auto& [url, name] : cases) {
    EXPECT_EQ(std::u16string(CRkQsa::UrlFileName(url).GetString()), name) << Utf16ToUtf8(url);
  }
}

TEST(RkQsaBrowserNames, ASizeIsTheLeadingDigitsOfFSize) {
  // Reading stops at the first character that is no digit, so "12kb" gives 12 and "-5" gives 0.
  // The largest INT64 is still accepted; one more gives 0 instead of wrapping or being capped. A
  // missing, empty or unusable size is therefore the same 0, which the transfer status treats as
  // an unknown total.
  const std::tuple<const char16_t*, INT64> cases[] = {
      {u"http://h/get?fSize=1234", 1234},
      {u"http://h/get?a=1&fSize=77&b=2", 77},
      {u"http://h/get?fSize=12kb", 12},
      {u"http://h/get?fSize=-5", 0},
      {u"http://h/get?fSize=", 0},
      {u"http://h/get", 0},
      {u"http://h/get?fSize=9223372036854775807", 9223372036854775807LL},
      {u"http://h/get?fSize=9223372036854775808", 0},
      {u"http://h/get?fSize=99999999999999999999999", 0},
  };
  for (const auto& [url, size] : cases) EXPECT_EQ(CRkQsa::UrlSizeParameter(url), size) << Utf16ToUtf8(url);
}

TEST(RkQsaBrowserNames, AServicesPageIsAPlainHtmlName) {
  // The ending is compared without regard to case, and a percent sign is allowed, because a
  // default page name contains "%s".
  for (const char16_t* good : {u"index.htm", u"Start.HTML", u"reminder1%s.htm"}) {
    EXPECT_TRUE(CRkQsa::IsServicesPageName(good)) << Utf16ToUtf8(good);
  }
  // Each name breaks the rule in its own way: empty, a parent folder with either separator, a
  // subfolder, a drive, a wrong ending, an html ending that is not the last one, two dots in a
  // row, and a control character.
  for (const char16_t* bad : {u"", u"../outside.htm", u"..\\outside.htm", u"sub/page.html", u"C:\\x.htm", u"tool.exe",
                              u"page.htm.exe", u"a..htm", u"tab\t.htm"}) {
    EXPECT_FALSE(CRkQsa::IsServicesPageName(bad)) << Utf16ToUtf8(bad);
  }
}

// Joins the tested object, the recording host, a parent window and a local HTTP server. Tests play
// both sides of the object: through Browser they act as the host that drives it, through Events,
// Mime and Menu as the browser window that reports to it. What the object makes of a report is
// then read from m_host.calls or from its own members.
class RkQsaBrowserServicesTest : public rkqsatest::AppFixture {
 protected:
  RkQsaBrowserServicesTest() {
    // A class name can be registered once in a process, while the fixture is built anew for each
    // test. The static makes the registration run for the first test and keeps its result for the
    // others.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = u"RkQsaBrowserServicesParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    m_parent = CreateWindowExW(0, u"RkQsaBrowserServicesParent", u"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    // The object starts with one reference, which belongs to the fixture and is given back in the
    // destructor.
    m_object = new BrowserQsa();
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Page</title></head><body>page</body></html>", "text/html");
    });
  }
  ~RkQsaBrowserServicesTest() override {
    // A test that releases the object itself must set m_object to null, or it would be released
    // twice here.
    if (m_object != nullptr) {
      // Expecting exactly 0 makes a test fail here when it left a reference behind, even if it
      // checks no counts itself.
      EXPECT_EQ(m_object->Release(), 0u);
    }
    // The parent goes after the object, so the object closes its browser while the parent window
    // still exists.
    if (IsWindow(m_parent)) DestroyWindow(m_parent);
    // Checked last, because the object may hold the host's callback until its own final release.
    EXPECT_EQ(m_host.refs, 0);
  }

  // These four accessors cast instead of querying, so they take no reference and their results
  // must not be released.
  IRkQsa_WebBrowserEx* Browser() { return static_cast<IRkQsa_WebBrowserEx*>(m_object); }
  IRkNotifyEvents* Events() { return static_cast<IRkNotifyEvents*>(m_object); }
  IRkNotifyMimeEvents2* Mime() { return static_cast<IRkNotifyMimeEvents2*>(m_object); }
  IRkNotifyExtendedMenuEvents* Menu() { return static_cast<IRkNotifyExtendedMenuEvents*>(m_object); }

  HRESULT Create() {
    const RECT rect{0, 0, 300, 200};
    // Uses flags 0; a test that needs other flags calls CreateBrowser itself.
    return Browser()->CreateBrowser(m_host.Unknown(), m_parent, &rect, u"hostbrowser", 0);
  }
  // Pumps until the host was told of an event call whose line contains part.
  bool PumpUntilCall(const std::string& event, const std::string& part) {
    const auto seen = [&] {
      // All recorded lines are searched, including those from before the wait. A test that expects
      // a repeated event has to clear m_host.calls first, or the old line ends the wait at once.
      // An empty part accepts any line of the event.
      for (const std::string& call : m_host.CallsOf(event)) {
        if (call.find(part) != std::string::npos) return true;
      }
      return false;
    };
    // The pump runs while its condition holds, hence the negation. Reaching the bound gives false,
    // not an endless wait.
    return platform::PumpMessagesWhile([&] { return !seen(); }, kPageBound) == platform::PumpResult::kConditionMet;
  }
  // Pumps until the host browser completed a page whose address contains part.
  bool PumpUntilShown(const std::string& part) {
    // Looks at the address the object keeps and not at the host's calls, so it also works while
    // the host offers no events. A part that already matches the page shown before returns at
    // once.
    return platform::PumpMessagesWhile(
               [&] { return Narrow(m_object->m_HostBrowserUrl).find(part) == std::string::npos; }, kPageBound) ==
           platform::PumpResult::kConditionMet;
  }

  HWND m_parent = nullptr;
  // Held by value, so it outlives the object, which is released in the destructor's body before
  // the members are destroyed.
  BrowserHost m_host;
  BrowserQsa* m_object = nullptr;
  testsupport::HttpTestServer m_server;
};

TEST_F(RkQsaBrowserServicesTest, WithoutABrowserEveryOperationAnswersAsAHostExpects) {
  const RECT rect{0, 0, 10, 10};
  int reserved = 0;
  TExtendedMenuInfo menu{};
  menu.cbSize = sizeof menu;
  // One argument is missing in each of these three calls, so each check is seen on its own.
  EXPECT_EQ(Browser()->CreateBrowser(nullptr, m_parent, &rect, u"b", 0), E_INVALIDARG);
  EXPECT_EQ(Browser()->CreateBrowser(m_host.Unknown(), nullptr, &rect, u"b", 0), E_INVALIDARG);
  EXPECT_EQ(Browser()->CreateBrowser(m_host.Unknown(), m_parent, nullptr, u"b", 0), E_INVALIDARG);
  // A null page name is a wrong argument, while an empty one is a valid request for the start
  // page, which here fails for want of a browser.
  EXPECT_EQ(Browser()->ShowServicesPage(nullptr), E_INVALIDARG);
  EXPECT_EQ(Browser()->ShowServicesPage(u""), E_FAIL);
  EXPECT_EQ(Browser()->ShowServicesPage(u"http://127.0.0.1/"), E_FAIL);
  EXPECT_EQ(Browser()->RegisterMimeFilter(u"text/xml", u"http"), E_FAIL);
  EXPECT_EQ(Browser()->RegisterDefaultMimeFilter(), E_FAIL);
  EXPECT_EQ(Browser()->UnregisterMimeFilter(), E_FAIL);
  EXPECT_EQ(Browser()->SetContextMenuFlags(&reserved, 0x20), E_FAIL);
  EXPECT_EQ(Browser()->SetExtendedContextMenu(&reserved, &menu), E_FAIL);
  // Destroying without a browser succeeds, so callers may clean up without asking first.
  EXPECT_EQ(Browser()->DestroyBrowser(), S_OK);
  // The refused creations must not leave the host's callback held; the destructor's check of refs
  // relies on this too.
  EXPECT_EQ(m_object->m_pHostBrowserCallback, nullptr);
  EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(RkQsaBrowserServicesTest, TheBrowserInterfacesAreOnePartAnsweredInOrder) {
  void* base = nullptr;
  void* extended = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IRkQsa_WebBrowser, &base), S_OK);
  ASSERT_EQ(m_object->QueryInterface(IID_IRkQsa_WebBrowserEx, &extended), S_OK);
  // The extended interface is answered with the same address as its base, so a caller may hold
  // either.
  EXPECT_EQ(base, extended);
  EXPECT_EQ(base, static_cast<void*>(Browser()));
  void* events = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IRkNotifyEvents, &events), S_OK);
  EXPECT_EQ(events, static_cast<void*>(Events()));
  void* menu = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IRkNotifyExtendedMenuEvents, &menu), S_OK);
  EXPECT_EQ(menu, static_cast<void*>(Menu()));
  // One reference of the fixture plus one for each of the four successful queries makes 5. The
  // four releases bring it back to 1 for the destructor.
  EXPECT_EQ(rkqsatest::RefCount(Browser()), 5);
  for (int i = 0; i < 4; ++i) m_object->Release();
}

TEST_F(RkQsaBrowserServicesTest, ASecondBrowserReplacesTheFirstWhichCloses) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(m_host.createdWindows.size(), 1u);
  const HWND first = m_host.createdWindows[0];
  EXPECT_TRUE(IsWindow(first));
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(m_host.createdWindows.size(), 2u);
  // The first window is already gone when the second CreateBrowser returns.
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(m_host.createdWindows[1]));
  // The order matters: the host hears of the end of the first browser before the creation of the
  // second, so it never has two at a time.
  EXPECT_EQ(m_host.calls, (Calls{"Create", "Destroy", "Create"}));
  EXPECT_EQ(m_host.refs, 1) << "the host's callback is held once";
  EXPECT_EQ(Browser()->DestroyBrowser(), S_OK);
  // The handle stays in createdWindows after the window is gone, which allows this check.
  EXPECT_FALSE(IsWindow(m_host.createdWindows[1]));
  EXPECT_EQ(m_object->m_pHostBrowser, nullptr);
  EXPECT_EQ(rkqsatest::RefCount(Browser()), 1) << "the window let its sink go";
}

TEST_F(RkQsaBrowserServicesTest, TheObjectsLastReleaseClosesTheBrowserAndLetsTheHostGo) {
  ASSERT_EQ(Create(), S_OK);
  // Taken beforehand, since the object can no longer be asked for its window after the release.
  // The at call throws if no window was reported.
  const HWND window = m_host.createdWindows.at(0);
  EXPECT_EQ(m_object->Release(), 0u) << "the window holds no reference on the object";
  // Keeps the destructor from releasing a deleted object. It still checks that the host's count is
  // back at 0.
  m_object = nullptr;
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(RkQsaBrowserServicesTest, APageShownReachesTheHostsEventsAndIsKeptAsTheHostPage) {
  ASSERT_EQ(Create(), S_OK);
  const std::u16string page = m_server.WideUrl("/page?x=1");
  ASSERT_EQ(Browser()->ShowServicesPage(page.c_str()), S_OK);
  ASSERT_TRUE(PumpUntilShown("/page?x=1"));
  // The last line of each kind is compared, so navigations before this page do not matter. Reading
  // back needs at least one such line, which is why the wait above is an assertion that ends the
  // test.
  EXPECT_EQ(m_host.CallsOf("BeforeNavigate").back(), "BeforeNavigate " + m_server.Url("/page?x=1"));
  EXPECT_EQ(m_host.CallsOf("NavigateComplete").back(), "NavigateComplete " + m_server.Url("/page?x=1"));
  // The local server speaks plain http, so the page is reported as not secure.
  EXPECT_EQ(m_host.CallsOf("Secure").back(), "Secure 0");
  // The kept address is the full one, query included. Names for caught responses are later built
  // from it.
  EXPECT_EQ(std::u16string(m_object->m_HostBrowserUrl.GetString()), page);
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, TheSecretsOfTheHostsPagesNeverReachTheLog) {
  // The level is raised first, so that debug lines are captured as well; a secret in one of them
  // would otherwise go unnoticed.
  m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
  // Takes out and drops the lines written so far, so those examined below come from this test.
  settingstest::TakeRingLines(m_app);
  ASSERT_EQ(Create(), S_OK);
  // The secrets sit in two places, a path parameter after the semicolon and the query, since
  // cutting the query alone would still leave the session in the path.
  const std::u16string page = m_server.WideUrl("/page;jsessionid=S3SS10N?sid=S1D0NE&password=hunter2");
  ASSERT_EQ(Browser()->ShowServicesPage(page.c_str()), S_OK);
  // Finding "hunter2" here shows that the object keeps the full address for its own use; the rule
  // concerns what is logged.
  ASSERT_TRUE(PumpUntilShown("hunter2"));
  // The caught responses pass their addresses through other methods than the page does, so these
  // are called with a secret of their own.
  Mime()->NotifyTransferStart(u"http://127.0.0.1/get?fSize=3&token=T0K3N", 0, nullptr);
  Mime()->NotifyResponseStart(u"http://127.0.0.1/get?fSize=3&token=T0K3N");
  const BYTE bytes[] = {'a', 'b', 'c'};
  Mime()->NotifyData(u"http://127.0.0.1/get?token=T0K3N", bytes, 3);
  Browser()->DestroyBrowser();
  const std::vector<std::u16string> lines = settingstest::TakeRingLines(m_app);
  // Without this check the loop below would also pass on an empty log. The line found proves that
  // addresses were being logged.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::u16string& line) {
    return line.find(u"NotifyNavigateComplete(URL: ") != line.npos;
  }));
  for (const std::u16string& line : lines) {
    for (const char16_t* secret : {u"S3SS10N", u"S1D0NE", u"hunter2", u"T0K3N"}) {
      EXPECT_EQ(line.find(secret), std::u16string::npos) << Utf16ToUtf8(line);
    }
  }
}

TEST_F(RkQsaBrowserServicesTest, EventsGoToTheHostOrGetTheDefaultAnswers) {
  // The values differ from what the object answers by itself, and 7 is neither S_OK nor a usual
  // failure, so seeing them returned shows that the host's result passes through unchanged.
  m_host.answers = {{"Secure", S_FALSE},   {"WindowClosing", S_FALSE}, {"StatusText", E_FAIL},
                    {"Progress", S_FALSE}, {"MenuCommand", 7},         {"MenuItemState", E_FAIL}};
  ASSERT_EQ(Create(), S_OK);
  CComBSTR text(u"Lade...");
  EXPECT_EQ(Events()->NotifySecure(TRUE), S_FALSE);
  EXPECT_EQ(Events()->NotifyWindowClosing(), S_FALSE);
  EXPECT_EQ(Events()->NotifyStatusText(text), E_FAIL);
  EXPECT_EQ(Events()->NotifyProgress(3, 10), S_FALSE);
  EXPECT_EQ(Menu()->NotifyMenuCommand(40, nullptr), 7);
  EXPECT_EQ(Menu()->NotifyMenuItemState(41, nullptr), E_FAIL);
  // The host has no callback for the title or the completed document, so the object answers these
  // two itself.
  EXPECT_EQ(Events()->NotifyTitle(text), S_OK);
  EXPECT_EQ(Events()->NotifyDocumentComplete(nullptr), S_FALSE);
  EXPECT_EQ(m_host.CallsOf("Secure").back(), "Secure 1");
  EXPECT_EQ(m_host.CallsOf("StatusText").back(), "StatusText Lade...");
  EXPECT_EQ(m_host.CallsOf("Progress").back(), "Progress 3/10");
  EXPECT_EQ(m_host.CallsOf("Menu"), (Calls{"MenuCommand 40", "MenuItemState 41"}));

  // Withdrawn while the browser lives. The changed answers below show that the object asks the
  // host again for its interfaces and does not rely on those it got at creation.
  m_host.offersWindow = false;
  m_host.offersEvents = false;
  CComVariant none;
  EXPECT_EQ(Events()->NotifySecure(TRUE), E_FAIL);
  EXPECT_EQ(Events()->NotifyWindowClosing(), E_FAIL);
  EXPECT_EQ(Events()->NotifyDestroy(m_parent), E_FAIL);
  // Status text and progress are mere notices, so they succeed with nobody listening, whereas the
  // three window events above report failure.
  EXPECT_EQ(Events()->NotifyStatusText(text), S_OK);
  EXPECT_EQ(Events()->NotifyProgress(3, 10), S_OK);
  // A null address is refused, but an empty variant in the next line is let through. On completion
  // the same empty variant fails, as there is no address to keep.
  EXPECT_EQ(Events()->NotifyBeforeNavigate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(Events()->NotifyBeforeNavigate(&none, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Events()->NotifyNavigateComplete(&none), E_FAIL) << "an empty address";
  // E_NOTIMPL instead of E_FAIL tells the menu's caller that no host handles the command.
  EXPECT_EQ(Menu()->NotifyMenuCommand(40, nullptr), E_NOTIMPL);
  EXPECT_EQ(Menu()->NotifyMenuItemState(41, nullptr), E_NOTIMPL);
  EXPECT_EQ(Events()->NotifyCreate(nullptr, nullptr), E_FAIL);
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, WithoutTheHostsEventsANewWindowOpensInTheHostsBrowser) {
  ASSERT_EQ(Create(), S_OK);
  // Switched off after the creation, so that a browser exists which can take over the new window's
  // page.
  m_host.offersEvents = false;
  const std::u16string page = m_server.WideUrl("/page?new=1");
  CComBSTR opener(u"http://127.0.0.1/");
  CComBSTR address(page.c_str());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EXPECT_EQ(Events()->NotifyNewWindow(opener, address, &cancel), S_OK);
  // The new window is cancelled because the existing browser loads its address instead; without
  // the cancel the page would open twice.
  EXPECT_EQ(cancel, VARIANT_TRUE);
  // Navigation is asynchronous, so the address is awaited. The whole address is compared, not a
  // part.
  ASSERT_TRUE(platform::PumpMessagesWhile([&] { return m_object->m_HostBrowserUrl != page.c_str(); }, kPageBound) ==
              platform::PumpResult::kConditionMet);
  // With the events offered again, the host is asked and its answer returned, and the line holds
  // the opener first and then the address.
  m_host.offersEvents = true;
  EXPECT_EQ(Events()->NotifyNewWindow(opener, address, &cancel), S_OK);
  EXPECT_EQ(m_host.CallsOf("NewWindow").back(), "NewWindow http://127.0.0.1/ " + Utf16ToUtf8(page));
  Browser()->DestroyBrowser();
  // With neither the host's events nor a browser, no way is left to show the page, so the call
  // fails.
  m_host.offersEvents = false;
  EXPECT_EQ(Events()->NotifyNewWindow(opener, address, nullptr), E_FAIL) << "no browser to open it in";
}

// A caught response: its name from the header lines or the address, the host page it belongs to.
TEST_F(RkQsaBrowserServicesTest, ACaughtResponseIsNamedForTheHostsMimeAndWindowCallbacks) {
  ASSERT_EQ(Create(), S_OK);
  const std::string hostPage = m_server.Url("/page");
  // Data is named as if it lay below the host's page: page address without its query, a slash,
  // then the response's name. For a.xml this gives the address of /page followed by /a.xml.
  const std::string folder = hostPage + "/";
  // Each row holds the address, an optional header line, the expected name and size at the start,
  // and the expected name of the data. The /dir/ row has no name of its own: the start reports the
  // bare folder and size 0, the data its own address. In the last row the header's file name beats
  // fName, is trimmed, and has its slash turned into a dash.
  const std::tuple<const char16_t*, const char16_t*, std::string, std::string> cases[] = {
      {u"http://127.0.0.1/get?fName=a.xml&fSize=12", nullptr, "a.xml 12", folder + "a.xml"},
      {u"http://127.0.0.1/get?fName=..\\..\\x.xml", nullptr, "x.xml 0", folder + "x.xml"},
      {u"http://127.0.0.1/get?fName=../x.xml&fSize=5", nullptr, "..-x.xml 5", folder + "..-x.xml"},
      {u"http://127.0.0.1/get?fName=..", nullptr, "Temp.tmp 0", folder + "Temp.tmp"},
      {u"http://127.0.0.1/dir/", nullptr, folder + " 0", "http://127.0.0.1/dir/"},
      {u"http://127.0.0.1/get?fName=a.xml", u"Content-Disposition: attachment; filename= ../b.bin ", "..-b.bin 0",
       folder + "..-b.bin"},
  };
  for (const auto& [url, header, started, data] : cases) {
    // Set directly, which spares loading a page for each row. The "?session=1" is there to show
    // that the query of the host's page is dropped from the names.
    m_object->m_HostBrowserUrl = CString(Utf8ToUtf16(hostPage + "?session=1").c_str());
    m_host.calls.clear();
    CStringArray lines;
    if (header != nullptr) lines.Add(header);
    // Has to come before the response start, since it hands over the header lines from which the
    // name is taken.
    Mime()->NotifyTransferStart(url, 0, &lines);
    EXPECT_EQ(Mime()->NotifyResponseStart(url), S_OK);
    // The array has no ending zero, so a host that read beyond the given 4 bytes would record a
    // different text.
    const BYTE bytes[] = {'<', 'x', '/', '>'};
    EXPECT_EQ(Mime()->NotifyData(url, bytes, 4), S_OK);
    EXPECT_EQ(m_host.CallsOf("ResponseStart"), Calls{"ResponseStart " + started}) << Utf16ToUtf8(url);
    // "Data" is a prefix that would match DataChunk lines too; no chunk is sent here, so exactly
    // one line is expected.
    EXPECT_EQ(m_host.CallsOf("Data"), Calls{"Data " + data + " <x/>"}) << Utf16ToUtf8(url);
    // Lines left over would name the next response after this one's header.
    EXPECT_EQ(m_object->m_MimeHeaderLines.GetSize(), 0) << "the end of the response forgets its header lines";
  }
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, TheHostsMimeAnswersArePassedOnAndTheirAbsenceAnswered) {
  // The "Data" key does not affect chunks: answers are found by the whole line or the exact name,
  // not by prefix.
  m_host.answers = {
      {"ResponseStart", E_NOTIMPL}, {"DataChunk", E_FAIL}, {"TerminateReport", S_FALSE}, {"Data", E_FAIL}};
  ASSERT_EQ(Create(), S_OK);
  const BYTE bytes[] = {'a', 'b'};
  EXPECT_EQ(Mime()->NotifyResponseStart(u"http://127.0.0.1/get"), E_NOTIMPL);
  EXPECT_EQ(Mime()->NotifyDataChunk(bytes, 2), E_FAIL);
  EXPECT_EQ(Mime()->NotifyTerminateReport(FALSE), S_FALSE);
  EXPECT_EQ(Mime()->NotifyResponseComplete(), S_FALSE);
  EXPECT_EQ(Mime()->NotifyData(u"http://127.0.0.1/get?fName=a", bytes, 2), E_FAIL);
  EXPECT_EQ(Mime()->NotifyResultDocument(u"http://127.0.0.1/get", nullptr), S_OK);
  EXPECT_EQ(m_host.CallsOf("DataChunk"), Calls{"DataChunk ab"});

  // The window interface is withdrawn as well, because data is delivered through it and not
  // through the MIME interface.
  m_host.offersMime = false;
  m_host.offersWindow = false;
  EXPECT_EQ(Mime()->NotifyResponseStart(u"http://127.0.0.1/get"), E_NOTIMPL);
  EXPECT_EQ(Mime()->NotifyDataChunk(bytes, 2), E_NOTIMPL);
  EXPECT_EQ(Mime()->NotifyResponseComplete(), E_NOTIMPL);
  // With no host, the end of the report and the data count as handled, while the start, the chunks
  // and the completion answer E_NOTIMPL.
  EXPECT_EQ(Mime()->NotifyTerminateReport(TRUE), S_OK);
  EXPECT_EQ(Mime()->NotifyData(u"http://127.0.0.1/get", bytes, 2), S_OK);
  Browser()->DestroyBrowser();
}

// The transfer status on the test clock: nothing before the callback interval has passed, the share only with a
// known total.
TEST_F(RkQsaBrowserServicesTest, TheTransferStatusFollowsTheClockAndShowsAShareOnlyOfAKnownTotal) {
  ASSERT_EQ(Create(), S_OK);
  // Time stands still unless Advance is called, so the elapsed time in the status text is exact
  // and does not depend on the speed of the machine.
  platform::TestClock clock(SYSTEMTIME{2026, 3, 0, 2, 10, 0, 0, 0}, 1000000);
  const CString url = u"http://127.0.0.1/get?fName=big.bin&fSize=4096";
  m_host.calls.clear();
  EXPECT_EQ(Mime()->NotifyTransferStart(url, 0, nullptr), S_OK);
  // The status is opened with a maximum of 100 whatever the size of the file, so later positions
  // are percentages.
  EXPECT_EQ(m_host.calls, Calls{"OpenStatus 100"});
  EXPECT_EQ(Mime()->NotifyTransferProgress(url, 1024, 0), S_OK);
  // 250 ms are still inside the interval, so neither this progress call nor the one at 0 ms
  // reaches the host.
  clock.Advance(250);
  EXPECT_EQ(Mime()->NotifyTransferProgress(url, 1024, 0), S_OK);
  EXPECT_EQ(m_host.calls, Calls{"OpenStatus 100"}) << "not before the interval has passed";
  clock.Advance(1750);
  // 2000 ms have passed in all and 2048 of 4096 bytes are here. That is 50 percent, at 1024 bytes
  // a second, and the remaining 2048 bytes need 2 more seconds. The total comes from fSize, as the
  // call itself passes 0.
  EXPECT_EQ(Mime()->NotifyTransferProgress(url, 2048, 0), S_OK);
  EXPECT_EQ(m_host.calls, (Calls{"OpenStatus 100", "SetAddInfo Datei-Übertragung (big.bin 2 KB von 4 KB; 00:00:02) ...",
                                 "SetStatus 50"}));

  m_host.calls.clear();
  // Neither the address nor the calls give a size, so the total stays 0. The host gets the text
  // but no SetStatus, for no share can be computed from it.
  const CString unknown = u"http://127.0.0.1/get?fName=open.bin";
  EXPECT_EQ(Mime()->NotifyTransferStart(unknown, 0, nullptr), S_OK);
  clock.Advance(1000);
  EXPECT_EQ(Mime()->NotifyTransferProgress(unknown, 2048, 0), S_OK);
  EXPECT_EQ(m_host.calls, (Calls{"OpenStatus 100", "SetAddInfo Datei-Übertragung (open.bin 2 KB von 0; 00:00:00) ..."}))
      << "a total of 0 gives no share and no time left";

  m_host.calls.clear();
  // 2048 bytes of an announced 1024 give 200 percent; the share is not capped at 100, so a host
  // must accept more than the opened maximum. A remaining amount below zero shows as 00:00:00. The
  // text also shows that 1024 itself is still written in bytes, while 2048 becomes 2 KB.
  const CString small = u"http://127.0.0.1/get?fName=small.bin&fSize=1024";
  EXPECT_EQ(Mime()->NotifyTransferStart(small, 0, nullptr), S_OK);
  clock.Advance(1000);
  EXPECT_EQ(Mime()->NotifyTransferProgress(small, 2048, 0), S_OK);
  EXPECT_EQ(m_host.calls, (Calls{"OpenStatus 100", "SetAddInfo Datei-Übertragung (small.bin 2 KB von 1024; 00:00:00) ...",
                                 "SetStatus 200"}))
      << "a total passed still gives its share, and no time left";
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, TheEndOfATransferClosesTheStatusAndLoadsTheHostPageAgain) {
  ASSERT_EQ(Create(), S_OK);
  const std::u16string page = m_server.WideUrl("/page");
  ASSERT_EQ(Browser()->ShowServicesPage(page.c_str()), S_OK);
  ASSERT_TRUE(PumpUntilShown("/page"));
  // Read after the page was shown, so that its first request is already counted and the difference
  // below is the reload alone.
  const size_t requests = m_server.RequestCount();
  // Needed for the wait below, which would otherwise find the NavigateComplete line of the first
  // load and end before the reload.
  m_host.calls.clear();
  EXPECT_EQ(Mime()->NotifyTransferStart(u"http://127.0.0.1/get", 10, nullptr), S_OK);
  EXPECT_EQ(Mime()->NotifyTerminateReport(TRUE), S_OK);
  ASSERT_TRUE(PumpUntilCall("NavigateComplete", "/page"));
  EXPECT_EQ(m_host.CallsOf("OpenStatus").size(), 1u);
  // An empty text is recorded as the bare name, so this is the text of the status being blanked,
  // done once.
  EXPECT_EQ(m_host.CallsOf("SetAddInfo"), Calls{"SetAddInfo"});
  EXPECT_EQ(m_host.CallsOf("CloseStatus").size(), 1u);
  EXPECT_EQ(m_host.CallsOf("TerminateReport").size(), 1u);
  EXPECT_EQ(m_server.RequestCount(), requests + 1) << "the page was loaded again";
  m_host.offersStatus = false;
  // A transfer start without the status callback reports failure, as there is nothing to open.
  EXPECT_EQ(Mime()->NotifyTransferStart(u"http://127.0.0.1/get", 10, nullptr), E_FAIL);
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, ContextMenuFlagsSwitchOnTheirKindsAlone) {
  // One element for each kind of target, with ids by which the page driver finds them.
  m_server.Get("/kinds", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<html><body><a id='link' href='/page'>link</a><img id='pic' src='/none.png'>"
        "<table id='grid'><tr><td>cell</td></tr></table></body></html>",
        "text/html");
  });
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Browser()->ShowServicesPage(m_server.WideUrl("/kinds").c_str()), S_OK);
  ASSERT_TRUE(PumpUntilShown("/kinds"));
  // Made after the page was shown, since the clicks need its elements. In this test a click gives
  // true when a menu came up.
  platform::browser::PageDriver page(m_object->m_pHostBrowserControl);
  EXPECT_TRUE(page.RightClick(u"link"));
  EXPECT_FALSE(page.RightClick(u"pic")) << "by default only links and selected text have a menu";
  int reserved = 0;
  // Three refused calls: no first argument, no bits at all, and a bit that stands for no accepted
  // kind. The next click proves that none of them changed the setting.
  EXPECT_EQ(Browser()->SetContextMenuFlags(nullptr, 0x20), E_FAIL);
  EXPECT_EQ(Browser()->SetContextMenuFlags(&reserved, 0), E_FAIL);
  EXPECT_EQ(Browser()->SetContextMenuFlags(&reserved, 0x8), E_FAIL);
  EXPECT_TRUE(page.RightClick(u"link")) << "a refused call leaves the kinds as they are";
  EXPECT_EQ(Browser()->SetContextMenuFlags(&reserved, 0x20), S_OK);
  EXPECT_TRUE(page.RightClick(u"pic"));
  EXPECT_TRUE(page.RightClick(u"grid")) << "the image bit also switches on the table menu";
  // The flags replace the earlier kinds and are not added to them, so links lose the menu they had
  // by default.
  EXPECT_FALSE(page.RightClick(u"link"));
  EXPECT_FALSE(page.RightClick(u"grid", true));
  // Another replacement: links get their menu back and images lose theirs.
  EXPECT_EQ(Browser()->SetContextMenuFlags(&reserved, 0x180), S_OK);
  EXPECT_TRUE(page.RightClick(u"link"));
  EXPECT_FALSE(page.RightClick(u"pic"));
  Browser()->DestroyBrowser();
}

TEST_F(RkQsaBrowserServicesTest, AMenuRecordMustBeWholeAndNameAMenu) {
  ASSERT_EQ(Create(), S_OK);
  int reserved = 0;
  TExtendedMenuInfo menu{};
  // One byte short of the record's 272, with the other fields filled, so the size is what gets it
  // refused.
  menu.cbSize = sizeof menu - 1;
  menu.module = AfxGetInstanceHandle();
  menu.menuId = 1;
  EXPECT_EQ(Browser()->SetExtendedContextMenu(&reserved, nullptr), E_FAIL);
  EXPECT_EQ(Browser()->SetExtendedContextMenu(nullptr, &menu), E_FAIL);
  {
    // The capture covers this block alone, so the text found belongs to this one call.
    httpfiletest::CapturedLog log;
    EXPECT_EQ(Browser()->SetExtendedContextMenu(&reserved, &menu), E_FAIL) << "271 bytes";
    EXPECT_NE(log.TakeText().find(u"a menu record of 271 bytes is refused"), std::u16string::npos);
  }
  // The size is right from here on, which leaves the missing menu id as the reason for the
  // refusal.
  menu.cbSize = sizeof menu;
  menu.menuId = 0;
  EXPECT_EQ(Browser()->SetExtendedContextMenu(&reserved, &menu), E_FAIL) << "no menu";
  menu.menuId = 1;
  // Fills the caption to its last character and leaves no room for a terminator. The object has to
  // bound its own read, and it accepts the record.
  for (int i = 0; i < kExtendedMenuCaptionChars; ++i) menu.caption[i] = u'M';
  EXPECT_EQ(Browser()->SetExtendedContextMenu(&reserved, &menu), S_OK) << "an unterminated caption is cut";
  Browser()->DestroyBrowser();
}

// The host's menu, alone in the context menu: its item states and its commands reach the host's events.
TEST_F(RkQsaBrowserServicesTest, TheHostsMenuAsksTheHostForItemStatesAndCommands) {
  std::filesystem::create_directories(m_root.DriveC());
  // One popup with two items. Their ids 501 and 502 come back in the host's calls and in the
  // responder below.
  const std::string menu =
      testsupport::MenuTemplateBytes({{0, u"Host", 0, {{501, u"Teilen", 0, {}}, {502, u"Drucken", 0, {}}}}});
  // Written through the Linux path of drive C and loaded below by its Windows path. The 300 is the
  // id the menu record names later.
  testsupport::WriteBytes(m_root.DriveC() + "/hostmenu.dll", testsupport::BundleBytes({{4, 300, 0, menu}}));
  const HMODULE module = LoadLibraryW(u"C:\\hostmenu.dll");
  ASSERT_NE(module, nullptr);
  m_server.Get("/menu", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body><a id='link' href='/page'>link</a></body></html>", "text/html");
  });
  const RECT rect{0, 0, 300, 200};
  // Calls CreateBrowser directly because Create passes no flags, and the host's menu is to stand
  // alone here.
  ASSERT_EQ(Browser()->CreateBrowser(m_host.Unknown(), m_parent, &rect, u"hostbrowser", RKWB_HOST_MENU_ONLY), S_OK);
  int reserved = 0;
  TExtendedMenuInfo record{};
  record.cbSize = sizeof record;
  record.module = module;
  record.menuId = 300;
  ASSERT_EQ(Browser()->SetExtendedContextMenu(&reserved, &record), S_OK);
  ASSERT_EQ(Browser()->ShowServicesPage(m_server.WideUrl("/menu").c_str()), S_OK);
  ASSERT_TRUE(PumpUntilShown("/menu"));
  // The key is the whole line, so item 502 alone is refused; 501 gets the default S_OK and stays
  // enabled.
  m_host.answers = {{"MenuItemState 502", E_FAIL}};
  std::vector<bool> enabled;
  // Stands in for the user: it notes which items are enabled as the menu appears and then picks
  // 501. A missing item counts as disabled.
  const platform::MenuResponder previous = platform::SetMenuResponder([&](const platform::ShownMenu& shown) {
    for (UINT id : {501u, 502u}) {
      const platform::ShownMenuItem* item = platform::FindShownMenuItem(shown.items, id);
      enabled.push_back(item != nullptr && item->IsEnabled());
    }
    return 501u;
  });
  platform::browser::PageDriver page(m_object->m_pHostBrowserControl);
  // The host answers S_OK to the command, which the click reports as false. The S_FALSE set next
  // turns the result to true, so the host's answer decides it.
  EXPECT_FALSE(page.RightClick(u"link")) << "the host took its command";
  m_host.answers["MenuCommand"] = S_FALSE;
  EXPECT_TRUE(page.RightClick(u"link")) << "the host's answer is the menu's";
  // Put back before the test ends, because the lambda refers to the local vector enabled.
  platform::SetMenuResponder(previous);
  // Two clicks with two items each give four entries, and likewise four MenuItemState calls: the
  // host is asked anew each time the menu opens.
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false})) << "the host greyed its second item";
  EXPECT_EQ(m_host.CallsOf("MenuCommand"), (Calls{"MenuCommand 501", "MenuCommand 501"}));
  EXPECT_EQ(m_host.CallsOf("MenuItemState").size(), 4u);
  Browser()->DestroyBrowser();
  // Freed after the browser is destroyed, since the menu record given to the browser names this
  // module.
  FreeLibrary(module);
}

// The filter the host registers on its browser window catches the answers of its types and ends with the window.
TEST_F(RkQsaBrowserServicesTest, TheHostsFilterCatchesItsTypesAndEndsWithItsBrowser) {
  m_server.Get("/get", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<answer/>", "application/x-host");
  });
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Browser()->ShowServicesPage(m_server.WideUrl("/page").c_str()), S_OK);
  ASSERT_TRUE(PumpUntilShown("/page"));
  // Ending a registration that does not exist is a failure, unlike destroying a browser that does
  // not exist.
  EXPECT_EQ(Browser()->UnregisterMimeFilter(), E_FAIL) << "nothing registered yet";
  // The two refused calls must leave nothing registered, or the valid one that follows would be
  // turned down as a second registration.
  EXPECT_EQ(Browser()->RegisterMimeFilter(nullptr, u"http"), E_FAIL);
  EXPECT_EQ(Browser()->RegisterMimeFilter(u"application/x-host", nullptr), E_FAIL);
  // The list has a blank after the comma and the served type in second place, so this also shows
  // that entries are split and trimmed.
  ASSERT_EQ(Browser()->RegisterMimeFilter(u"text/plain, application/x-host", u"http"), S_OK);
  EXPECT_EQ(Browser()->RegisterDefaultMimeFilter(), E_FAIL) << "registered already";
  // Name and size reach the host from the address; 9 is also the true length of "<answer/>".
  ASSERT_EQ(Browser()->ShowServicesPage(m_server.WideUrl("/get?fName=host.bin&fSize=9").c_str()), S_OK);
  EXPECT_TRUE(PumpUntilCall("ResponseStart", "host.bin 9"));
  EXPECT_TRUE(PumpUntilCall("TerminateReport", ""));

  Browser()->DestroyBrowser();
  // Same object, same host, new window: if the registration belonged to the object, it would still
  // catch the response below.
  ASSERT_EQ(Create(), S_OK);
  // Removes the ResponseStart of the first browser, which the check below would otherwise find.
  m_host.calls.clear();
  ASSERT_EQ(Browser()->ShowServicesPage(m_server.WideUrl("/get?fName=host.bin").c_str()), S_OK);
  // The page counts as shown this time, since the browser handles the response itself. The wait
  // also makes the empty list below meaningful.
  ASSERT_TRUE(PumpUntilShown("/get"));
  EXPECT_EQ(m_host.CallsOf("ResponseStart"), Calls{}) << "the registration ended with the first browser";
  EXPECT_EQ(Browser()->UnregisterMimeFilter(), E_FAIL);
  Browser()->DestroyBrowser();
}

// The installed services below the component's common data folder.
class RkQsaBrowserServicesPageTest : public RkQsaBrowserServicesTest {
 protected:
  RkQsaBrowserServicesPageTest() {
    WCHAR common[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE));
    m_folder = std::u16string(common) + u"\\Orvek\\Browser Services Test";
    // Two spellings of one folder: the Windows path is for the component's settings, the Linux
    // path for the streams of the test.
    m_linuxFolder = platform::MapToLinux(m_folder).path;
    std::filesystem::create_directories(m_linuxFolder);
    // Points the component at the test's folder, and has to be written before a services page is
    // asked for.
    EXPECT_TRUE(m_app.WriteProfileString(u"rkserv", u"directory", m_folder.c_str()));
    CString ini;
    CRkServicesUpdate::GetServicesIniName(ini, *m_object);
    // The component is asked for the name of its information file, so the tests write exactly the
    // one it will read.
    m_ini = platform::MapToLinux(std::u16string(ini.GetString())).path;
    EXPECT_EQ(Create(), S_OK);
  }
  // Runs before the base destructor, which releases the object. It also works when the creation
  // failed, as destroying without a browser succeeds.
  ~RkQsaBrowserServicesPageTest() override { Browser()->DestroyBrowser(); }

  // The file holds its own name as content. No check is made here, so names the component refuses
  // can be created as well.
  void Page(const std::string& name) { std::ofstream(m_linuxFolder + "/" + name) << "<html>" << name << "</html>"; }
  // The address of the last page the host browser was sent to.
  std::string LastNavigation() {
    // Serves the failure messages, so an empty list gives an empty text instead of reading back
    // from nothing.
    const Calls navigations = m_host.CallsOf("BeforeNavigate");
    return navigations.empty() ? "" : navigations.back();
  }

  std::u16string m_folder;
  std::string m_linuxFolder;
  std::string m_ini;
};

TEST_F(RkQsaBrowserServicesPageTest, TheStartPageOfTheRunFlagsPageNumberIsShown) {
  Page("welcome.htm");
  // The percent sign and the s are part of the file's real name; they must not be filled in as a
  // format.
  Page("reminder1%s.htm");
  std::ofstream(m_ini) << "[version]\nstart=welcome.htm\n";
  // An empty name asks for the start page of the information file. The flags hold no page number
  // yet, so the key is "start".
  EXPECT_EQ(Browser()->ShowServicesPage(u""), S_OK);
  EXPECT_TRUE(PumpUntilCall("BeforeNavigate", "welcome.htm")) << LastNavigation();
  // The page number sits in the top byte of the flags: 0x01000000 gives 1. The file has no
  // reminder1 entry, so the default name is used.
  m_object->m_Flags = 0x01000000;
  EXPECT_EQ(Browser()->ShowServicesPage(u""), S_OK) << "key reminder1, its default name as it stands";
  // The part ends before the percent sign, so the check does not depend on how the address spells
  // that character.
  EXPECT_TRUE(PumpUntilCall("BeforeNavigate", "reminder1")) << LastNavigation();
  // The top byte is now 5, for which no page exists, and the call fails instead of falling back to
  // the start page.
  m_object->m_Flags = 0x05000000;
  EXPECT_EQ(Browser()->ShowServicesPage(u""), E_FAIL) << "no entry 5";
}

TEST_F(RkQsaBrowserServicesPageTest, OnlyAPlainHtmlNameOfTheServicesFolderIsShown) {
  // Asked before the information file is written, to get the message about the file itself and not
  // about the page.
  EXPECT_EQ(Browser()->ShowServicesPage(u""), E_FAIL);
  EXPECT_EQ(Narrow(m_object->m_LastError).rfind("Die Services-Informationsdatei (services.ini)", 0), 0u)
      << Narrow(m_object->m_LastError);
  // This file and the one beside the services folder do exist, so their refusal comes from the
  // name and not from a missing file. For missing.htm it is the reverse: a proper name without a
  // file.
  Page("tool.exe");
  std::ofstream(m_linuxFolder + "/../outside.htm") << "<html></html>";
  for (const char* name :
       {"../outside.htm", "..\\outside.htm", "tool.exe", "C:\\outside.htm", "sub/page.html", "missing.htm"}) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next line reads it. Each round replaces the former content.
    std::ofstream(m_ini) << "[version]\nstart=" << name << "\n";
    EXPECT_EQ(Browser()->ShowServicesPage(u""), E_FAIL) << name;
    // A bad name and a missing file give the same message; only its beginning is compared.
    EXPECT_EQ(Narrow(m_object->m_LastError).rfind("Die Startseite konnte nicht gefunden werden.", 0), 0u) << name;
  }
  // The names are turned down before the browser is sent anywhere, so the host saw no navigation
  // in any round.
  EXPECT_EQ(m_host.CallsOf("BeforeNavigate"), Calls{}) << "nothing was shown";
}

}  // namespace
