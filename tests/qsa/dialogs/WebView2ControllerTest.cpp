// The web dialog's WebView2 controller with the real wrapper library beside the test program, against a loopback
// TLS server: the view in the dialog's frame, the secured address, the settings and options once the view exists,
// page messages made by python3's json module and played by the page driver, page sizes good and bad, the close
// address, new windows and links opened through a recording xdg-open, and the engine's profile folder made and
// gone. A copy of this program in a folder of its own, without the library or with one that lacks the export,
// shows the controller's refusal and its log line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/PageDriver.h"
#include "platform/browser/WebViewHost.h"
#include "platform/system/DebugOutput.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebView2Controller.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPrograms.h"

namespace {

using platform::browser::PageDriver;
using platform::browser::WebViewHost;
using testsupport::HttpTestServer;
using Arguments = std::vector<std::string>;

// A bound on waits for the test's programs and the view's reports; only a failure reaches it.
constexpr int kWaitBound = 20000;
// Set in the copy of this program that runs in a folder of its own: what the folder lacks.
constexpr char kOwnFolderVariable[] = "ORVEK_WEBVIEW2_OWN_FOLDER";

// Puts a WebView2Controller into a plain window that stands in for the dialog and checks its
// effects from outside: title, rectangle, posted messages, server requests, started programs and
// log lines. Tests act on the page through the page driver or call the controller directly; the
// controller then works on the dialog window, whose procedure collects the closing messages in
// g_posted. Most tests use Open to wait for the first page and Play to be sure that earlier
// messages have been handled before they look. g_posted is shared by the whole process and emptied
// for each new dialog window; its records are compared by message and both parameters.
struct PostedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const PostedMessage& other) const {
    return message == other.message && wParam == other.wParam && lParam == other.lParam;
  }
};

// The messages the page controllers post to the dialog, in arrival order.
std::vector<PostedMessage> g_posted;
// Posted by the test behind what it waits for; counted when the dialog gets it.
constexpr UINT kMarkerMessage = WM_APP + 77;
// This count is not reset between tests. Play compares it with a value taken just before posting,
// so earlier markers do not matter.
int g_markers = 0;

// Dialog and frame share this procedure, so a closing message sent to either is recorded. It runs
// on the thread that created the windows while that thread pumps, so the globals need no lock.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WEBDLG_END || message == WM_WEBDLG_CLOSE_DELAYED) g_posted.push_back({message, wParam, lParam});
  if (message == kMarkerMessage) ++g_markers;
  return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level stand-in of the web dialog with its browser frame 12221.
class DialogWindow {
 public:
  DialogWindow() {
    // A window class name can be registered once per process, and this constructor runs for each
    // test. The static does it the first time and keeps the result for the later checks.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DialogProc;
      windowClass.lpszClassName = u"WebView2ControllerTestDialog";
      return RegisterClassW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    // The dialog starts partly below the default work area, 900 + 300 = 1200 against 1040, so the
    // resize tests can see it being brought back.
    m_dialog = CreateWindowExW(0, u"WebView2ControllerTestDialog", u"dialog", WS_POPUP | WS_VISIBLE, 1500, 900, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, here that of the dialog's
    // browser frame.
    m_frame = CreateWindowExW(0, u"WebView2ControllerTestDialog", u"", WS_CHILD | WS_VISIBLE, 7, 7, 336, 249, m_dialog,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_WEBDLG_FRAME)), nullptr, nullptr);
    // Drops what an earlier test's dialog received, so that comparisons with g_posted start from
    // empty.
    g_posted.clear();
  }
  // Destroying the dialog destroys its child frame too.
  ~DialogWindow() { DestroyWindow(m_dialog); }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  HWND Dialog() const { return m_dialog; }
  HWND Frame() const { return m_frame; }
  // The view is looked up afresh at each call. The result is null while the frame has no view, so
  // a test that needs the handle after the engine is gone must keep it beforehand.
  HWND View() const { return FindWindowExW(m_frame, nullptr, platform::browser::kWebViewWindowClass, nullptr); }
  std::u16string Title() const {
    WCHAR text[512] = {};
    GetWindowTextW(m_dialog, text, 512);
    return text;
  }
  RECT Rect() const {
    RECT rect{};
    GetWindowRect(m_dialog, &rect);
    return rect;
  }

 private:
  HWND m_dialog = nullptr;
  HWND m_frame = nullptr;
};

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string LinuxOf(const CString& windowsPath) { return settingstest::LinuxPath(windowsPath); }

