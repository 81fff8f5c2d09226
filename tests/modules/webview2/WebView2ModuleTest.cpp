// The WebView2 wrapper library loaded by name, as the component loads it, driving a view in a frame window against a
// loopback server: the view and its profile, the order of the reports and that none comes inside an engine call,
// the agent and the settings the listener gives once the view exists, the close address without a fetch, fitting,
// and the page's script played by the page driver; each view's own cookies, kept in its profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "orvekqsa/OrvekWebView2.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/browser/PageDriver.h"
#include "platform/browser/WebViewHost.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FileManagement.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/system/Module.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"

namespace {

using platform::browser::PageDriver;
using platform::browser::WebViewHost;

struct Report {
  std::string name;
  std::u16string text;
  bool operator==(const Report& other) const { return name == other.name && text == other.text; }
};

// Lets GoogleTest print reports when a comparison fails. Each UTF-16 unit is cut to one byte, so
// only ASCII text prints faithfully: U+010C comes out as the byte 0x0C. The comparison itself uses
// the full text.
std::ostream& operator<<(std::ostream& out, const Report& report) {
  return out << report.name << "(" << std::string(report.text.begin(), report.text.end()) << ")";
}

// Records every report in order; while the test is inside an engine call it notes a report that came too early.
class RecordingListener : public Orvek::IWebView2DocumentListener {
 public:
  // One pointer serves all four interface ids, as the class has a single base. The out pointer is
  // cleared first, so an unknown id leaves null behind.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown && iid != Orvek::IID_IWebView2NotifyListener &&
        iid != Orvek::IID_IWebView2DownloadListener && iid != Orvek::IID_IWebView2DocumentListener) {
      return E_NOINTERFACE;
    }
    *object = static_cast<Orvek::IWebView2DocumentListener*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE LoggingOutput(const WCHAR* text) override { return Add("LoggingOutput", text); }
  HRESULT STDMETHODCALLTYPE WebViewCreated() override {
    // The hook runs before the report is added, so a test can act inside the callback itself, for
    // instance to ask the engine for its settings.
    if (onCreated) onCreated();
    return Add("WebViewCreated", u"");
  }
  HRESULT STDMETHODCALLTYPE ResultFilePath(const WCHAR* path) override { return Add("ResultFilePath", path); }
  HRESULT STDMETHODCALLTYPE SourceChanged(const WCHAR* url) override { return Add("SourceChanged", url); }
  HRESULT STDMETHODCALLTYPE DocumentTitleChanged(const WCHAR* title) override { return Add("Title", title); }
  HRESULT STDMETHODCALLTYPE DocumentSizeChanged(LONG width, LONG height) override {
    // Packs both numbers into one text so that a size compares like the other reports: 640 and -3
    // become 640x-3.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return Add("DocumentSize", std::u16string(size.begin(), size.end()).c_str());
  }
  HRESULT STDMETHODCALLTYPE WebResourceRequested(const WCHAR* url, DWORD) override {
    return Add("ResourceRequested", url);
  }
  HRESULT STDMETHODCALLTYPE WebMessageReceived(const WCHAR* text, DWORD) override { return Add("WebMessage", text); }
  HRESULT STDMETHODCALLTYPE NewWindowRequested(const WCHAR* url) override { return Add("NewWindow", url); }

  // Counts from the last time the list was cleared, not from the last wait.
  size_t Count(const std::string& name) const {
    size_t count = 0;
    for (const Report& report : reports) count += report.name == name ? 1 : 0;
    return count;
  }

  // Starts at 1 for the test that owns the object. Release only counts and never deletes, so a
  // listener can be a plain member or a local variable, and a test can read the count after the
  // engine has gone.
  ULONG references = 1;
  bool insideEngineCall = false;
  // Once set it stays set, so a single check at the end of a test covers every engine call before
  // it.
  bool reportedInsideEngineCall = false;
  std::function<void()> onCreated;
  std::vector<Report> reports;

