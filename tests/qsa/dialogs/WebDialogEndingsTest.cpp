// How the web dialog ends on what its page does and which browser it takes: a page closing its own window ends it at
// once with 1188, a close address only after the 4 s close delay of the platform clock, the secure indicator follows
// a real https or http page, a popup in a mode other than the news feed is left to IE, and the hidden dialog takes
// WebView2 only where the setting asks for it explicitly.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser/PageDriver.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

constexpr SIZE kSize = {400, 300};
// Long enough for a loopback page; the handshakes end the waits much sooner.
constexpr DWORD kPageWaitMs = 30000;
// Ends a dialog that would otherwise wait for ever, with a result no test expects.
constexpr UINT_PTR kGuardTimer = 4711;
constexpr int kGuardResult = 5;

class WebDialogEndingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0));
    m_server.Get("/p", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>P</title></head><body><p id=\"x\">p</p></body></html>", "text/html");
    });
  }
  // Waits until the dialog's IE page shows the paragraph.
  static bool WaitForPage(CRkLoginDlg& dialog) {
    platform::browser::PageDriver page(dialog.GetIeController().GetBrowser());
    return platform::PumpMessagesWhile([&] { return !page.Has(u"x"); }, kPageWaitMs) ==
           platform::PumpResult::kConditionMet;
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  HttpTestServer m_server;
};

TEST_F(WebDialogEndingsTest, APageClosingItsOwnWindowEndsTheDialogAtOnce) {
  webdialogtest::FastClock clock;
  CRkLoginDlg dialog(nullptr, m_server.WideUrl("/p").c_str(), kSize, u"T", TRUE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  ASSERT_TRUE(WaitForPage(dialog));
  platform::browser::PageDriver(dialog.GetIeController().GetBrowser()).CloseWindow();
  dialog.SetTimer(kGuardTimer, kPageWaitMs);
  EXPECT_EQ(dialog.RunModalLoop(0), 1188);
  dialog.DestroyWindow();
}

TEST_F(WebDialogEndingsTest, TheCloseAddressHidesTheDialogAtOnceAndEndsItAfterFourSeconds) {
  platform::TestClock clock(SYSTEMTIME{2026, 12, 6, 26, 8, 0, 0, 0}, 1000);
  CRkLoginDlg dialog(nullptr, kCloseUrl, kSize, u"T", TRUE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  dialog.ShowWindow(SW_SHOW);
  ASSERT_EQ(platform::PumpMessagesWhile([&] { return !dialog.GetIeController().IsClosing(); }, kPageWaitMs),
            platform::PumpResult::kConditionMet);
  dialog.PostMessage(WM_WEBDLG_END, kGuardResult);
  EXPECT_EQ(dialog.RunModalLoop(0), kGuardResult);
  EXPECT_FALSE(dialog.IsWindowVisible());
  clock.Advance(3990);
  dialog.PostMessage(WM_WEBDLG_END, kGuardResult);
  EXPECT_EQ(dialog.RunModalLoop(0), kGuardResult) << "before the delay has passed";
  clock.Advance(20);
  EXPECT_EQ(dialog.RunModalLoop(0), 1188);
  dialog.DestroyWindow();
}

TEST_F(WebDialogEndingsTest, TheSecureIndicatorFollowsARealPage) {
  webdialogtest::FastClock clock;
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body><p id=\"x\">s</p></body></html>", "text/html");
  });
  webdialogtest::ScopedEnvironment ca("ORVEK_CA_FILE", HttpTestServer::CaFile().c_str());
  for (const bool secure : {true, false}) {
    SCOPED_TRACE(secure ? "https" : "http");
    const std::u16string url = secure ? tls.WideUrl("/") : m_server.WideUrl("/p");
    CRkLoginDlg dialog(nullptr, url.c_str(), kSize, u"T", TRUE, FALSE, FALSE);
    ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForPage(dialog));
    dialog.PostMessage(WM_WEBDLG_END, kGuardResult);
    EXPECT_EQ(dialog.RunModalLoop(0), kGuardResult);
    EXPECT_EQ((dialog.GetDlgItem(IDC_WEBDLG_SECURE)->GetStyle() & WS_VISIBLE) != 0, secure);
    dialog.DestroyWindow();
  }
}

TEST_F(WebDialogEndingsTest, WithPopupsOnOutsideTheNewsFeedIeOpensItsOwnWindow) {
  CRkLoginDlg dialog(nullptr, u"about:blank", kSize, u"T", TRUE, FALSE, FALSE);
  dialog.GetIeController().SetPopupEnabled(TRUE);
  VARIANT_BOOL cancel = VARIANT_TRUE;
  CComBSTR url(u"http://127.0.0.1/x");
  EXPECT_EQ(dialog.GetIeController().NotifyNewWindow(nullptr, url, &cancel), S_OK);
  EXPECT_EQ(cancel, VARIANT_FALSE);
  EXPECT_FALSE(dialog.GetIeController().IsClosing());
}

// Without the setting the standard dialog takes WebView2 and the hidden one IE; set explicitly, both take it.
TEST(WebDialogBrowserChoiceTest, TheHiddenDialogTakesWebView2OnlyWhenTheSettingIsSet) {
  testsupport::TempRoot root;
  settingstest::SettingsApp app;
  webdialogtest::FastClock clock;
  const auto usesWebView2 = [](BOOL hidden) {
    CRkLoginDlg dialog(nullptr, u"about:blank", SIZE{240, 240}, nullptr, TRUE, FALSE, hidden);
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    const bool active = dialog.IsWebView2Active();
    dialog.DestroyWindow();
    return active;
  };
  EXPECT_FALSE(usesWebView2(TRUE));
  EXPECT_TRUE(usesWebView2(FALSE));
  ASSERT_TRUE(app.WriteProfileInt(u"ie", u"enable_webview2", 2));
  EXPECT_TRUE(usesWebView2(TRUE));
}

}  // namespace