// What python3 writes for the expression, which may use the json module.
std::string Python(const std::string& folder, const std::string& expression) {
  // The expression goes through a file and not the command line, so its quotes need no escaping
  // for the shell.
  const std::string script = folder + "/message.py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before python3 reads it. Writing encoded bytes to the buffer keeps the output UTF-8 whatever
  // the locale.
  std::ofstream(script, std::ios::trunc) << "import json, sys\nsys.stdout.buffer.write((" << expression
                                         << ").encode('utf-8'))\n";
  std::string output;
  // If the pipe cannot be opened the result is empty, which the message test asserts against.
  if (FILE* pipe = popen(("python3 " + script).c_str(), "r")) {
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << expression;
  }
  return output;
}

class WebView2ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The title "Start" is what Open waits for, and the link "done" leads to the built-in close
    // address.
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Start</title></head><body><a id=\"done\" href=\"orvek://close\">"
                           "done</a></body></html>",
                           "text/html");
    });
    // The recorder takes the place of xdg-open through the search path, so opened links are
    // written down and no browser starts.
    m_programs.WriteRecorder("xdg-open");
    // The work area outlives a test. One test shrinks it to 1000 x 700, which would otherwise
    // shift the positions expected by later ones.
    platform::SetWorkArea(platform::kDefaultWorkArea);
  }
  // Lets the controller go while window, log and server are all still there. It does nothing when
  // the test has already reset the pointer.
  void TearDown() override { m_controller.reset(); }

  // Creates the engine on the page and waits until the page's title is the dialog's.
  void Open(const std::u16string& address = {}) {
    // The agent is set before Create, so that the first request already carries it.
    m_controller->SetUserAgent(u"ORVEK WebView2");
    // The temporary address string lives until the end of the full expression, so its pointer
    // stays valid during Create. An address given by the caller must lead to a page titled "Start"
    // as well.
    ASSERT_TRUE(m_controller->Create(m_window.Frame(), address.empty() ? m_server.WideUrl("/page").c_str()
                                                                       : address.c_str()));
    ASSERT_TRUE(WaitForTitle(u"Start"));
  }
  // Returns true at once when the title already matches, so a wait proves something only for a
  // title that was not there before. False means the bound was reached.
  bool WaitForTitle(const std::u16string& title) {
    return platform::PumpMessagesWhile([&] { return m_window.Title() != title; }, kWaitBound) ==
           platform::PumpResult::kConditionMet;
  }
  // Plays the message, then a title message behind it, and waits for that title: the message has been handled;
  // then waits for a marker behind what the handling posted to the dialog.
  void Play(const std::u16string& text) {
    ASSERT_EQ(PageDriver::PostWebMessage(m_window.View(), text), S_OK);
    // The running number makes each handshake title new ("handled 1", "handled 2"), so an old
    // title cannot end the wait early. Play overwrites the dialog's title, so a test that checks a
    // title must do so before calling it.
    const std::u16string handshake = u"handled " + Utf8ToUtf16(std::to_string(++m_played));
    ASSERT_EQ(PageDriver::PostWebMessage(m_window.View(),
                                         u"RkMessage:{\"action\":\"title\",\"text\":\"" + handshake + u"\"}"),
              S_OK);
    ASSERT_TRUE(WaitForTitle(handshake));
    // Posted messages arrive in the order they were posted. Once the marker is counted, whatever
    // the handling posted to the dialog before it has arrived too and stands in g_posted.
    const int markers = g_markers;
    PostMessageW(m_window.Dialog(), kMarkerMessage, 0, 0);
    ASSERT_EQ(platform::PumpMessagesWhile([markers] { return g_markers == markers; }, kWaitBound),
              platform::PumpResult::kConditionMet);
  }
  WebViewHost* Host() const { return WebViewHost::FromWindow(m_window.View()); }

  // The order of the members matters: the programs folder lies below m_root, the search path needs
  // that folder, and the controller comes after the window it works in, so it is destroyed first.
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  httpfiletest::CapturedLog m_log;
  // The server speaks TLS because the controller turns a leading http into https.
  HttpTestServer m_server{HttpTestServer::Transport::kTls};
  // Names the test server's own authority, so that its certificate is accepted.
  testsupport::ScopedEnvironment m_ca{"ORVEK_CA_FILE", HttpTestServer::CaFile().c_str()};
  testsupport::TestPrograms m_programs{m_root.Path() + "/bin"};
  testsupport::ScopedSearchPath m_path{m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend};
  DialogWindow m_window;
  std::shared_ptr<WebView2Controller> m_controller = WebView2Controller::MakeShared();
  int m_played = 0;
};