 private:
  HRESULT Add(const char* name, const WCHAR* text) {
    if (insideEngineCall) reportedInsideEngineCall = true;
    // Null text is stored as an empty string, since a string must not be built from a null
    // pointer.
    reports.push_back({name, text == nullptr ? u"" : text});
    return S_OK;
  }
};

// A filter's factory that never makes one: registered for a type no page has, it only sends every fetch through the
// URL monikers.
class IdleFilterFactory final : public ComObject<IdleFilterFactory, Answers<IClassFactory>, IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Without a parent the window is a hidden popup; with one it is a visible child, which is
// destroyed together with its parent.
HWND MakeWindow(HWND parent, int width, int height) {
  // A window class name can be registered only once, so a static initialiser does it on the first
  // call and later calls reuse the result.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"WebView2ModuleTestWindow";
    return RegisterClassW(&windowClass) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"WebView2ModuleTestWindow", u"", parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP,
                         10, 10, width, height, parent, nullptr, nullptr, nullptr);
}

// Handles every message the thread has waiting, and those they bring.
void DrainMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

class WebView2ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      // The title ends in U+010C, written as its UTF-8 bytes C4 8C. The charset in the content
      // type tells the view how to read them.
      response.set_content("<html><head><title>Page \xC4\x8C</title></head><body>"
                           "<a id=\"next\" href=\"/next\">next</a><a id=\"out\" href=\"/next\" target=\"_blank\">"
                           "out</a></body></html>",
                           "text/html; charset=utf-8");
    });
    m_server.Get("/next", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Next</title></head><body></body></html>", "text/html");
    });
    // The page sets a kept cookie named in its query; the echo page shows the cookies it was sent as its title.
    m_server.Get("/set", [](const httplib::Request& request, httplib::Response& response) {
      // Max-Age gives the cookie a lifetime of an hour, so it is not a session cookie and can
      // outlast the view that received it.
      response.set_header("Set-Cookie", "kept=" + request.get_param_value("v") + "; Max-Age=3600");
      response.set_content("<html><head><title>set</title></head><body></body></html>", "text/html");
    });
    m_server.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
      // The brackets keep the title from being empty when no cookie was sent: the listener then
      // gets [] and not a missing title.
      response.set_content("<html><head><title>[" + request.get_header_value("Cookie") + "]</title></head></html>",
                           "text/html");
    });
    // One load of this page makes three requests: the page itself and one for each frame.
    m_server.Get("/framed", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Framed</title></head><body><iframe name=\"a\" src=\"/next\"></iframe>"
                           "<iframe name=\"b\" src=\"/echo\"></iframe></body></html>",
                           "text/html");
    });
    const HMODULE module = LoadLibraryW(u"WebView2_rel_u_x64.dll");
    ASSERT_NE(module, nullptr);
    m_create = reinterpret_cast<WebView2CreateInstance>(GetProcAddress(module, kWebView2CreateInstanceExport));
    ASSERT_NE(m_create, nullptr);
    ASSERT_EQ(m_create(&m_engine), S_OK);
    m_dialog = MakeWindow(nullptr, 500, 400);
    m_frame = MakeWindow(m_dialog, 300, 200);
    // The user-data folder has to exist before Create, which fails when the path leads through a
    // missing folder. It is the Linux side of m_userData.
    std::filesystem::create_directories(m_root.DriveC() + "/data");
  }

  void TearDown() override {
    // The engine goes before the window its view lives in. Tests that have already released the
    // engine or destroyed the dialog set the pointer or handle to null, so nothing is given up
    // twice here.
    if (m_engine != nullptr) m_engine->Release();
    if (m_dialog != nullptr) DestroyWindow(m_dialog);
  }

  HRESULT Create() {
    // Marks the time spent inside the engine, so that the listener can notice a report made before
    // the call returns.
    m_listener.insideEngineCall = true;
    const HRESULT hr = m_engine->Create(m_frame, &m_listener, m_userData.c_str());
    m_listener.insideEngineCall = false;
    return hr;
  }
  HRESULT Navigate(const std::u16string& url) {
    m_listener.insideEngineCall = true;
    const HRESULT hr = m_engine->Navigate(url.c_str());
    m_listener.insideEngineCall = false;
    return hr;
  }
  bool PumpUntil(const std::string& name, size_t count = 1) {
    // The condition says when to go on waiting. The count is a total and not a number of new
    // reports, so after one page a test waits for its second title with a count of 2. A wait that
    // runs out gives false.
    return platform::PumpMessagesWhile([&] { return m_listener.Count(name) < count; }, 20000) ==
           platform::PumpResult::kConditionMet;
  }
  // Looks the view up by its window class among the frame's children, and gives null while there
  // is none.
  HWND View() const { return FindWindowExW(m_frame, nullptr, platform::browser::kWebViewWindowClass, nullptr); }
  // A view of its own engine in a frame of its own on the user-data folder, showing the page: the title it gets.
  std::u16string TitleOfAnotherView(const std::u16string& userData, const std::u16string& url) {
    // Uses a separate engine from the same factory, so the fixture's own view can stay open or be
    // gone already. The new frame is a child of the dialog and is destroyed with it.
    Orvek::IWebView2Instance* engine = nullptr;
    EXPECT_EQ(m_create(&engine), S_OK);
    RecordingListener listener;
    EXPECT_EQ(engine->Create(MakeWindow(m_dialog, 300, 200), &listener, userData.c_str()), S_OK);
    EXPECT_EQ(engine->Navigate(url.c_str()), S_OK);
    const bool titled = platform::PumpMessagesWhile([&] { return listener.Count("Title") == 0; }, 20000) ==
                        platform::PumpResult::kConditionMet;
    // The engine holds a reference to the listener, which is a local variable here, so it must be
    // released before the function returns.
    engine->Release();
    // Waiting ends when the title arrives, and in a page load that is the last report, so the last
    // one in the list holds it.
    return titled ? listener.reports.back().text : u"(no title)";
  }
  // Shows the page in the fixture's view and waits for its title.
  void ShowPage(const std::string& path) {
    // Meant for a test's first page: Create refuses a second view on the same engine, and the wait
    // is satisfied by the first title. A failed assertion leaves only this helper, not the test
    // that called it.
    ASSERT_EQ(Create(), S_OK);
    ASSERT_EQ(Navigate(m_server.WideUrl(path)), S_OK);
    ASSERT_TRUE(PumpUntil("Title"));
  }

  testsupport::TempRoot m_root;
  testsupport::HttpTestServer m_server;
  WebView2CreateInstance m_create = nullptr;
  Orvek::IWebView2Instance* m_engine = nullptr;
  RecordingListener m_listener;
  HWND m_dialog = nullptr;
  HWND m_frame = nullptr;
  const std::u16string m_userData = u"C:\\data\\";
};

