// The web dialog in its hidden mode, as the HTTP client runs it: created modeless from its template, run in the
// class library's modal loop, which it ends by itself once its page has been handled, with the navigation error
// status of its browser telling whether the page was reached. Also the close-address matching of its controller.
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/InternetErrors.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

constexpr SIZE kSize = {240, 240};

struct RunResult {
  int loop = 0;
  DWORD status = 0;
  CString currentUrl;
  BOOL visibleAfterCreate = TRUE;
};

class WebDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Page</title></head><body id=\"b\">ok</body></html>", "text/html");
    });
    m_server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("broken", "text/plain");
    });
    m_savedAgent = ::GetUserAgent();
    // The page is shown in IE.
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0));
  }
  void TearDown() override { SetUrlMonUserAgent(m_savedAgent); }

  // Runs the hidden dialog on the address as the HTTP client does.
  RunResult RunHidden(const CString& url, const CString& userAgent = CString()) {
    RunResult result;
    CRkLoginDlg dialog(nullptr, url, kSize, nullptr, TRUE, FALSE, TRUE);
    dialog.SetUserAgent(userAgent);
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    result.visibleAfterCreate = dialog.IsWindowVisible();
    dialog.ShowWindow(SW_HIDE);
    result.loop = dialog.RunModalLoop(0);
    result.status = dialog.GetIeController().GetNavigateError();
    result.currentUrl = dialog.GetIeController().GetCurrentUrl();
    dialog.DestroyWindow();
    return result;
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  httpfiletest::CapturedLog m_log;
  HttpTestServer m_server;
  CString m_savedAgent;
};

TEST_F(WebDialogTest, AReachedPageEndsTheLoopByItselfWithStatusZero) {
  const RunResult result = RunHidden(m_server.WideUrl("/page").c_str());
  EXPECT_EQ(result.loop, static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(result.status, 0u);
  EXPECT_FALSE(result.visibleAfterCreate);
  EXPECT_EQ(std::u16string(result.currentUrl.GetString()), m_server.WideUrl("/page"));
  // The first completed page ends the hidden dialog: it is fetched once.
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

struct FailureRow {
  const char* name;
  std::u16string (*address)(HttpTestServer& server, HttpTestServer& tls);
  DWORD status;
};

const FailureRow kFailures[] = {
    {"NotFound", [](HttpTestServer& server, HttpTestServer&) { return server.WideUrl("/missing"); }, 404},
    {"ServerError", [](HttpTestServer& server, HttpTestServer&) { return server.WideUrl("/broken"); }, 500},
    {"RefusedConnection",
     [](HttpTestServer&, HttpTestServer&) {
       return u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(testsupport::UnusedPort())) + u"/";
     },
     ERROR_INTERNET_CANNOT_CONNECT},
    {"UntrustedCertificate", [](HttpTestServer&, HttpTestServer& tls) { return tls.WideUrl("/page"); },
     ERROR_INTERNET_INVALID_CA},
};

class WebDialogFailureTest : public WebDialogTest, public testing::WithParamInterface<FailureRow> {
 protected:
  HttpTestServer m_tls{HttpTestServer::Transport::kTls};
  webdialogtest::ScopedEnvironment m_noTestCa{"ORVEK_CA_FILE", nullptr};
};

TEST_P(WebDialogFailureTest, AFailedPageEndsTheLoopWithTheNavigationError) {
  const std::u16string url = GetParam().address(m_server, m_tls);
  const RunResult result = RunHidden(url.c_str());
  EXPECT_EQ(result.loop, static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(result.status, GetParam().status);
  const std::u16string log = m_log.TakeText();
  const size_t entry = log.find(u"CRkWebBrowser::OnNavigateError\n");
  ASSERT_NE(entry, std::u16string::npos) << Utf16ToUtf8(log);
  EXPECT_NE(log.find(u" url: " + url + u"\n", entry), std::u16string::npos);
  EXPECT_NE(log.find(u" status: " + Utf8ToUtf16(std::to_string(GetParam().status)) + u"(0x", entry),
            std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Failures, WebDialogFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(WebDialogTest, ATrustedTlsServerIsReached) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html></html>", "text/html");
  });
  webdialogtest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  const RunResult result = RunHidden(tls.WideUrl("/").c_str());
  EXPECT_EQ(result.loop, static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(result.status, 0u);
}

TEST_F(WebDialogTest, TheHiddenDialogAsksWithTheAgentItWasGiven) {
  RunHidden(m_server.WideUrl("/page").c_str(), u"Verify Agent/1.0");
  ASSERT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(m_server.LastRequest().Header("User-Agent"), "Verify Agent/1.0");
  EXPECT_EQ(m_server.LastRequest().HeaderCount("User-Agent"), 1u);
}

TEST_F(WebDialogTest, TheLogShowsTheAddressesWithoutTheirSecrets) {
  const RunResult result = RunHidden(m_server.WideUrl("/page?user=anna&password=hunter2").c_str());
  EXPECT_EQ(result.status, 0u);
  const std::u16string log = m_log.TakeText();
  EXPECT_NE(log.find(u"NotifyBeforeNavigate"), std::u16string::npos);
  EXPECT_NE(log.find(u"user=anna"), std::u16string::npos);
  EXPECT_EQ(log.find(u"hunter2"), std::u16string::npos) << Utf16ToUtf8(log);
}

TEST_F(WebDialogTest, TheLogNamesTheStartAddressesCookiesWithoutTheirValues) {
  m_server.Get("/cookies", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "basket=tomatoes42; Path=/");
    response.set_content("<html><body>ok</body></html>", "text/html");
  });
  const RunResult result = RunHidden(m_server.WideUrl("/cookies").c_str());
  EXPECT_EQ(result.status, 0u);
  const std::u16string log = m_log.TakeText();
  EXPECT_NE(log.find(u"GetCookie(URL: " + m_server.WideUrl("/cookies")), std::u16string::npos) << Utf16ToUtf8(log);
  EXPECT_NE(log.find(u"basket=***"), std::u16string::npos) << Utf16ToUtf8(log);
  EXPECT_EQ(log.find(u"tomatoes42"), std::u16string::npos) << Utf16ToUtf8(log);
}