TEST_F(WebView2ControllerTest, ThePageIsShownInAViewOfTheFrameWithTheAgentAndSettings) {
  // The setting is written before Open because it is applied when the view is created.
  ASSERT_TRUE(m_app.WriteProfileInt(u"webview2", u"allowContextMenus", 1));
  Open();
  ASSERT_NE(m_window.View(), nullptr);
  EXPECT_TRUE(m_controller->HasEngine());
  EXPECT_EQ(m_server.LastRequest().Header("User-Agent"), "ORVEK WebView2");
  ASSERT_NE(Host(), nullptr);
  const platform::browser::WebViewSettingsRecord record = Host()->Record();
  EXPECT_EQ(record.userAgent, u"ORVEK WebView2");
  EXPECT_TRUE(record.contextMenusSet);
  EXPECT_TRUE(record.contextMenusEnabled);
  EXPECT_EQ(record.workFolder, settingstest::Text(GetTempFolder()));
  // The vectors are compared element by element, so the order of the switches counts too.
  EXPECT_EQ(record.switches, (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(m_controller->GetResultDocument(), nullptr);
}

TEST_F(WebView2ControllerTest, ContextMenusStayOffByDefaultAndAnEmptyAgentIsNotGiven) {
  // Open is not used here because it would set an agent.
  ASSERT_TRUE(m_controller->Create(m_window.Frame(), m_server.WideUrl("/page").c_str()));
  ASSERT_TRUE(WaitForTitle(u"Start"));
  const platform::browser::WebViewSettingsRecord record = Host()->Record();
  // The menus are switched off explicitly, not left to the engine's default: the setting was
  // given, and its value is off.
  EXPECT_TRUE(record.contextMenusSet);
  EXPECT_FALSE(record.contextMenusEnabled);
  EXPECT_TRUE(record.userAgent.empty());
}

struct AddressRow {
  const char16_t* given;
  const char16_t* used;
};

// Loopback addresses only: none of them is fetched, each engine goes before the messages run.
const AddressRow kAddresses[] = {
    {u"http://127.0.0.1/a?next=http://127.0.0.2/http", u"https://127.0.0.1/a?next=http://127.0.0.2/http"},
    {u"HTTP://127.0.0.1/", u"https://127.0.0.1/"},
    {u"https://127.0.0.1/?u=http://127.0.0.2/", u"https://127.0.0.1/?u=http://127.0.0.2/"},
    {u"httpx://127.0.0.1/http:", u"httpx://127.0.0.1/http:"},
    {u"ftp://http:/", u"ftp://http:/"},
    {u"orvek://close?http:", u"orvek://close?http:"},
};

// The rows cover a scheme in capitals, a longer scheme that merely starts with http, and "http:"
// further inside the address. Just the leading scheme may change.
TEST_F(WebView2ControllerTest, OnlyALeadingHttpSchemeBecomesHttps) {
  for (const AddressRow& row : kAddresses) {
    ASSERT_TRUE(m_controller->Create(m_window.Frame(), row.given));
    EXPECT_EQ(settingstest::Text(m_controller->GetUrl()), row.used);
  }
  // On the wire only the scheme changed: the path and query come as the page gave them.
  const std::string address = m_server.Url("/page?back=http://127.0.0.1/http");
  // Guards the cut below: "https:" is six characters, so substr(6) leaves "//" with host, path and
  // query, and "http:" goes in front. The page can load only if the controller turns it back into
  // https.
  ASSERT_EQ(address.rfind("https:", 0), 0u);
  m_controller->Destroy();
  Open(u"http:" + Utf8ToUtf16(address.substr(6)));
  EXPECT_EQ(m_server.LastRequest().target, "/page?back=http://127.0.0.1/http");
}

struct MessageRow {
  const char* name;
  // A python3 expression that makes the message.
  const char* python;
  // The dialog's title afterwards, when the message sets it.
  const char16_t* title;
  // True expects exactly one delayed close message, false expects no closing message of either
  // kind.
  bool closes;
  // The address opened in the default browser, when the message opens one.
  const char* opened;
};

const MessageRow kMessages[] = {
    {"TitleInUtf8", "'RkMessage:' + json.dumps({'action': 'title', 'text': 'Grüße Čapek 中文 😀'}, ensure_ascii=False)",
     u"Grüße Čapek 中文 😀", false, nullptr},
    {"TitleEscaped", "'RkMessage:' + json.dumps({'action': 'title', 'text': 'Grüße Čapek 中文 😀'})",
     u"Grüße Čapek 中文 😀", false, nullptr},
    {"SubtitleCountsAsTitle", "'RkMessage:' + json.dumps({'action': 'subtitle', 'text': 'Sub'})", u"Sub", false,
     nullptr},
    {"PrefixBehindTheObject", "json.dumps({'action': 'title', 'text': 'Behind'}) + 'RkMessage:'", u"Behind", false,
     nullptr},
    {"PrefixOnBothSides", "'RkMessage:' + json.dumps({'action': 'close'}) + ' RkMessage:'", nullptr, true, nullptr},
    {"Close", "'RkMessage:' + json.dumps({'action': 'close'})", nullptr, true, nullptr},
    {"CloseWithoutPrefix", "json.dumps({'action': 'close'})", nullptr, false, nullptr},
    {"OpenlinkBeforeClose", "'RkMessage:' + json.dumps({'action': 'close openlink', 'url': 'https://example.com/a b'})",
     nullptr, false, "https://example.com/a b"},
    {"OpenlinkRefusesOtherSchemes", "'RkMessage:' + json.dumps({'action': 'openlink', 'url': 'file:///etc/passwd'})",
     nullptr, false, nullptr},
    {"UnknownAction", "'RkMessage:' + json.dumps({'action': 'reload'})", nullptr, false, nullptr},
    {"ActionNotText", "'RkMessage:' + json.dumps({'action': ['close']})", nullptr, false, nullptr},
    {"NotJson", "'RkMessage:{\"action\": \"close\"'", nullptr, false, nullptr},
    {"NotAnObject", "'RkMessage:' + json.dumps(['close'])", nullptr, false, nullptr},
};

class WebView2MessageTest : public WebView2ControllerTest, public testing::WithParamInterface<MessageRow> {};

TEST_P(WebView2MessageTest, TheActionDoesWhatItSays) {
  const MessageRow& row = GetParam();
  Open();
  const std::u16string message = Utf8ToUtf16(Python(m_root.Path(), row.python));
  ASSERT_FALSE(message.empty());
  const RECT before = m_window.Rect();
  // Throws away the lines logged while the page opened, so the search at the end covers just this
  // message.
  m_log.Take();
  ASSERT_EQ(PageDriver::PostWebMessage(m_window.View(), message), S_OK);
  // The title is checked before Play, which replaces it with its own handshake.
  if (row.title != nullptr) {
    EXPECT_TRUE(WaitForTitle(row.title)) << Utf16ToUtf8(m_window.Title());
  }
  // The unknown action does nothing by itself. It is sent for its handshake, after which the
  // absence of a title, close or resize can be judged.
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  const std::vector<PostedMessage> closed = {{WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0}};
  EXPECT_EQ(g_posted, row.closes ? closed : std::vector<PostedMessage>{});
  EXPECT_TRUE(m_window.Rect() == before);
  if (row.opened != nullptr) {
    // The opener is a process of its own and may record late, so this read waits up to the bound.
    EXPECT_EQ(m_programs.Recorded("xdg-open", kWaitBound), Arguments{row.opened});
  } else {
    EXPECT_FALSE(m_programs.Recorded("xdg-open"));
  }
  // Every message is logged as it came, also one that is not understood.
  EXPECT_NE(m_log.TakeText().find(message), std::u16string::npos);
}

TEST_F(WebView2ControllerTest, AMessageAboveTheCapIsLoggedAsRefusedAndIgnored) {
  Open();
  m_log.Take();
  // A close message padded to the length given.
  const auto message = [](size_t length) {
    std::u16string text = std::u16string(kPageMessagePrefix) + u"{\"action\": \"close\", \"pad\": \"";
    // The 2 stands for the closing quote and brace added below, so prefix, object and padding
    // together come to exactly the length asked for.
    text += std::u16string(length - text.size() - 2, u'x');
    return text + u"\"}";
  };
  const std::u16string atCap = message(kMaxPageMessageChars);
  const std::u16string overCap = message(kMaxPageMessageChars + 1);
  // The longer message goes first: g_posted must still be empty after it, so the single close
  // found at the end belongs to the message of exactly the permitted length.
  ASSERT_EQ(PageDriver::PostWebMessage(m_window.View(), overCap), S_OK);
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  EXPECT_TRUE(g_posted.empty());
  EXPECT_NE(Utf16ToUtf8(m_log.TakeText()).find("above the cap"), std::string::npos);
  ASSERT_EQ(PageDriver::PostWebMessage(m_window.View(), atCap), S_OK);
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  EXPECT_EQ(g_posted, (std::vector<PostedMessage>{{WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Messages, WebView2MessageTest, testing::ValuesIn(kMessages),
                         [](const testing::TestParamInfo<MessageRow>& info) { return std::string(info.param.name); });

TEST_F(WebView2ControllerTest, AResizeMessageSizesTheDialogAndKeepsItOnTheScreen) {
  Open();
  // The width comes as text and the height as a number, and both are understood. The margins of 60
  // and 120 turn 800 x 600 into 860 x 720.
  const std::u16string message =
      Utf8ToUtf16(Python(m_root.Path(), "'RkMessage:' + json.dumps({'action': 'resize', 'width': '800', 'height': 600})"));
  Play(message);
  // 860 x 720, centred on the work area (1920 x 1040) it had passed.
  EXPECT_TRUE(m_window.Rect() == (RECT{530, 160, 1390, 880}));
}

TEST_F(WebView2ControllerTest, APageSizeSizesTheDialogAndPullsItBackInsideTheWorkArea) {
  // The dialog starts at (1500, 900), wholly outside this smaller area, so both coordinates have
  // to change.
  platform::SetWorkArea(RECT{0, 0, 1000, 700});
  Open();
  ASSERT_EQ(PageDriver::SetDocumentSize(m_window.View(), 900, 500), S_OK);
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  // 960 x 620 centred on 1000 x 700.
  EXPECT_TRUE(m_window.Rect() == (RECT{20, 40, 980, 660}));
}

// Width and height are pieces of JSON pasted in as they stand: a row with quotes inside sends
// text, one without sends a number.
struct BadSizeRow {
  const char* name;
  const char16_t* width;
  const char16_t* height;
};

// 2147483600 fits a LONG, but the margin of 60 would take it past 2147483647. "NegativeText" puts
// blanks before the sign to show that they do not hide it.
const BadSizeRow kBadSizes[] = {
    {"ZeroWidth", u"0", u"600"},
    {"ZeroHeight", u"\"800\"", u"0"},
    {"NegativeNumber", u"-5", u"600"},
    {"NegativeText", u"\"  -800\"", u"600"},
    {"NoDigits", u"\"wide\"", u"600"},
    {"Overflowing", u"\"99999999999999999999999\"", u"600"},
    {"BeyondAWindow", u"2147483600", u"600"},
    {"Missing", nullptr, u"600"},
};

class WebView2BadSizeTest : public WebView2ControllerTest, public testing::WithParamInterface<BadSizeRow> {};

TEST_P(WebView2BadSizeTest, LeavesTheDialogAlone) {
  Open();
  const RECT before = m_window.Rect();
  // The height is used without a check, so no row may leave it null. A null width leaves the
  // member out of the message.
  std::u16string members = u"\"height\":" + std::u16string(GetParam().height);
  if (GetParam().width != nullptr) members += u",\"width\":" + std::u16string(GetParam().width);
  Play(u"RkMessage:{\"action\":\"resize\"," + members + u"}");
  EXPECT_TRUE(m_window.Rect() == before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebView2BadSizeTest, testing::ValuesIn(kBadSizes),
                         [](const testing::TestParamInfo<BadSizeRow>& info) { return std::string(info.param.name); });

TEST_F(WebView2ControllerTest, NegativeOrOverflowingPageSizesLeaveTheDialogAlone) {
  Open();
  const RECT before = m_window.Rect();
  // The first pair names its type so that the others can be plain braces. The last height is the
  // smallest LONG, written as a subtraction because 2147483648 does not fit an int.
  for (const auto& [width, height] : {std::pair<LONG, LONG>{-5, 600}, {800, -1}, {0, 600}, {2147483647, 600},
                                      {800, -2147483647 - 1}}) {
    ASSERT_EQ(PageDriver::SetDocumentSize(m_window.View(), width, height), S_OK);
  }
  // One handshake behind all five sizes is enough, since it is handled after them.
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  EXPECT_TRUE(m_window.Rect() == before);
}

TEST_F(WebView2ControllerTest, ReachingTheCloseAddressEndsTheDialogAtOnce) {
  Open();
  EXPECT_EQ(settingstest::Text(m_controller->GetCloseUrls()), u"orvek://close");
  ASSERT_EQ(PageDriver(Host()->Browser()).FollowLink(u"done"), S_OK);
  ASSERT_TRUE(platform::PumpMessagesWhile([] { return g_posted.empty(); }, kWaitBound) ==
              platform::PumpResult::kConditionMet);
  // Reaching a close address posts the immediate end, unlike a close message from the page, which
  // posts the delayed one.
  EXPECT_EQ(g_posted, (std::vector<PostedMessage>{{WM_WEBDLG_END, WEBDLG_CLOSE_ID, 0}}));
  // The one request is for the start page: the close address itself is not fetched.
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WebView2ControllerTest, TheIeControllersCloseAddressesEndItToo) {
  // The list holds one address per line and is handed over before the engine is created.
  m_controller->SetCloseUrls(CString(kCloseUrl) + u"\n" + m_server.WideUrl("/finished").c_str());
  Open();
  // The entry has no query, yet the address with "?ok=1" still counts as reached.
  ASSERT_EQ(Host()->Navigate(m_server.WideUrl("/finished?ok=1")), S_OK);
  ASSERT_TRUE(platform::PumpMessagesWhile([] { return g_posted.empty(); }, kWaitBound) ==
              platform::PumpResult::kConditionMet);
  EXPECT_EQ(g_posted, (std::vector<PostedMessage>{{WM_WEBDLG_END, WEBDLG_CLOSE_ID, 0}}));
}

TEST_F(WebView2ControllerTest, ANewWindowOpensInTheDefaultBrowser) {
  Open();
  ASSERT_EQ(PageDriver::OpenWindow(m_window.View(), u"https://example.com/new?x=1"), S_OK);
  // The handshake makes sure the request for a new window has been handled before the opener's
  // record is read.
  Play(u"RkMessage:{\"action\":\"nothing\"}");
  EXPECT_EQ(m_programs.Recorded("xdg-open", kWaitBound), Arguments{"https://example.com/new?x=1"});
}

TEST_F(WebView2ControllerTest, FitFollowsTheFrame) {
  Open();
  // The frame has no border, so its client area is also 500 x 180 and the view's outer size can be
  // compared directly.
  SetWindowPos(m_window.Frame(), nullptr, 0, 0, 500, 180, SWP_NOMOVE | SWP_NOZORDER);
  m_controller->Fit();
  RECT view{};
  GetWindowRect(m_window.View(), &view);
  EXPECT_EQ(view.right - view.left, 500);
  EXPECT_EQ(view.bottom - view.top, 180);
}

TEST_F(WebView2ControllerTest, DestroyTakesTheEngineAndItsProfileFolder) {
  const std::string profile = LinuxOf(GetTempFolder() + u"EBWebView");
  Open();
  EXPECT_TRUE(std::filesystem::is_regular_file(profile + "/Cookies"));
  // The handle is kept because View() can no longer find the window once the engine is gone.
  const HWND view = m_window.View();
  m_controller->Destroy();
  EXPECT_FALSE(m_controller->HasEngine());
  EXPECT_FALSE(IsWindow(view));
  EXPECT_FALSE(std::filesystem::exists(profile));
  // Without an engine both calls must do nothing, so a second Destroy is allowed.
  m_controller->Fit();
  m_controller->Destroy();
}

TEST_F(WebView2ControllerTest, ReleasingTheLastOwnerLetsTheEngineGo) {
  Open();
  const HWND view = m_window.View();
  // No Destroy is called first: dropping the pointer must be enough, so the engine may not keep
  // its listener alive.
  m_controller.reset();
  EXPECT_FALSE(IsWindow(view));
}

TEST_F(WebView2ControllerTest, AnswersItsListenerInterfacesAsOneObject) {
  for (const IID& iid : {IID_IUnknown, Orvek::IID_IWebView2NotifyListener, Orvek::IID_IWebView2DownloadListener,
                         Orvek::IID_IWebView2DocumentListener}) {
    void* object = nullptr;
    ASSERT_EQ(m_controller->QueryInterface(iid, &object), S_OK);
    // COM identifies an object by its IUnknown pointer. The test asks for more: all four
    // interfaces come back as the same pointer.
    EXPECT_EQ(object, static_cast<Orvek::IWebView2DocumentListener*>(m_controller.get()));
    // QueryInterface added a reference; giving it back leaves the one that belongs to
    // m_controller.
    EXPECT_EQ(m_controller->Release(), 1u);
  }
  // The pointer starts out non-null, so the check below shows that a refused interface clears it.
  void* object = m_controller.get();
  EXPECT_EQ(m_controller->QueryInterface(Orvek::IID_IWebView2Settings, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(m_controller->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
  EXPECT_EQ(m_controller->AddRef(), 2u);
  EXPECT_EQ(m_controller->Release(), 1u);
}

// Without a dialog window the listener's reports only reach the debugger output.
TEST_F(WebView2ControllerTest, WithoutADialogReportsGoToTheDebuggerOutput) {
  // The recording starts before the first report, and Create is not called, so the controller has
  // no dialog to act on.
  platform::DebugOutputRecording recording;
  m_controller->LoggingOutput(u"engine says");
  m_controller->ResultFilePath(u"C:\\result.xml");
  m_controller->SourceChanged(u"https://127.0.0.1/a");
  m_controller->DocumentTitleChanged(u"Title");
  m_controller->DocumentSizeChanged(800, 600);
  m_controller->WebResourceRequested(u"https://127.0.0.1/b", Orvek::kWebView2ResourceDocument);
  // A message gives two lines, the heading and the text, and is then carried out: its title action
  // adds a DocumentTitleChanged line, the last one expected.
  m_controller->WebMessageReceived(u"RkMessage:{\"action\":\"title\",\"text\":\"T\"}", 0);
  const std::vector<std::u16string> expected = {
      u"WebView2Controller::LoggingOutput: engine says",
      u"WebView2Notifier::ResultFilePath: C:\\result.xml",
      u"WebView2Controller::SourceChanged: https://127.0.0.1/a",
      u"WebView2Controller::DocumentTitleChanged: Title",
      u"WebView2Controller::DocumentSizeChanged: 800 x 600",
      u"WebView2Controller::WebResourceRequested: https://127.0.0.1/b",
      u"WebView2Controller::WebMessageReceived: ",
      u"RkMessage:{\"action\":\"title\",\"text\":\"T\"}",
      u"WebView2Controller::DocumentTitleChanged: T",
  };
  EXPECT_EQ(recording.Lines(), expected);
  EXPECT_TRUE(g_posted.empty());
}

// The copy of this program in a folder of its own answers here; the original plants the folders and runs it.
struct OwnFolderRow {
  const char* name;
  // The library planted beside the copy, or none.
  const char* planted;
  // A part of the log line that the copy must write when Create fails.
  const char16_t* logged;
};

const OwnFolderRow kOwnFolders[] = {
    {"NoLibrary", nullptr, u"cannot be loaded"},
    {"NoExport", ORVEK_COMMUNITY_SAMPLE, u"has no export DllCreateInstance"},
};

class WebView2OwnFolderTest : public WebView2ControllerTest, public testing::WithParamInterface<OwnFolderRow> {};

TEST_P(WebView2OwnFolderTest, CreateAnswersFalseWithALogLine) {
  // The variable decides the role: set, this is the copy and it tests the controller; unset, the
  // code below prepares the folder and starts the copy.
  if (const char* role = getenv(kOwnFolderVariable); role != nullptr) {
    EXPECT_FALSE(m_controller->Create(m_window.Frame(), m_server.WideUrl("/page").c_str()));
    EXPECT_FALSE(m_controller->HasEngine());
    EXPECT_EQ(m_window.View(), nullptr);
    EXPECT_NE(m_log.TakeText().find(GetParam().logged), std::u16string::npos);
    // The refusal comes before any page is asked for.
    EXPECT_EQ(m_server.RequestCount(), 0u);
    return;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // The folder lies beside the program, where a hard link is most likely to work. Process id and
  // row name keep runs side by side apart.
  const std::filesystem::path folder = self.parent_path() / ("webview2-" + std::to_string(getpid()) + "-" + GetParam().name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / self.filename();
  // With an error code the link reports failure instead of throwing, and the program is copied in
  // full when linking is not possible.
  std::error_code linked;
  std::filesystem::create_hard_link(self, copy, linked);
  if (linked) std::filesystem::copy_file(self, copy);
  // The planted library gets the wrapper's file name, so it is found and loaded, and the failure
  // comes from the export it lacks.
  if (GetParam().planted != nullptr) std::filesystem::copy_file(GetParam().planted, folder / "libWebView2_rel_u_x64.so");
  // The child inherits the variable. It is removed again after the run, or later rows in this
  // process would take the copy's role.
  setenv(kOwnFolderVariable, GetParam().name, 1);
  // The filter spells out instantiation, suite, test and row, so the copy runs just this one case.
  // Renaming any of them means changing this text too.
  const int status = testsupport::RunChild(
      {copy.string(), std::string("--gtest_filter=OwnFolders/WebView2OwnFolderTest.CreateAnswersFalseWithALogLine/") +
                          GetParam().name});
  unsetenv(kOwnFolderVariable);
  std::filesystem::remove_all(folder);
  // Checked after the clean-up, so the folder is removed even when the copy failed.
  EXPECT_EQ(status, 0);
}

// The row name becomes the end of the test's name, which the filter above relies on. Names must
// therefore be unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(OwnFolders, WebView2OwnFolderTest, testing::ValuesIn(kOwnFolders),
                         [](const testing::TestParamInfo<OwnFolderRow>& info) { return std::string(info.param.name); });

}  // namespace