TEST_F(WebView2ModuleTest, ViewInTheFrameReportsCreatedThenThePageFromTheMessageLoop) {
  ASSERT_EQ(Create(), S_OK);
  const HWND view = View();
  ASSERT_NE(view, nullptr);
  RECT frame{};
  RECT shown{};
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  GetClientRect(m_frame, &frame);
  GetClientRect(view, &shown);
  EXPECT_EQ(shown.right, frame.right);
  EXPECT_EQ(shown.bottom, frame.bottom);
  const std::u16string page = m_server.WideUrl("/page");
  ASSERT_EQ(Navigate(page), S_OK);
  // Both calls have returned, yet not even WebViewCreated has been reported: reports wait for the
  // message loop.
  EXPECT_TRUE(m_listener.reports.empty());
  ASSERT_TRUE(PumpUntil("Title"));
  // The whole list is compared, which fixes the order and also rules out additional reports.
  const std::vector<Report> expected = {
      {"WebViewCreated", u""}, {"ResourceRequested", page}, {"SourceChanged", page}, {"Title", u"Page \u010C"}};
  EXPECT_EQ(m_listener.reports, expected);
  EXPECT_FALSE(m_listener.reportedInsideEngineCall);
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WebView2ModuleTest, SettingsAndOptionsAreAnsweredOnceTheViewExistsAndRecorded) {
  // Starts out non-null, so the check that follows proves that the failed query cleared it.
  void* early = &m_listener;
  EXPECT_EQ(m_engine->QueryInterface(Orvek::IID_IWebView2Settings, &early), E_NOINTERFACE);
  EXPECT_EQ(early, nullptr);
  // Set before Create but run later from the message loop, which is the first moment the two
  // interfaces are available. By then Navigate has been called as well, so the agent given here
  // must still reach the first request.
  m_listener.onCreated = [this] {
    Orvek::IWebView2Settings* settings = nullptr;
    Orvek::IWebView2Options* options = nullptr;
    ASSERT_EQ(m_engine->QueryInterface(Orvek::IID_IWebView2Settings, reinterpret_cast<void**>(&settings)), S_OK);
    ASSERT_EQ(m_engine->QueryInterface(Orvek::IID_IWebView2Options, reinterpret_cast<void**>(&options)), S_OK);
    settings->SetUserAgent(u"ORVEK WebView2");
    EXPECT_EQ(settings->Reserved(), E_NOTIMPL);
    settings->SetContextMenusEnabled(TRUE);
    options->SetWorkFolder(u"C:\\work\\");
    options->EnableFirst();
    // The third is switched on before the second on purpose: the record must show 1, 3, 2, 4, the
    // order of the calls and not a sorted one.
    options->EnableThird();
    options->EnableSecond();
    options->EnableFourth();
    // Each successful query handed out a reference, which is given back here so that releasing the
    // engine later is not held up.
    settings->Release();
    options->Release();
  };
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(m_server.WideUrl("/page")), S_OK);
  ASSERT_TRUE(PumpUntil("Title"));
  WebViewHost* host = WebViewHost::FromWindow(View());
  ASSERT_NE(host, nullptr);
  // The agent goes with every fetch of the view: the page, a link it follows and a page's frames.
  ASSERT_EQ(PageDriver(host->Browser()).FollowLink(u"next"), S_OK);
  ASSERT_TRUE(PumpUntil("Title", 2));
  ASSERT_EQ(Navigate(m_server.WideUrl("/framed")), S_OK);
  ASSERT_TRUE(PumpUntil("Title", 3));
  // One for /page, one for /next through the link, and three for /framed with its two frames. The
  // frames have thus been fetched by the time the third title is reported.
  ASSERT_EQ(m_server.RequestCount(), 5u);
  for (const auto& request : m_server.Requests()) {
    EXPECT_EQ(request.Header("User-Agent"), "ORVEK WebView2") << request.target;
  }
  const platform::browser::WebViewSettingsRecord record = host->Record();
  EXPECT_EQ(record.userAgent, u"ORVEK WebView2");
  EXPECT_TRUE(record.contextMenusSet);
  EXPECT_TRUE(record.contextMenusEnabled);
  EXPECT_EQ(record.workFolder, u"C:\\work\\");
  EXPECT_EQ(record.switches, (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(WebView2ModuleTest, CloseAddressIsShownWithoutAFetch) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(u"orvek://close"), S_OK);
  ASSERT_TRUE(PumpUntil("Title"));
  // There is no ResourceRequested in the list, and the address itself serves as the title because
  // there is no document to take one from.
  const std::vector<Report> expected = {
      {"WebViewCreated", u""}, {"SourceChanged", u"orvek://close"}, {"Title", u"orvek://close"}};
  EXPECT_EQ(m_listener.reports, expected);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(WebView2ModuleTest, EveryPageFetchIsReportedAndLinksFollowInTheView) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(m_server.WideUrl("/page")), S_OK);
  ASSERT_TRUE(PumpUntil("Title"));
  const WebViewHost* host = WebViewHost::FromWindow(View());
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(PageDriver(host->Browser()).FollowLink(u"next"), S_OK);
  ASSERT_TRUE(PumpUntil("Title", 2));
  EXPECT_EQ(m_listener.Count("ResourceRequested"), 2u);
  EXPECT_EQ(m_listener.reports.back(), (Report{"Title", u"Next"}));
  // The address is reported just before the title, for a followed link as for a direct navigation.
  EXPECT_EQ(m_listener.reports[m_listener.reports.size() - 2], (Report{"SourceChanged", m_server.WideUrl("/next")}));
  EXPECT_EQ(m_server.RequestCount(), 2u);
}

