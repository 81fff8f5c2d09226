// The news feed's web dialog: its controls and icon, the menu button's menu (entries from the string table, shown
// at the cursor, the choice kept for the news feed, a dismissed menu keeping the earlier one), and new windows of
// the page, opened in the default browser (a recording xdg-open) or in place as `newsfeed`/`enable_popup` says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/browser/PageDriver.h"
#include "platform/types/WideString.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkNewsFeedDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/TestPrograms.h"

namespace {

using testsupport::HttpTestServer;

constexpr RECT kPopupRect = {200, 150, 600, 450};
// Long enough for a loopback page; the handshakes end the waits much sooner.
constexpr DWORD kPageWaitMs = 30000;
// Ends a dialog that would otherwise wait for ever, with a result no test expects.
constexpr UINT_PTR kGuardTimer = 4711;

class WebDialogNewsFeedTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0));
    m_programs.WriteRecorder("xdg-open");
    for (const char* name : {"news", "other"}) {
      const std::string page = std::string("<html><head><title>") + name + "</title></head><body><p>" + name +
                               "</p></body></html>";
      m_server.Get(std::string("/") + name, [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
      });
    }
  }
  void TearDown() override { platform::SetMenuResponder(nullptr); }

  TWebDlgParams Params(const std::u16string& url) {
    m_url = url;
    return TWebDlgParams{sizeof(TWebDlgParams), nullptr, m_url.c_str(), nullptr, kPopupRect, 0x80C80000, 0,
                         WEBDLG_MODE_POPUP};
  }

  // Shows the news page, has its script open /other in a new window and runs the dialog's loop.
  int RunWithNewWindow(CRkNewsFeedDlg& dialog) {
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(platform::PumpMessagesWhile(
                  [&] {
                    CString caption;
                    dialog.GetWindowText(caption);
                    return caption != u"news";
                  },
                  kPageWaitMs),
              platform::PumpResult::kConditionMet);
    platform::browser::PageDriver(dialog.GetIeController().GetBrowser()).OpenWindow(m_server.WideUrl("/other"));
    dialog.SetTimer(kGuardTimer, kPageWaitMs);
    return dialog.RunModalLoop(0);
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  HttpTestServer m_server;
  testsupport::TestPrograms m_programs{m_root.Path() + "/bin"};
  testsupport::ScopedSearchPath m_path{m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend};
  std::u16string m_url;
};

TEST_F(WebDialogNewsFeedTest, TheMenuButtonOffersTwoEntriesAtTheCursorAndKeepsTheLastChoice) {
  const TWebDlgParams params = Params(u"about:blank");
  CRkNewsFeedDlg dialog(&params);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  EXPECT_NE(dialog.GetDlgItem(IDC_WEBDLG_MENU)->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_NE(dialog.GetDlgItem(IDCLOSE)->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_EQ(dialog.GetDlgItem(IDC_WEBDLG_STATUS)->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_EQ(dialog.GetDlgItem(IDC_WEBDLG_SECURE)->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_NE(dialog.SendMessage(WM_GETICON, ICON_BIG), 0);
  EXPECT_NE(dialog.SendMessage(WM_GETICON, ICON_SMALL), 0);
  EXPECT_EQ(dialog.GetMenuResult(), 0u);

  std::vector<platform::ShownMenu> shown;
  std::vector<UINT> answers = {NEWSFEED_MENU_NO_ADVERTISING, 0, NEWSFEED_MENU_HIDE_MESSAGE};
  platform::SetMenuResponder([&](const platform::ShownMenu& menu) {
    shown.push_back(menu);
    const UINT answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  ASSERT_TRUE(SetCursorPos(321, 234));
  std::vector<UINT> results;
  for (int click = 0; click < 3; ++click) {
    dialog.SendMessage(WM_COMMAND, IDC_WEBDLG_MENU);
    results.push_back(dialog.GetMenuResult());
  }
  EXPECT_EQ(results, (std::vector<UINT>{NEWSFEED_MENU_NO_ADVERTISING, NEWSFEED_MENU_NO_ADVERTISING,
                                        NEWSFEED_MENU_HIDE_MESSAGE}));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].owner, dialog.GetSafeHwnd());
  EXPECT_EQ(shown[0].point.x, 321);
  EXPECT_EQ(shown[0].point.y, 234);
  ASSERT_EQ(shown[0].items.size(), 2u);
  EXPECT_EQ(shown[0].items[0].id, NEWSFEED_MENU_HIDE_MESSAGE);
  EXPECT_EQ(shown[0].items[0].text, u"Diese Meldung nicht mehr anzeigen");
  EXPECT_EQ(shown[0].items[1].id, NEWSFEED_MENU_NO_ADVERTISING);
  EXPECT_EQ(shown[0].items[1].text, u"Keine Werbung anzeigen");
  EXPECT_TRUE(shown[0].items[0].IsEnabled());
  // The menu leaves the dialog open.
  dialog.PostMessage(WM_WEBDLG_END, 77);
  EXPECT_EQ(dialog.RunModalLoop(0), 77);
  EXPECT_EQ(dialog.GetMenuResult(), NEWSFEED_MENU_HIDE_MESSAGE);
  dialog.DestroyWindow();
}

TEST_F(WebDialogNewsFeedTest, ANewWindowOpensInTheDefaultBrowserAndTheDialogClosesAfterItsPause) {
  const TWebDlgParams params = Params(m_server.WideUrl("/news"));
  CRkNewsFeedDlg dialog(&params);
  EXPECT_EQ(RunWithNewWindow(dialog), static_cast<int>(WEBDLG_CLOSE_ID));
  const auto opened = m_programs.Recorded("xdg-open", 10000);
  ASSERT_TRUE(opened.has_value());
  ASSERT_FALSE(opened->empty());
  EXPECT_EQ(opened->back(), m_server.Url("/other"));
  // The new window's page is never fetched by the dialog.
  EXPECT_EQ(m_server.RequestCount(), 1u);
  dialog.DestroyWindow();
}

TEST_F(WebDialogNewsFeedTest, WithoutPopupsTheNewWindowOpensInTheDialog) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"newsfeed", u"enable_popup", 0));
  const TWebDlgParams params = Params(m_server.WideUrl("/news"));
  CRkNewsFeedDlg dialog(&params);
  // The new window's page is a close address here, so reaching it in place ends the dialog.
  dialog.GetIeController().AddCloseUrl(m_server.WideUrl("/other").c_str());
  EXPECT_EQ(RunWithNewWindow(dialog), static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_FALSE(m_programs.Recorded("xdg-open").has_value());
  ASSERT_EQ(m_server.RequestCount(), 2u);
  EXPECT_EQ(m_server.LastRequest().target, "/other");
  dialog.DestroyWindow();
}

}  // namespace
