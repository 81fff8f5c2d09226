// The positioned popup (mode 1) of the web dialog: it follows the page title and sizes itself to the size the page
// states for its content; sizes that cannot size a window leave it alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

// Runs the web dialog against a loopback server and compares the window's rectangle and caption
// with what the served page asks for. The fixture holds the settings, clock, server and address
// string that a dialog needs. A test serves a page, builds the parameter record, creates the
// dialog and pumps messages until a sign that the page was handled, then reads the window. For
// popups that sign is the caption; the plain dialog must keep its caption, so there a log line
// takes its place.
constexpr RECT kPopupRect = {100, 100, 500, 400};
constexpr DWORD kPopupStyle = 0x80C80000;
// Long enough for a loopback page; the handshakes end the waits much sooner.
constexpr DWORD kPageWaitMs = 30000;

class WebDialogPopupTest : public testing::Test {
 protected:
  // With WebView2 switched off in the settings, the page is shown by the IE controller.
  void SetUp() override { ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0)); }

  // The record holds a bare pointer to the address, so the string is kept in m_url. A second call
  // in the same test would change the text behind the first record.
  TWebDlgParams Params(const std::u16string& url, DWORD mode = WEBDLG_MODE_POPUP) {
    m_url = url;
    return TWebDlgParams{sizeof(TWebDlgParams), nullptr, m_url.c_str(), u"Popup", kPopupRect, kPopupStyle, 0, mode};
  }

  // Creates the dialog shown, as the news feed does, and waits until its page set the caption.
  static void ShowUntilTitled(CRkLoginDlg& dialog, const std::u16string& title) {
    ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    dialog.ShowWindow(SW_SHOW);
    // The lambda answers whether to go on waiting, so it is true while the caption still differs.
    ASSERT_EQ(platform::PumpMessagesWhile(
                  [&] {
                    CString caption;
                    dialog.GetWindowText(caption);
                    return std::u16string(caption.GetString()) != title;
                  },
                  kPageWaitMs),
              platform::PumpResult::kConditionMet);
  }

  static RECT WindowRect(CWnd& window) {
    RECT rect{};
    window.GetWindowRect(&rect);
    return rect;
  }

  void ServePage(const std::string& path, const std::string& body) {
    // The body is captured by value because the server calls the handler after ServePage has
    // returned.
    m_server.Get(path, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Fitted</title></head><body>" + body + "</body></html>", "text/html");
    });
  }

  // Members are built from top to bottom and destroyed in reverse, so the temporary root is there
  // before the settings that live below it and outlasts them.
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  HttpTestServer m_server;
  std::u16string m_url;
};

struct FitRow {
  const char* name;
  const char* body;
  // 0 x 0: the window keeps the popup rectangle's size and place.
  SIZE content;
};

// One unusable side rejects both: "Negative" has a good height of 200 and still expects no change.
// 40000 would fit a LONG and is refused all the same.
const FitRow kFits[] = {
    {"RuleInTheBody", "<div id=\"main_inner\"></div><style>#main_inner { width: 300px; height: 200px }</style>",
     {300, 200}},
    {"RuleInTheElement", "<div id=\"main_inner\"><style>#main_inner{height:150px;width:250px}</style>x</div>",
     {250, 150}},
    {"SecondElementId", "<div id=\"nfc_screenbox\"></div><style>#nfc_screenbox{width:320px;height:90px}</style>",
     {320, 90}},
    {"BracesOfAnotherSelectorFirst",
     "<div id=\"main_inner\"></div><style>body{width:1px;height:1px} #main_inner{width:410px;height:310px}</style>",
     {410, 310}},
    {"InlineStyle", "<div id=\"main_inner\" style=\"width: 280px; height: 140px\"></div>", {280, 140}},
    {"InlineStyleBeforeTheRule",
     "<div id=\"main_inner\" style=\"width:200px;height:100px\"></div><style>#main_inner{width:9px;height:9px}</style>",
     {200, 100}},
    {"Negative", "<div id=\"main_inner\"></div><style>#main_inner{width:-5px;height:200px}</style>", {0, 0}},
    {"Overflowing", "<div id=\"main_inner\"></div><style>#main_inner{width:99999999999px;height:200px}</style>",
     {0, 0}},
    {"PastTheWindowExtent", "<div id=\"main_inner\"></div><style>#main_inner{width:40000px;height:200px}</style>",
     {0, 0}},
    {"OneSideMissing", "<div id=\"main_inner\"></div><style>#main_inner{width:300px}</style>", {0, 0}},
    {"NoContentElement", "<div id=\"other\"></div><style>#other{width:300px;height:200px}</style>", {0, 0}},
};