TEST_F(WebView2ModuleTest, PageScriptReachesTheListenerFromTheMessageLoop) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(m_server.WideUrl("/page")), S_OK);
  ASSERT_TRUE(PumpUntil("Title"));
  const HWND view = View();
  const WebViewHost* host = WebViewHost::FromWindow(view);
  ASSERT_NE(host, nullptr);
  // Removes the reports of the page load, so the expected list and the count of NewWindow below
  // start from nothing.
  m_listener.reports.clear();
  // The page driver's calls are treated like engine calls: what the page does must also reach the
  // listener only from the message loop.
  m_listener.insideEngineCall = true;
  EXPECT_EQ(PageDriver::PostWebMessage(view, u"RkMessage:{\"action\":\"close\"}"), S_OK);
  EXPECT_EQ(PageDriver::OpenWindow(view, u"https://example.invalid/"), S_OK);
  // The negative height must be passed on as it is, neither refused nor set to zero.
  EXPECT_EQ(PageDriver::SetDocumentSize(view, 640, -3), S_OK);
  // This link has the target _blank, so it asks for a new window and the view stays on its page.
  // That is why the request count remains at 1 further down.
  EXPECT_EQ(PageDriver(host->Browser()).FollowLink(u"out"), S_OK);
  m_listener.insideEngineCall = false;
  ASSERT_TRUE(PumpUntil("NewWindow", 2));
  const std::vector<Report> expected = {{"WebMessage", u"RkMessage:{\"action\":\"close\"}"},
                                        {"NewWindow", u"https://example.invalid/"},
                                        {"DocumentSize", u"640x-3"},
                                        {"NewWindow", m_server.WideUrl("/next")}};
  EXPECT_EQ(m_listener.reports, expected);
  EXPECT_FALSE(m_listener.reportedInsideEngineCall);
  EXPECT_EQ(m_server.RequestCount(), 1u);
  // The frame is a valid window but not a view, and the driver tells the two apart.
  EXPECT_EQ(PageDriver::PostWebMessage(m_frame, u"x"), E_INVALIDARG);
}

