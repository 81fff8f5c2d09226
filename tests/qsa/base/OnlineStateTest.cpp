// The online check with a test probe and a message-box responder: its switch-off, its setting overrides, WinINet's
// offline state, the attempt to go online, the warning and its three answers; and the offline switch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxMessageBox.h"
#include "qsa/base/OnlineState.h"

namespace {

using settingstest::SettingsApp;
using settingstest::WriteIniFile;

// What the probe answers and what it was asked.
struct ProbeState {
  std::vector<bool> answers;
  std::vector<std::u16string> urls;
};
ProbeState g_probeState;

bool TestProbe(const CString& url) {
  g_probeState.urls.emplace_back(url.GetString(), url.GetLength());
  const size_t call = g_probeState.urls.size() - 1;
  return call < g_probeState.answers.size() ? g_probeState.answers[call] : g_probeState.answers.back();
}

bool WinInetOffline() {
  DWORD flags = 0;
  InternetGetConnectedState(&flags, 0);
  return (flags & INTERNET_CONNECTION_OFFLINE) != 0;
}

struct Box {
  std::u16string text;
  UINT type;
  std::u16string caption;
};

class OnlineStateTest : public ::testing::Test {
 protected:
  OnlineStateTest() {
    g_probeState = {};
    m_previousProbe = SetServerReachableProbe(TestProbe);
    m_previousResponder = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string caption, UINT type) {
      m_boxes.push_back({std::move(text), type, std::move(caption)});
      const size_t index = m_boxes.size() - 1;
      return index < m_answers.size() ? m_answers[index] : IDCANCEL;
    });
  }
  ~OnlineStateTest() override {
    SetInternetOfflineMode(false, false);
    platform::SetMessageBoxResponder(m_previousResponder);
    SetServerReachableProbe(m_previousProbe);
  }
  void UseSettings(const std::string& overrides) {
    m_app.AddIniFile(WriteIniFile("online.ini", "[orvekqsa-overrides]\n" + overrides), FALSE, FALSE);
  }

  testsupport::TempRoot m_root;
  SettingsApp m_app;
  std::vector<int> m_answers;
  std::vector<Box> m_boxes;

 private:
  ServerReachableProbe m_previousProbe = nullptr;
  platform::MessageBoxResponder m_previousResponder;
};

const CString kUrl(u"http://127.0.0.1:9/service");

TEST_F(OnlineStateTest, SwitchedOffCheckAnswersOnlineWithoutLooking) {
  UseSettings("main*checkoffline=0\n");
  g_probeState.answers = {false};
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  settingstest::TakeRingLines(m_app);
  EXPECT_FALSE(CheckOnlineState(kUrl, true, true, nullptr));
  EXPECT_TRUE(g_probeState.urls.empty());
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(WinInetOffline());
  EXPECT_TRUE(settingstest::TextsAtLevel(settingstest::TakeRingLines(m_app), u"LOG_DEBUG").empty());
}

TEST_F(OnlineStateTest, ReachableServerIsOnline) {
  g_probeState.answers = {true};
  EXPECT_FALSE(CheckOnlineState(kUrl, true, false, nullptr));
  ASSERT_EQ(g_probeState.urls.size(), 1u);
  EXPECT_EQ(g_probeState.urls[0], u"http://127.0.0.1:9/service");
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OnlineStateTest, OfflineBitMakesAReachableServerOffline) {
  g_probeState.answers = {true};
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  EXPECT_TRUE(CheckOnlineState(kUrl, false, false, nullptr));
  EXPECT_EQ(g_probeState.urls.size(), 1u);
  EXPECT_TRUE(WinInetOffline());
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OnlineStateTest, GoingOnlineSwitchesWinInetBackAndProbesAgain) {
  g_probeState.answers = {true};
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  EXPECT_FALSE(CheckOnlineState(kUrl, false, true, nullptr));
  EXPECT_EQ(g_probeState.urls.size(), 2u);
  EXPECT_FALSE(WinInetOffline());
}

TEST_F(OnlineStateTest, SettingsOverrideTheArguments) {
  UseSettings("main*go_online=1\nmain*show_offline_message=0\n");
  g_probeState.answers = {true};
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  EXPECT_FALSE(CheckOnlineState(kUrl, true, false, nullptr));
  EXPECT_FALSE(WinInetOffline());
  g_probeState = {{false}, {}};
  EXPECT_TRUE(CheckOnlineState(kUrl, true, false, nullptr));
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(g_probeState.urls.size(), 2u);
}

