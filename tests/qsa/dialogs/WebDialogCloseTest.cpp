// How the web dialog closes and what a resize leaves: after a close address on Windows 10 and later the user's
// close only sends the hidden browser back to the start while the close timer still ends the dialog with 1188, on
// older systems it ends the dialog with IDCLOSE; a close while Enter is down does nothing; a resize keeps the secure indicator as the page left it; and the
// standard dialog shows its page in WebView2 where it may, with its own agent.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/SystemInfo.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"

namespace {

constexpr SIZE kSize = {400, 300};
// Long enough for a page; the handshakes end the waits much sooner.
constexpr DWORD kPageWaitMs = 30000;
// Ends a dialog that would otherwise wait for ever, with a result no test expects.
constexpr UINT_PTR kGuardTimer = 4711;

class WebDialogCloseTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0)); }
  void TearDown() override {
    platform::ClearReportedVersion();
    platform::ResetKeyState();
  }

  // Runs the standard dialog on the close address and closes it as the user does once it is closing.
  int CloseWhileClosing(CRkLoginDlg& dialog) {
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    EXPECT_EQ(platform::PumpMessagesWhile([&] { return !dialog.GetIeController().IsClosing(); }, kPageWaitMs),
              platform::PumpResult::kConditionMet);
    dialog.PostMessage(WM_CLOSE);
    dialog.SetTimer(kGuardTimer, kPageWaitMs);
    return dialog.RunModalLoop(0);
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
};

TEST_F(WebDialogCloseTest, OnWindowsTenTheUsersCloseWaitsForTheCloseTimer) {
  platform::SetReportedVersion(10, 0, 19045);
  CRkLoginDlg dialog(nullptr, kCloseUrl, kSize, u"Closing", TRUE, FALSE, FALSE);
  EXPECT_EQ(CloseWhileClosing(dialog), static_cast<int>(WEBDLG_CLOSE_ID));
  dialog.DestroyWindow();
}

TEST_F(WebDialogCloseTest, OnOlderSystemsTheUsersCloseEndsTheDialog) {
  platform::SetReportedVersion(6, 1, 7601);
  CRkLoginDlg dialog(nullptr, kCloseUrl, kSize, u"Closing", TRUE, FALSE, FALSE);
  EXPECT_EQ(CloseWhileClosing(dialog), IDCLOSE);
  dialog.DestroyWindow();
}

TEST_F(WebDialogCloseTest, ACloseWhileEnterIsDownLeavesTheDialogOpen) {
  CRkLoginDlg dialog(nullptr, u"about:blank", kSize, u"Enter", TRUE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  platform::SetKeyState(VK_RETURN, true);
  dialog.PostMessage(WM_CLOSE);
  dialog.PostMessage(WM_COMMAND, IDCLOSE);
  dialog.PostMessage(WM_WEBDLG_END, 5);
  EXPECT_EQ(dialog.RunModalLoop(0), 5);
  dialog.DestroyWindow();
}

TEST_F(WebDialogCloseTest, AResizeKeepsTheSecureIndicatorAsThePageLeftIt) {
  CRkLoginDlg dialog(nullptr, u"about:blank", kSize, u"Secure", TRUE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  CWnd* indicator = dialog.GetDlgItem(IDC_WEBDLG_SECURE);
  for (const BOOL secure : {FALSE, TRUE, FALSE}) {
    dialog.SendMessage(WM_WEBDLG_SHOW_SECURE, secure);
    dialog.SetWindowPos(nullptr, 0, 0, 500, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ((indicator->GetStyle() & WS_VISIBLE) != 0, secure != FALSE);
    dialog.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ((indicator->GetStyle() & WS_VISIBLE) != 0, secure != FALSE);
  }
  dialog.DestroyWindow();
}

TEST_F(WebDialogCloseTest, TheStandardDialogShowsItsPageInWebView2WithItsOwnAgent) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 1));
  CRkLoginDlg dialog(nullptr, kCloseUrl, kSize, u"WebView2", TRUE, FALSE, FALSE);
  dialog.SetUserAgent(u"Caller Agent");
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  EXPECT_TRUE(dialog.IsWebView2Active());
  EXPECT_EQ(dialog.GetWebView2Controller().GetUserAgent(), u"ORVEK WebView2");
  EXPECT_EQ(dialog.GetIeController().GetBrowserHwnd(), nullptr);
  // The engine reaches the close address of the IE controller's list and ends the dialog at once.
  dialog.SetTimer(kGuardTimer, kPageWaitMs);
  EXPECT_EQ(dialog.RunModalLoop(0), static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(dialog.GetResultDocument(), nullptr);
  dialog.DestroyWindow();
}

}  // namespace