class WebDialogFitTest : public WebDialogPopupTest, public testing::WithParamInterface<FitRow> {};

TEST_P(WebDialogFitTest, ThePopupTakesTheContentSizeWithItsMarginsOnScreen) {
  ServePage("/fit", GetParam().body);
  const TWebDlgParams params = Params(m_server.WideUrl("/fit"));
  CRkLoginDlg dialog(&params);
  ShowUntilTitled(dialog, u"Fitted");
  const RECT rect = WindowRect(dialog);
  // A width of 0 alone marks the rows without a usable size; they keep 400 x 300 at (100, 100).
  if (GetParam().content.cx == 0) {
    EXPECT_EQ(rect.left, kPopupRect.left);
    EXPECT_EQ(rect.top, kPopupRect.top);
    EXPECT_EQ(rect.right - rect.left, kPopupRect.right - kPopupRect.left);
    EXPECT_EQ(rect.bottom - rect.top, kPopupRect.bottom - kPopupRect.top);
  } else {
    // The margins are 60 across and 120 down, so content of 300 x 200 gives a window of 360 x 320.
    const LONG width = GetParam().content.cx + 60;
    const LONG height = GetParam().content.cy + 120;
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
    // Without an owner the popup is centred on the work area.
    EXPECT_EQ(rect.left, (platform::kDefaultWorkArea.left + platform::kDefaultWorkArea.right) / 2 - width / 2);
    // On the 1920 x 1040 work area a 360 x 320 window lands at left 960 - 180 = 780 and top 520 -
    // 160 = 360.
    EXPECT_EQ(rect.top, (platform::kDefaultWorkArea.top + platform::kDefaultWorkArea.bottom) / 2 - height / 2);
  }
  dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Fits, WebDialogFitTest, testing::ValuesIn(kFits),
                         [](const testing::TestParamInfo<FitRow>& info) { return std::string(info.param.name); });

TEST_F(WebDialogPopupTest, APlainDialogKeepsItsSizeAndItsCaption) {
  // The same rule sizes a popup to 360 x 320, so an unchanged size here comes from the mode and
  // not from the page.
  ServePage("/fit", "<div id=\"main_inner\"></div><style>#main_inner{width:300px;height:200px}</style>");
  const TWebDlgParams params = Params(m_server.WideUrl("/fit"), WEBDLG_MODE_PLAIN);
  CRkLoginDlg dialog(&params);
  // The log is captured before the dialog exists, so the completion line cannot slip by.
  httpfiletest::CapturedLog log;
  ASSERT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
  dialog.ShowWindow(SW_SHOW);
  // The reference is the size after showing, not kPopupRect: the test is about what the page
  // changes.
  const RECT placed = WindowRect(dialog);
  const std::u16string completed = u"NotifyDocumentComplete(URL: " + m_server.WideUrl("/fit");
  std::u16string seen;
  ASSERT_EQ(platform::PumpMessagesWhile(
                [&] {
                  // The text is gathered over the polls, so the line is found even when it arrives
                  // in pieces.
                  seen += log.TakeText();
                  return seen.find(completed) == std::u16string::npos;
                },
                kPageWaitMs),
            platform::PumpResult::kConditionMet);
  const RECT rect = WindowRect(dialog);
  EXPECT_EQ(rect.right - rect.left, placed.right - placed.left);
  EXPECT_EQ(rect.bottom - rect.top, placed.bottom - placed.top);
  CString caption;
  dialog.GetWindowText(caption);
  EXPECT_EQ(std::u16string(caption.GetString()), u"Popup");
  dialog.DestroyWindow();
}

}  // namespace