TEST_F(WebDialogTest, TheArgumentConstructorSetsModeAndTitle) {
  CRkLoginDlg hidden(nullptr, u"http://127.0.0.1/", kSize, nullptr, TRUE, FALSE, TRUE);
  EXPECT_EQ(hidden.GetMode(), WEBDLG_MODE_HIDDEN);
  EXPECT_EQ(hidden.GetIeController().GetMode(), WEBDLG_MODE_HIDDEN);
  EXPECT_EQ(std::u16string(hidden.GetIeController().GetUrl().GetString()), u"http://127.0.0.1/");
  EXPECT_EQ(std::u16string(hidden.GetTitle().GetString()),
            std::u16string(GetProductName(GetHostExecutablePath()).GetString()));
  CRkLoginDlg standard(nullptr, u"http://127.0.0.1/", kSize, u"Album", FALSE, FALSE, FALSE);
  EXPECT_EQ(standard.GetMode(), WEBDLG_MODE_STANDARD);
  EXPECT_EQ(std::u16string(standard.GetTitle().GetString()), u"Album");
}

TEST_F(WebDialogTest, DestroyingTheDialogBeforeItsLoopRanLeavesNothingBehind) {
  {
    CRkLoginDlg dialog(nullptr, m_server.WideUrl("/page").c_str(), kSize, nullptr, TRUE, FALSE, TRUE);
    ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  }
  platform::PumpMessagesWhile([] { return false; }, 0);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// A visible dialog in the standard mode, created modeless; the test posts it messages before its loop runs.
class StandardWebDialogTest : public WebDialogTest {
 protected:
  int RunStandard(const CString& url, const std::vector<MSG>& messages, const CString& closeUrl = CString()) {
    CRkLoginDlg dialog(nullptr, url, kSize, u"Standard", FALSE, FALSE, FALSE);
    dialog.SetUserAgent(u"Caller Agent");
    if (!closeUrl.IsEmpty()) dialog.GetIeController().AddCloseUrl(closeUrl);
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    for (const MSG& message : messages) dialog.PostMessage(message.message, message.wParam, message.lParam);
    const int result = dialog.RunModalLoop(0);
    dialog.DestroyWindow();
    return result;
  }
  static MSG Message(UINT message, WPARAM wParam = 0) { return MSG{nullptr, message, wParam, 0, 0, {}}; }
};

TEST_F(StandardWebDialogTest, TheUserEndsTheDialogWithCloseOrEscapeButNeverWithEnter) {
  EXPECT_EQ(RunStandard(u"about:blank", {Message(WM_CLOSE)}), IDCLOSE);
  EXPECT_EQ(RunStandard(u"about:blank", {Message(WM_COMMAND, IDCLOSE)}), IDCLOSE);
  EXPECT_EQ(RunStandard(u"about:blank", {Message(WM_COMMAND, IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(RunStandard(u"about:blank", {Message(WM_COMMAND, IDOK), Message(WM_WEBDLG_END, 77)}), 77);
}

TEST_F(StandardWebDialogTest, AClosePageEndsTheDialogAndTheStandardAgentReplacesTheCallers) {
  EXPECT_EQ(RunStandard(m_server.WideUrl("/page").c_str(), {}, m_server.WideUrl("/page").c_str()),
            static_cast<int>(WEBDLG_CLOSE_ID));
  ASSERT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(m_server.LastRequest().Header("User-Agent"), "ORVEK BROWSER");
  // The close address itself is no page: it ends the dialog as well.
  EXPECT_EQ(RunStandard(kCloseUrl, {}), static_cast<int>(WEBDLG_CLOSE_ID));
}

TEST_F(StandardWebDialogTest, AModalRunEndsByItselfAtTheCloseAddress) {
  CRkLoginDlg dialog(nullptr, kCloseUrl, kSize, u"Modal", TRUE, FALSE, FALSE);
  EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(StandardWebDialogTest, TheSecureIndicatorFollowsThePage) {
  CRkLoginDlg dialog(nullptr, u"about:blank", kSize, u"Standard", FALSE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  CWnd* indicator = dialog.GetDlgItem(IDC_WEBDLG_SECURE);
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->IsWindowVisible() || !dialog.IsWindowVisible());
  EXPECT_NE(indicator->GetStyle() & WS_VISIBLE, 0u);
  dialog.PostMessage(WM_WEBDLG_SHOW_SECURE, 0);
  dialog.PostMessage(WM_WEBDLG_END, 5);
  EXPECT_EQ(dialog.RunModalLoop(0), 5);
  EXPECT_EQ(indicator->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_EQ(dialog.GetDlgItem(IDCLOSE)->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_NE(dialog.GetDlgItem(IDC_WEBDLG_STATUS)->GetStyle() & WS_VISIBLE, 0u);
  ASSERT_NE(dialog.GetDlgItem(IDC_WEBDLG_FRAME), nullptr);
  CString closeText;
  dialog.GetDlgItem(IDCLOSE)->GetWindowText(closeText);
  EXPECT_EQ(std::u16string(closeText.GetString()), u"Schließen");
  CString caption;
  dialog.GetWindowText(caption);
  EXPECT_EQ(std::u16string(caption.GetString()), u"Standard");
  dialog.DestroyWindow();
}

struct CloseUrlRow {
  const char16_t* url;
  const char16_t* list;
  BOOL match;
};

const CloseUrlRow kCloseUrls[] = {
    {u"orvek://close", u"orvek://close", TRUE},
    {u"http://Shop.Example.com/a/done/b?x=1", u"http://shop.example.com/done", TRUE},
    {u"http://shop.example.com/a/DONE", u"other://x\n  http://SHOP.example.com/done  ", TRUE},
    {u"http://other.example.com/done", u"http://shop.example.com/done", FALSE},
    {u"http://shop.example.com/elsewhere", u"http://shop.example.com/done", FALSE},
    {u"http://shop.example.com/anything", u"http://shop.example.com", TRUE},
    {u"orvek://close", u"", FALSE},
    {u"", u"orvek://close", FALSE},
};

class CloseUrlTest : public testing::TestWithParam<CloseUrlRow> {};

TEST_P(CloseUrlTest, AnAddressMatchesAnEntryOnTheSameHostContainingItsPath) {
  EXPECT_EQ(IsUrlInList(GetParam().url, GetParam().list), GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(Rows, CloseUrlTest, testing::ValuesIn(kCloseUrls));

TEST(WebBrowserControllerTest, TheCloseAddressMatchesFromTheStartAndInTheHiddenModeAnyPageEnds) {
  testsupport::TempRoot root;
  CRkLoginDlg dialog(nullptr, u"http://127.0.0.1/", kSize, nullptr, TRUE, FALSE, FALSE);
  RkWebBrowserController& controller = dialog.GetIeController();
  EXPECT_TRUE(controller.IsCloseUrl(kCloseUrl));
  EXPECT_FALSE(controller.IsCloseUrl(u"http://127.0.0.1/"));
  controller.AddCloseUrl(u"http://127.0.0.1/finished");
  EXPECT_TRUE(controller.IsCloseUrl(u"http://127.0.0.1/x/finished"));
  EXPECT_TRUE(controller.IsCloseUrl(kCloseUrl));
  EXPECT_FALSE(controller.CheckCloseUrl(u"http://127.0.0.1/page"));
  controller.SetMode(WEBDLG_MODE_HIDDEN);
  // Without a current address nothing has been completed yet.
  EXPECT_FALSE(controller.CheckCloseUrl(u"http://127.0.0.1/page"));
}

}  // namespace