TEST_F(WebView2ModuleTest, FitSizesTheViewToItsFrame) {
  ASSERT_EQ(Create(), S_OK);
  // SWP_NOMOVE makes the zero position irrelevant; only the size changes, to 420 by 260.
  SetWindowPos(m_frame, nullptr, 0, 0, 420, 260, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(m_engine->Fit(), S_OK);
  RECT shown{};
  // GetWindowRect gives screen coordinates, so the differences are compared and not the edges
  // themselves.
  GetWindowRect(View(), &shown);
  RECT frame{};
  GetClientRect(m_frame, &frame);
  EXPECT_EQ(shown.right - shown.left, frame.right);
  EXPECT_EQ(shown.bottom - shown.top, frame.bottom);
}

TEST_F(WebView2ModuleTest, ProfileFolderHoldsTheViewsCookieFile) {
  ASSERT_EQ(Create(), S_OK);
  // No page has been opened yet, so the file must come from creating the view and not from the
  // first cookie.
  EXPECT_TRUE(std::filesystem::is_regular_file(m_root.DriveC() + "/data/EBWebView/Cookies"));
}

TEST_F(WebView2ModuleTest, ReleasingTheEngineTakesTheViewAndTheListenerReference) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(m_server.WideUrl("/page")), S_OK);
  // One reference belongs to the test and one to the engine.
  EXPECT_EQ(m_listener.references, 2u);
  const HWND view = View();
  m_engine->Release();
  // Keeps TearDown from releasing the engine a second time.
  m_engine = nullptr;
  EXPECT_FALSE(IsWindow(view));
  EXPECT_EQ(m_listener.references, 1u);
  // The creation and the navigation were still waiting to be reported when the engine went.
  // Running the loop now shows that nothing of them arrives afterwards.
  DrainMessages();
  EXPECT_TRUE(m_listener.reports.empty());
}

