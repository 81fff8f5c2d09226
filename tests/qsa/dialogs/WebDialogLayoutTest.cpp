// Where each mode of the web dialog goes and where its controls go inside it, at 96 to 192 DPI: the positioned
// popup and the hidden dialog at the record's rectangle, the plain and standard dialogs centred at the client size
// (both scaled when `ie`/`EnableDPIAWARE` is set), the browser frame with a bottom gap of 65 pixels at 100 percent
// and 75 at larger scales, and the status line, indicator and buttons below it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/ui/Dpi.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowPlacement.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"

namespace {

// 400 by 300 pixels with its corner away from 0, 0, so a dialog that ignored the record's position
// would not match.
constexpr RECT kRecordRect = {100, 80, 500, 380};

// The DPI is set through a free function and outlives the test body, so the destructor resets it
// even when a failed ASSERT returns early.
struct ScopedDpi {
  explicit ScopedDpi(UINT dpi) { platform::SetDisplayDpi(dpi, dpi); }
  ~ScopedDpi() { platform::SetDisplayDpi(0, 0); }
};

// A control's rectangle in the dialog's coordinates (its client area is the whole window).
RECT ControlRect(CWnd& dialog, int id) {
  RECT window{};
  dialog.GetWindowRect(&window);
  RECT rect{};
  // The id must belong to a control of the created dialog, because the result is dereferenced
  // without a check.
  dialog.GetDlgItem(id)->GetWindowRect(&rect);
  return RECT{rect.left - window.left, rect.top - window.top, rect.right - window.left, rect.bottom - window.top};
}

// EXPECT rather than ASSERT, so one run reports every wrong edge; the label tells which control it
// was.
void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

class WebDialogLayoutTest : public testing::TestWithParam<std::tuple<DWORD, UINT>> {
 protected:
  void SetUp() override {
    // The layout test measures the IE controller's browser window, so WebView2 has to be off
    // before a dialog is created.
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0));
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"EnableDPIAWARE", 1));
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
};

TEST_P(WebDialogLayoutTest, EachModeIsPlacedAndLaidOutAtTheDisplayScale) {
  const auto [mode, dpi] = GetParam();
  // Declared before the dialog, so it is destroyed after it and the scale holds for the dialog's
  // whole life.
  const ScopedDpi display(dpi);
  const TWebDlgParams params{sizeof(TWebDlgParams), nullptr, u"about:blank", u"Layout", kRecordRect, 0x80CC0000, 0,
                             mode};
  CRkLoginDlg dialog(&params);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  RECT window{};
  dialog.GetWindowRect(&window);
  // The expected size scales from the 400 by 300 record: 500 by 375 at 120 DPI, 800 by 600 at 192.
  const int width = MulDiv(kRecordRect.right - kRecordRect.left, static_cast<int>(dpi), 96);
  const int height = MulDiv(kRecordRect.bottom - kRecordRect.top, static_cast<int>(dpi), 96);
  EXPECT_EQ(window.right - window.left, width);
  EXPECT_EQ(window.bottom - window.top, height);
  // Only the size is scaled in these two modes; the corner stays at 100, 80 at every DPI.
  if (mode == WEBDLG_MODE_POPUP || mode == WEBDLG_MODE_HIDDEN) {
    EXPECT_EQ(window.left, kRecordRect.left);
    EXPECT_EQ(window.top, kRecordRect.top);
  } else {
    // Both halves are truncated separately, which matters for odd sizes: with a height of 375 and
    // edges adding up to 1080 the top is 540 - 187 = 353, while halving the difference would give
    // 352.
    const RECT area = platform::kDefaultWorkArea;
    EXPECT_EQ(window.left, (area.left + area.right) / 2 - width / 2);
    EXPECT_EQ(window.top, (area.top + area.bottom) / 2 - height / 2);
  }
  // The gap steps once and does not grow further: the frame ends at 300 - 65 = 235 at 96 DPI and
  // at 600 - 75 = 525 at 192.
  const int bottom = height - (dpi == 96 ? 65 : 75);
  ExpectRect(ControlRect(dialog, IDC_WEBDLG_FRAME), RECT{2, 2, width - 20, bottom}, "frame");
  ExpectRect(ControlRect(dialog, IDC_WEBDLG_STATUS), RECT{2, bottom + 2, width - 8, bottom + 30}, "status");
  // Indicator and menu button overlap at the left of the status line; only their rectangles are
  // checked here, not which of them is visible.
  ExpectRect(ControlRect(dialog, IDC_WEBDLG_SECURE), RECT{8, bottom + 6, 23, bottom + 26}, "secure indicator");
  ExpectRect(ControlRect(dialog, IDC_WEBDLG_MENU), RECT{8, bottom + 1, 32, bottom + 25}, "menu button");
  const RECT close = ControlRect(dialog, IDCLOSE);
  EXPECT_EQ(close.right, width - 20);
  EXPECT_EQ(close.top, bottom + 4);
  // The browser window must fill the frame's width and reach its bottom edge; its screen
  // coordinates are made relative to the dialog first.
  RECT browser{};
  ASSERT_TRUE(::GetWindowRect(dialog.GetIeController().GetBrowserHwnd(), &browser));
  EXPECT_EQ(browser.left - window.left, 2);
  EXPECT_EQ(browser.right - window.left, width - 20);
  EXPECT_EQ(browser.bottom - window.top, bottom);
  dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndScales, WebDialogLayoutTest,
    testing::Combine(testing::Values(WEBDLG_MODE_PLAIN, WEBDLG_MODE_POPUP, WEBDLG_MODE_HIDDEN, WEBDLG_MODE_STANDARD),
                     testing::Values(96u, 120u, 144u, 192u)),
    [](const testing::TestParamInfo<std::tuple<DWORD, UINT>>& info) {
      // Test names must be unique and free of punctuation, so each joins the mode's number and the
      // DPI.
      return "Mode" + std::to_string(std::get<0>(info.param)) + "At" + std::to_string(std::get<1>(info.param));
    });

TEST(WebDialogPlacementTest, WithoutDpiAwarenessOnlyTheBottomGapFollowsTheScale) {
  testsupport::TempRoot root;
  settingstest::SettingsApp app;
  ASSERT_TRUE(app.WriteProfileInt(u"ie", u"enable_webview2", 0));
  // At 144 DPI an aware dialog would measure 600 by 450; here it stays 400 by 300, yet the frame
  // ends at 225 rather than 235.
  const ScopedDpi display(144);
  CRkLoginDlg dialog(nullptr, u"about:blank", SIZE{400, 300}, u"Plain", TRUE, FALSE, FALSE);
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  RECT window{};
  dialog.GetWindowRect(&window);
  EXPECT_EQ(window.right - window.left, 400);
  EXPECT_EQ(window.bottom - window.top, 300);
  EXPECT_EQ(ControlRect(dialog, IDC_WEBDLG_FRAME).bottom, 300 - 75);
  dialog.DestroyWindow();
}

}  // namespace