TEST_F(OnlineStateTest, ConnectionStateIsLogged) {
  g_probeState.answers = {true};
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  settingstest::TakeRingLines(m_app);
  CheckOnlineState(kUrl, false, false, nullptr);
  const std::vector<std::u16string> lines = settingstest::TakeRingLines(m_app);
  std::u16string all;
  for (const std::u16string& line : lines) all += line + u"\n";
  EXPECT_NE(all.find(u"LOG_WRITE[File: OnlineState, Line: "), std::u16string::npos) << Utf16ToUtf8(all);
  EXPECT_NE(all.find(u"InternetGetConnectedState() returned FALSE (flags=0x"), std::u16string::npos);
  EXPECT_NE(all.find(u"CS_INTERNET_CONNECTION_OFFLINE returned TRUE"), std::u16string::npos);
  EXPECT_NE(all.find(u"CS_INTERNET_CONNECTION_MODEM returned FALSE"), std::u16string::npos);
}

TEST_F(OnlineStateTest, UnreachableServerIsReportedAsAnError) {
  g_probeState.answers = {false};
  settingstest::TakeRingLines(m_app);
  EXPECT_TRUE(CheckOnlineState(kUrl, false, true, nullptr));
  EXPECT_EQ(g_probeState.urls.size(), 2u);
  size_t reports = 0;
  for (const std::u16string& text : settingstest::TextsAtLevel(settingstest::TakeRingLines(m_app), u"LOG_ERR")) {
    if (text.starts_with(u"LOG_WRITE_ERROR_2[File: OnlineState, Line: ")) ++reports;
  }
  // One report per failed probe, and one more when the connection state itself reads as not connected.
  const size_t stateReports = InternetGetConnectedState(nullptr, 0) ? 0 : 1;
  EXPECT_EQ(reports, 2u + stateReports);
}

TEST_F(OnlineStateTest, RetryChecksAgainWithTheSameUrl) {
  g_probeState.answers = {false, true};
  m_answers = {IDRETRY};
  EXPECT_FALSE(CheckOnlineState(kUrl, true, false, nullptr));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].type, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
  EXPECT_EQ(m_boxes[0].type, 0x32u);
  EXPECT_TRUE(m_boxes[0].text.starts_with(u"Bei der Kommunikation ist ein Fehler aufgetreten."));
  ASSERT_EQ(g_probeState.urls.size(), 2u);
  EXPECT_EQ(g_probeState.urls[1], g_probeState.urls[0]);
}

TEST_F(OnlineStateTest, NoMessageWhenNotAsked) {
  g_probeState.answers = {false};
  EXPECT_TRUE(CheckOnlineState(kUrl, false, false, nullptr));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OnlineStateTest, WithoutAProbeWinInetStateDecides) {
  SetServerReachableProbe(nullptr);
  EXPECT_FALSE(CheckOnlineState(kUrl, false, false, nullptr));
  ASSERT_TRUE(SetInternetOfflineMode(true, false));
  EXPECT_TRUE(CheckOnlineState(kUrl, false, false, nullptr));
}

// The answers ignore and abort change the process for good, so they run in a child process of their own, which
// leaves with _exit so that it does not tear down what the test program's statics hold.
class OnlineStateAnswerTest : public OnlineStateTest {
 protected:
  bool IgnoreTurnsLaterChecksOff() {
    g_probeState.answers = {false};
    m_answers = {IDIGNORE};
    const bool first = CheckOnlineState(kUrl, true, false, nullptr);
    const bool later = CheckOnlineState(kUrl, true, true, nullptr);
    return !first && !later && m_boxes.size() == 1 && g_probeState.urls.size() == 1;
  }
  bool AbortSilencesTheMessage() {
    g_probeState.answers = {false};
    m_answers = {IDABORT, IDIGNORE};
    const bool first = CheckOnlineState(kUrl, true, false, nullptr);
    const bool later = CheckOnlineState(kUrl, true, false, nullptr);
    g_probeState.answers = {true};
    const bool reachable = CheckOnlineState(kUrl, true, false, nullptr);
    return first && later && !reachable && m_boxes.size() == 1 && g_probeState.urls.size() == 3;
  }
};

TEST_F(OnlineStateAnswerTest, IgnoreTurnsEveryLaterCheckOff) {
  EXPECT_EXIT(_exit(IgnoreTurnsLaterChecksOff() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(OnlineStateAnswerTest, AbortSilencesTheMessageForGood) {
  EXPECT_EXIT(_exit(AbortSilencesTheMessage() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(InternetOfflineMode, SwitchAnswersByTheCurrentState) {
  SetInternetOfflineMode(false, false);
  EXPECT_FALSE(SetInternetOfflineMode(false, false));
  EXPECT_TRUE(SetInternetOfflineMode(true, true));
  EXPECT_TRUE(WinInetOffline());
  EXPECT_TRUE(SetInternetOfflineMode(true, false));
  EXPECT_TRUE(WinInetOffline());
  EXPECT_TRUE(SetInternetOfflineMode(false, false));
  EXPECT_FALSE(WinInetOffline());
  EXPECT_FALSE(SetInternetOfflineMode(false, true));
}

}  // namespace