TEST_F(WebView2ModuleTest, AViewWhoseFrameWentFirstReportsNothingMore) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(Navigate(m_server.WideUrl("/page")), S_OK);
  const HWND view = View();
  // Destroying the dialog takes its child windows along, first the frame and through it the view,
  // while the engine object lives on.
  DestroyWindow(m_dialog);
  m_dialog = nullptr;
  EXPECT_FALSE(IsWindow(view));
  EXPECT_EQ(WebViewHost::FromWindow(view), nullptr);
  // With its window gone the engine refuses to navigate, yet Fit below still answers S_OK.
  EXPECT_EQ(Navigate(m_server.WideUrl("/page")), E_FAIL);
  EXPECT_EQ(m_engine->Fit(), S_OK);
  DrainMessages();
  EXPECT_TRUE(m_listener.reports.empty());
  // The navigation accepted before the window went was not carried out either.
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(WebView2ModuleTest, BadCallsAreRefused) {
  // Before Create there is no view to work on, which is E_UNEXPECTED and not a bad argument,
  // whatever the address.
  EXPECT_EQ(Navigate(u"https://127.0.0.1/"), E_UNEXPECTED);
  EXPECT_EQ(m_engine->Fit(), E_UNEXPECTED);
  EXPECT_EQ(m_engine->Create(nullptr, &m_listener, m_userData.c_str()), E_INVALIDARG);
  EXPECT_EQ(m_engine->Create(m_frame, nullptr, m_userData.c_str()), E_INVALIDARG);
  EXPECT_EQ(m_engine->Create(m_frame, &m_listener, u""), E_INVALIDARG);
  // The arguments are well formed here, so a folder that cannot be made gives E_FAIL and not
  // E_INVALIDARG.
  EXPECT_EQ(m_engine->Create(m_frame, &m_listener, u"C:\\missing\\below\\"), E_FAIL);
  // The refused attempts must leave the engine as it was, so that a proper Create still works;
  // only the one after it is a second view.
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(Create(), E_UNEXPECTED);
  EXPECT_EQ(Navigate(u""), E_INVALIDARG);
  EXPECT_EQ(m_engine->Navigate(nullptr), E_INVALIDARG);
}

TEST_F(WebView2ModuleTest, ViewsOnSeparateProfilesDoNotSeeEachOthersCookies) {
  ShowPage("/set?v=first");
  std::filesystem::create_directories(m_root.DriveC() + "/other");
  // The other profile starts without cookies, so the server receives none and the title is just
  // the brackets.
  EXPECT_EQ(TitleOfAnotherView(u"C:\\other\\", m_server.WideUrl("/echo")), u"[]");
  // The same server and page with the first folder do show the cookie, which proves that the
  // profile made the difference. The first view is still open at this point.
  EXPECT_EQ(TitleOfAnotherView(m_userData, m_server.WideUrl("/echo")), u"[kept=first]");
}

TEST_F(WebView2ModuleTest, APagesCookieOutlivesItsViewAndStaysOutOfTheProcessJar) {
  ShowPage("/set?v=kept");
  // The view that received the cookie is gone before the next one starts, so the cookie can only
  // come back by way of the profile.
  m_engine->Release();
  m_engine = nullptr;
  EXPECT_EQ(TitleOfAnotherView(m_userData, m_server.WideUrl("/echo")), u"[kept=kept]");
  DWORD size = 0;
  const std::u16string url = m_server.WideUrl("/echo");
  // With no buffer the call only asks for the size. It fails with ERROR_NO_MORE_ITEMS when the
  // process-wide WinInet jar has no cookie for the address.
  EXPECT_FALSE(InternetGetCookieW(url.c_str(), nullptr, nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(WebView2ModuleTest, WithAMimeFilterRegisteredTheViewStillKeepsItsOwnCookies) {
  CComPtr<IInternetSession> session;
  ASSERT_EQ(CoInternetGetSession(0, &session, 0), S_OK);
  CComPtr<IdleFilterFactory> factory;
  // Attach takes over the new object's reference without adding another.
  factory.Attach(new IdleFilterFactory());
  constexpr CLSID kIdleClsid = {0x5e1f0c1d, 0x7a2b, 0x4c3d, {0x8e, 0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};
  // Must be registered before the page is shown, since it is there to change the way the view
  // fetches it.
  ASSERT_EQ(session->RegisterMimeFilter(factory, kIdleClsid, u"application/x-none"), S_OK);
  ShowPage("/set?v=filtered");
  m_engine->Release();
  m_engine = nullptr;
  // The same three checks as without a filter: kept in its own profile, absent from another one,
  // and absent from the process jar.
  EXPECT_EQ(TitleOfAnotherView(m_userData, m_server.WideUrl("/echo")), u"[kept=filtered]");
  std::filesystem::create_directories(m_root.DriveC() + "/other");
  EXPECT_EQ(TitleOfAnotherView(u"C:\\other\\", m_server.WideUrl("/echo")), u"[]");
  DWORD size = 0;
  const std::u16string url = m_server.WideUrl("/echo");
  EXPECT_FALSE(InternetGetCookieW(url.c_str(), nullptr, nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // The registration belongs to the process's session, so it is taken back before other tests run.
  EXPECT_EQ(session->UnregisterMimeFilter(factory, u"application/x-none"), S_OK);
}

TEST_F(WebView2ModuleTest, ABrokenOrOversizedCookieFileGivesAViewWithoutCookies) {
  const std::string file = m_root.DriveC() + "/data/EBWebView/Cookies";
  const std::string kept = "orvek-cookies 1\n";
  // Three kinds of bad file: one with a wrong first line, one with a proper first line and an
  // incomplete record, and one whose proper first line is followed by 2 MiB of filler.
  for (const std::string& text : {std::string("not a cookie file"), kept + "kept\tx\n",
                                  kept + std::string(2 * 1024 * 1024, 'x')}) {
    // On the first round no view has made the profile folder yet, and without it the file could
    // not be written.
    std::filesystem::create_directories(m_root.DriveC() + "/data/EBWebView");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    // The helper also expects Create and Navigate to succeed, so a bad file costs the view its
    // cookies but not the page.
    EXPECT_EQ(TitleOfAnotherView(m_userData, m_server.WideUrl("/echo")), u"[]");
  }
}

TEST_F(WebView2ModuleTest, APageWithTwoFramesGivesThreeResourceRequests) {
  ShowPage("/framed");
  // The page comes first, then its frames in the order they stand in the document.
  const std::vector<Report> expected = {{"ResourceRequested", m_server.WideUrl("/framed")},
                                        {"ResourceRequested", m_server.WideUrl("/next")},
                                        {"ResourceRequested", m_server.WideUrl("/echo")}};
  std::vector<Report> requested;
  // Picks out the requests, because the full list also holds the created, address and title
  // reports.
  for (const Report& report : m_listener.reports) {
    if (report.name == "ResourceRequested") requested.push_back(report);
  }
  EXPECT_EQ(requested, expected);
  EXPECT_EQ(m_server.RequestCount(), 3u);
}

}  // namespace
